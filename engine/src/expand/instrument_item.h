// The expansion of an item under `#[instrument]`, its arguments already parsed:
//
//   1. The precise path, on copies of the arguments and the item: the item parsed as a
//      complete function item. A `const fn` is rejected; an async-trait style function gets the
//      span on its inner future (async_trait_shape.h, async_trait_rewrite.h); otherwise the
//      function is rebuilt.
//   2. If the item does not parse completely, the precise path's error is dropped and the
//      speculative path runs: the item parsed with its body left as unparsed tokens, so that a
//      function whose body the grammar does not accept is still emitted instrumented, its body
//      in its own group as written (so that the compiler reports the body's syntax errors
//      where it reported them before the macro ran, and only there). If even that parse fails,
//      an item that starts as a function (maybe_item_fn.h: `starts_fn_item`) is given back as
//      written, with no error of the macro's own (the compiler has reported its syntax
//      errors); any other item gets the parse error alone ("expected `fn`").
//   3. An impl block instead has each of its methods instrumented with the arguments
//      (impl_block.h); a block that does not read is given back as written, again with no
//      error of the macro's own.
//
// With `crate = path` among the arguments, every `::logweave` that the expansion wrote is
// that path instead.
//
// Errors come back as `compile_error! { "message" }` tokens (compile_error.h).
#pragma once

#include <cstddef>

#include "attr/instrument_args.h"
#include "expand/diagnostics.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::expand {

// `Expand` is the attribute at work. `CheckOnly` is the attribute switched off at compile
// time: the arguments are read and checked as always, and the answer is the item exactly as
// written, followed by the errors the expansion would report (as `compile_error!` items) and
// its warnings (in a `const _: () = { ... };` item); an answer of errors alone (arguments that
// do not parse, a `const fn`, an item that is no function) is the same in both modes.
enum class Mode { Expand, CheckOnly };

// The tokens that replace `item`; never fails. What it reports goes to `diagnostics` when that
// is not null.
TokenStream instrument_item(attr::InstrumentArgs args, TokenStream item, Mode mode,
                            Diagnostics* diagnostics);

// A large item: from this many tokens on, the answer to a function is written over the item's
// own tokens (which must then be the caller's, moved in, with room past them), and the caller
// does not keep the input beside the expansion. Below it, the item is small enough to be a copy
// and its answer is written beside it.
inline constexpr size_t kLargeItemTokens = size_t{1} << 16;

// The message of the `const fn` rejection.
inline constexpr const char* kConstFnMessage =
    "the `#[instrument]` attribute may not be used with `const fn`s";

}  // namespace lw::expand
