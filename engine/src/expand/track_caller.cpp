/*
 * Finds a `track_caller` among a function's attributes and builds the block that makes the Rust
 * compiler print kTrackCallerWarning at a given span.
 */
#include "expand/track_caller.h"

#include "tokens/quote.h"

namespace lw::expand {

const char* const kTrackCallerWarning =
    "`#[track_caller]` does not reach this function's body: with `ret` or `err`, a body that "
    "can leave early (by `return`, by `?` or through a macro that might) runs in a closure, "
    "and there `Location::caller()` and panics report locations in this function, not in its "
    "caller";

const Token* track_caller_attr(const std::vector<syn::Attribute>& attributes) {
  for (syn::Attribute attr : attributes) {
    if (attr.is_inner()) continue;
    syn::Meta meta = attr.meta();
    if (!meta) continue;
    if (attr.is_named("track_caller")) {
      syn::Path path = meta.path();
      // A direct `#[track_caller]` ends the search, even when its path yields no token.
      return path ? path.first_token() : nullptr;
    }
    if (!attr.is_named("cfg_attr")) continue;
    // `cfg_attr(predicate, attr, ...)`: an identifier `track_caller` anywhere in it.
    syn::TokenTrees args = meta.args();
    if (!args) continue;
    // The predicate is not evaluated, so `cfg_attr(test, track_caller)` counts in builds without
    // `test` too.
    if (const Token* t = args.find_ident("track_caller")) return t;
  }
  return nullptr;
}

TokenStream track_caller_warning(Span at) {
  // The `let _` is the use that triggers the lint, and `#[warn(deprecated)]` turns it on here even
  // under an outer `allow`. The constant is local to the block, so several such blocks do not
  // clash.
  return quote(at,
               "#[warn(deprecated)] {"
               "  #[deprecated(since = \"not actually deprecated\", note = #note)]"
               "  const LOGWEAVE_INSTRUMENT_TRACK_CALLER: () = ();"
               "  let _ = LOGWEAVE_INSTRUMENT_TRACK_CALLER;"
               "}",
               {{"note", QArg::str(kTrackCallerWarning)}});
}

}  // namespace lw::expand
