// The first stage of the lexer: source text to raw tokens, one token class per function.
//
// A raw token is a kind and a length, with what the second stage needs to know about it (the
// doc style of a comment, the form of a literal and where its suffix starts). Nothing here
// fails: an unterminated literal or comment, a bad character or a reserved prefix is a raw
// token like any other, and the second stage (lexer.cpp) turns it into an error value.
#pragma once

#include <cstdint>
#include <string_view>

#include "tokens/lex_cursor.h"

namespace lw {

enum class RawKind : uint8_t {
  Whitespace,
  LineComment,
  BlockComment,
  Ident,
  RawIdent,               // r#name
  UnknownPrefix,          // name immediately followed by `#`, `"` or `'`
  UnknownPrefixLifetime,  // 'name immediately followed by `#`
  Lifetime,               // 'name
  RawLifetime,            // 'r#name
  GuardedStrPrefix,       // `#"` or `##`
  Literal,
  Punct,                  // one of = < > ! ~ + - * / % ^ & | @ . , ; : # $ ?
  Open,                   // ( [ {
  Close,                  // ) ] }
  Unknown,                // a character that starts no token
  Eof,
};

enum class DocStyle : uint8_t { None, Outer, Inner };

enum class RawLit : uint8_t {
  Int, Float, Char, Byte, Str, ByteStr, CStr, RawStr, RawByteStr, RawCStr,
};

enum class RawStrError : uint8_t { None, InvalidStarter, NoTerminator, TooManyHashes };

struct RawToken {
  RawKind kind = RawKind::Eof;
  uint32_t len = 0;
  // Comments.
  DocStyle doc = DocStyle::None;
  // Comments and quoted literals: false when the end was missing.
  bool terminated = true;
  // Literals.
  RawLit lit = RawLit::Int;
  uint8_t base = 10;             // numbers: 2, 8, 10 or 16
  bool empty_int = false;        // `0x` and friends without a digit
  bool empty_exponent = false;   // `1e`, `1.5e+`
  bool starts_with_number = false;  // lifetimes: '1a
  RawStrError raw_error = RawStrError::None;
  uint32_t hashes = 0;           // raw strings: the number of `#` (as found, when too many)
  uint32_t bad_char = 0;         // raw strings with InvalidStarter: the character found
  uint32_t suffix_start = 0;     // literals: offset of the suffix (== len without a suffix)
};

// Reads the token at the cursor and moves past it.
RawToken next_raw_token(LexCursor& c);

// The length of a shebang line at the start of `text` (`#!` not followed by `[`, looking past
// whitespace and plain comments), 0 if there is none.
size_t shebang_length(std::string_view text);

}  // namespace lw
