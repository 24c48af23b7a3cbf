// The entry logic of the attribute: the argument tokens and the item tokens in, the tokens
// that replace the item out. The arguments are parsed; if they do not parse, the answer is
// their error alone; otherwise the item is expanded with them (expand/instrument_item.h).
//
// Errors come back as `compile_error! { "message" }` tokens (expand/compile_error.h).
#pragma once

#include <utility>

#include "expand/diagnostics.h"
#include "expand/instrument_item.h"
#include "tokens/token.h"

namespace lw::entry {

// The answer, with what it reports (the errors written as `compile_error!` invocations and
// the warnings written as deprecation blocks), for tools that show an expansion.
using expand::Expansion;
// The attribute at work or switched off at compile time (expand/instrument_item.h).
using expand::Mode;
using expand::kConstFnMessage;

TokenStream instrument(TokenStream args, TokenStream item, Mode mode = Mode::Expand);
Expansion instrument_with_diagnostics(TokenStream args, TokenStream item, Mode mode);
inline Expansion instrument_with_diagnostics(TokenStream args, TokenStream item) {
  return instrument_with_diagnostics(std::move(args), std::move(item), Mode::Expand);
}

}  // namespace lw::entry
