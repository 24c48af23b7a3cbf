// The macro's entry: the attribute's argument tokens and the item's tokens in, the tokens
// that replace the item out. The arguments are parsed; if they do not parse, the answer is
// their error alone; otherwise the item is expanded with them (expand/instrument_item.h).
//
// Nothing here fails: every problem comes back as tokens in the answer, errors as
// `compile_error! { "message" }` invocations (expand/compile_error.h).
#pragma once

#include "expand/diagnostics.h"
#include "expand/instrument_item.h"
#include "tokens/token.h"

namespace lw::entry {

// The answer, with what it reports (the errors written as `compile_error!` invocations and
// the warnings written as deprecation blocks), for tools that show an expansion.
using expand::Expansion;
// The attribute at work, or switched off at compile time: then the item comes back exactly
// as written, followed by the errors and warnings the expansion reports
// (expand/instrument_item.h).
using expand::Mode;
using expand::kConstFnMessage;
// From this size on an item's answer is written over the item (expand/instrument_item.h).
using expand::kLargeItemTokens;

// Expands `#[instrument(args)] item`.
TokenStream instrument(TokenStream args, TokenStream item, Mode mode = Mode::Expand);
// The same, with what the expansion reports.
Expansion instrument_with_diagnostics(TokenStream args, TokenStream item,
                                      Mode mode = Mode::Expand);

}  // namespace lw::entry
