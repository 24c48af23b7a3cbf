// The entry logic of the attribute: the argument tokens and the item tokens in, the tokens
// that replace the item out.
//
//   1. The arguments are parsed; if they do not parse, the answer is their error alone.
//   2. The precise path, on copies of the arguments and the item: the item parsed as a
//      complete function item. A `const fn` is rejected; otherwise the function is rebuilt.
//   3. If the item does not parse completely, the precise path's error is dropped and the
//      speculative path runs: the item parsed with its body left as unparsed tokens, so that a
//      function whose body the grammar does not accept is still emitted instrumented, its body
//      as written. If even that parse fails, the answer is its error alone.
//   4. An impl block instead has each of its methods instrumented with the arguments
//      (expand/impl_block.h); a block whose items do not read is kept as written, followed by
//      the error.
//
// With `crate = path` among the arguments, every `::logweave` that the expansion wrote is
// that path instead.
//
// Errors come back as `compile_error! { "message" }` tokens (compile_error.h).
#pragma once

#include <utility>

#include "attr/instrument_args.h"
#include "expand/diagnostics.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::entry {

// The answer, with what it reports (the errors written as `compile_error!` invocations and
// the warnings written as deprecation blocks), for tools that show an expansion.
using expand::Expansion;

// `Expand` is the attribute at work. `CheckOnly` is the attribute switched off at compile
// time: the arguments are read and checked as always, and the answer is the item exactly as
// written, followed by the errors the expansion would report (as `compile_error!` items) and
// its warnings (in a `const _: () = { ... };` item); an answer of errors alone (arguments that
// do not parse, a `const fn`, an item that is no function) is the same in both modes.
enum class Mode { Expand, CheckOnly };

TokenStream instrument(TokenStream args, TokenStream item, Mode mode = Mode::Expand);
Expansion instrument_with_diagnostics(TokenStream args, TokenStream item, Mode mode);
inline Expansion instrument_with_diagnostics(TokenStream args, TokenStream item) {
  return instrument_with_diagnostics(std::move(args), std::move(item), Mode::Expand);
}

// The precise path: fails only when the item is not a complete function item.
Expected<TokenStream> instrument_precise(attr::InstrumentArgs args, TokenStream item,
                                         expand::Diagnostics* diagnostics = nullptr);
// The speculative path: never fails (a parse error becomes its compile-error tokens).
TokenStream instrument_speculative(attr::InstrumentArgs args, TokenStream item,
                                   expand::Diagnostics* diagnostics = nullptr);

// The message of the `const fn` rejection.
inline constexpr const char* kConstFnMessage =
    "the `#[instrument]` attribute may not be used with `const fn`s";

}  // namespace lw::entry
