#include "expand/track_caller.h"

#include "expand/syntax_access.h"
#include "tokens/quote.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

const char* const kTrackCallerWarning =
    "`#[track_caller]` does not reach this function's body: with `ret` or `err`, a body that "
    "can leave early (by `return`, by `?` or through a macro that might) runs in a closure, "
    "and there `Location::caller()` and panics report locations in this function, not in its "
    "caller";

const Token* track_caller_attr(const std::vector<Node>& attributes) {
  for (const Node& attr : attributes) {
    if (attr_is_inner(attr)) continue;
    const Node* meta = attr.child(NodeKind::Meta);
    if (!meta) continue;
    if (attr_is_named(attr, "track_caller")) {
      const Node* path = meta->child(NodeKind::Path);
      return path ? path->first_token() : nullptr;
    }
    if (!attr_is_named(attr, "cfg_attr")) continue;
    // `cfg_attr(predicate, attr, ...)`: an identifier `track_caller` anywhere in it.
    const Node* args = meta->child(NodeKind::TokenTrees);
    if (!args) continue;
    for (const auto& e : args->children) {
      if (!e.node && e.token.is_ident("track_caller")) return &e.token;
    }
  }
  return nullptr;
}

TokenStream track_caller_warning(Span at) {
  return quote(at,
               "#[warn(deprecated)] {"
               "  #[deprecated(since = \"not actually deprecated\", note = #note)]"
               "  const LOGWEAVE_INSTRUMENT_TRACK_CALLER: () = ();"
               "  let _ = LOGWEAVE_INSTRUMENT_TRACK_CALLER;"
               "}",
               {{"note", QArg::str(kTrackCallerWarning)}});
}

}  // namespace lw::expand
