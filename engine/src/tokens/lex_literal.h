// Literal bodies: the checks the compiler makes on the text between a literal's quotes, and the
// string literal that a doc comment becomes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lw {

enum class QuoteMode : uint8_t { Char, Byte, Str, ByteStr, CStr, RawStr, RawByteStr, RawCStr };

struct LiteralProblem {
  uint32_t offset = 0;  // in the body, in bytes
  uint32_t length = 0;
  std::string message;
};

// Checks the text between a literal's quotes (for a raw string, between its quote marks):
// escapes, characters that must be escaped, non-ASCII text in byte literals, bare carriage
// returns, NUL in C strings, exactly one character in a character or byte literal. A line
// break written as "\r\n" counts as one "\n". Returns false with `problem` filled in.
bool check_literal_body(std::string_view body, QuoteMode mode, LiteralProblem* problem);

// Appends `text`, well-formed UTF-8, as the body of a string literal: \0 \t \r \n \\ \" by
// name, \' too where `escape_single_quote`, unprintable characters and grapheme extenders as
// \u{...}, everything else as it is.
void append_escaped_string_body(std::string& out, std::string_view text, bool escape_single_quote);

// `\u{...}`: the code point in lower-case hexadecimal digits, without leading zeros.
void append_unicode_escape(std::string& out, uint32_t c);

// Appends a string literal (quotes included) holding `text`, each character escaped as the
// compiler escapes a doc comment: \0 \t \r \n \\ \" \' by name, unprintable characters and
// grapheme extenders as \u{...}, everything else as it is.
void append_doc_string_literal(std::string& out, std::string_view text);

// A character as an error message shows it: printable ASCII as it is, anything else escaped
// (`\n`, `\u{20ac}`).
std::string describe_char(uint32_t c);

}  // namespace lw
