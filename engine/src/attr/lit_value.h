// The values of literal tokens, as the argument readers compare them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tokens/token.h"

namespace lw::attr {

// The value of a string literal (plain or raw): the text between the quotes, escape sequences
// and line continuations of a plain literal resolved, a raw literal's text as it stands; a
// suffix after the closing quote is ignored. Empty for any other token or a malformed
// literal.
std::optional<std::string> lit_str_value(const Token& t);

// The value of an integer literal as an unsigned 64-bit number: the radix prefix (`0x`, `0o`,
// `0b`) honoured, digit separators `_` and a type suffix (`u8`, `i32`) ignored. Empty for any
// other token, a digit outside the radix, or a value that does not fit in 64 bits.
std::optional<uint64_t> lit_int_value(const Token& t);

}  // namespace lw::attr
