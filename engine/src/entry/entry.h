// The macro's entry: the attribute's argument tokens and the item's tokens in, the tokens
// that replace the item out.
#pragma once

#include "tokens/token.h"

namespace lw {

// Expands `#[instrument(args)] item`. Never fails: every problem comes back as tokens
// (compile-error invocations) in the answer.
TokenStream instrument(TokenStream args, TokenStream item);

}  // namespace lw
