// The token form of an error value: for each message, in order,
//
//   compile_error! { "message" }
//
// the macro's name and the `!` with the message's start span, the brace group and its string
// literal with the message's end span. A message without spans carries the call-site span (the
// default span) in both places.
//
// The name stands without a path: a path such as `::core::compile_error!` is resolved in the
// edition of the user's tokens, and in an edition-2015 crate `::core` names the crate root's
// `core`, which does not exist there unless the crate is `no_std`.
#pragma once

#include <string>
#include <string_view>

#include "tokens/error.h"
#include "tokens/token.h"

namespace lw {

// `delimiter` other than a brace (parentheses) makes `compile_error!("message")`, for tokens
// that stand as an expression.
TokenStream compile_error_tokens(const Error& error, Delimiter delimiter = Delimiter::Brace);

// `text` as the source text of a string literal, quotes included: `"` and `\` escaped, control
// characters as `\n`, `\t`, `\r`, `\0` or `\u{..}`, other characters as they are. A byte that
// is not part of valid UTF-8 becomes `\u{fffd}`.
std::string string_literal(std::string_view text);

}  // namespace lw
