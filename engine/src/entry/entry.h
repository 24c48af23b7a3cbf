// The macro's entry: the attribute's argument tokens and the item's tokens in, the tokens
// that replace the item out (defined with the entry logic, instrument.cpp).
#pragma once

#include "tokens/token.h"

namespace lw {

// Expands `#[instrument(args)] item`. Never fails: every problem comes back as tokens
// (compile-error invocations) in the answer.
TokenStream instrument(TokenStream args, TokenStream item);
// The same, switched off at compile time: the item comes back exactly as written, with the
// errors and warnings the expansion reports (entry/instrument.h, `Mode::CheckOnly`).
TokenStream instrument_checked_only(TokenStream args, TokenStream item);

}  // namespace lw
