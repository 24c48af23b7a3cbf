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
//
// Errors come back as `compile_error! { "message" }` tokens (compile_error.h).
#pragma once

#include "attr/instrument_args.h"
#include "expand/diagnostics.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::entry {

// The answer, with what it reports (the errors written as `compile_error!` invocations and
// the warnings written as deprecation blocks), for tools that show an expansion.
using expand::Expansion;

TokenStream instrument(TokenStream args, TokenStream item);
Expansion instrument_with_diagnostics(TokenStream args, TokenStream item);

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
