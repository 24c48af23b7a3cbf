// Character classes of the lexer: identifier characters, whitespace, and the characters that a
// doc comment's string literal writes as `\u{...}`. The tables behind them are generated from
// the installed compiler (scripts/gen-lexer-unicode.sh); ASCII never reaches a table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lw {

struct CharRange {
  uint32_t lo;
  uint32_t hi;
};

namespace lex_tables {
extern const CharRange kIdentStart[];
extern const size_t kIdentStart_size;
extern const CharRange kIdentContinue[];
extern const size_t kIdentContinue_size;
extern const CharRange kDebugEscaped[];
extern const size_t kDebugEscaped_size;
}  // namespace lex_tables

bool in_ranges(const CharRange* table, size_t size, uint32_t c);

// `_` or a character that may start an identifier (XID_Start).
inline bool is_ident_start(uint32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return in_ranges(lex_tables::kIdentStart, lex_tables::kIdentStart_size, c);
}

// A character that may continue an identifier (XID_Continue).
inline bool is_ident_continue(uint32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return in_ranges(lex_tables::kIdentContinue, lex_tables::kIdentContinue_size, c);
}

// Whitespace between tokens (Pattern_White_Space).
inline bool is_rust_whitespace(uint32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0x200E: case 0x200F: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

// A character that the debug escaping writes as `\u{...}`: not printable, or a grapheme extender.
inline bool is_debug_escaped(uint32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  return in_ranges(lex_tables::kDebugEscaped, lex_tables::kDebugEscaped_size, c);
}

}  // namespace lw
