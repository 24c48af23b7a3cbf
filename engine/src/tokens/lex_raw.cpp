/*
 * Cuts source text into raw tokens, one for each call of next_raw_token, and leaves the caller's
 * cursor just past the token. RawLexer::next() takes the first character, picks a method by it,
 * and sets the length from the cursor once that method is done. A malformed literal doesn't stop
 * the lexer: the token still gets a kind and a length, and fields such as terminated, raw_error or
 * empty_int tell what is wrong. shebang_length runs the same lexer on a cursor of its own to tell
 * a shebang line from an inner attribute.
 */
#include "tokens/lex_raw.h"

#include "tokens/lex_unicode.h"

namespace lw {
namespace {

bool is_ascii_digit(uint32_t c) { return c >= '0' && c <= '9'; }

// Moves past the rest of an identifier (the characters after its first).
void eat_ident_continue(LexCursor& c) {
  while (!c.eof()) {
    // ASCII is settled on the byte itself; only bytes from 0x80 up need decoding and the Unicode
    // test.
    unsigned char b = c.byte0();
    if (b < 0x80) {
      if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_') {
        c.skip_bytes(1);
        continue;
      }
      return;
    }
    if (!is_ident_continue(c.first())) return;
    c.bump();
  }
}

// An identifier if one starts at the cursor (a literal's suffix).
void eat_identifier(LexCursor& c) {
  // If no identifier starts here nothing is consumed, and the literal ends up with an empty
  // suffix.
  if (!is_ident_start(c.first())) return;
  c.bump();
  eat_ident_continue(c);
}

// Holds the state for a single token: start_ is fixed on construction and lengths are measured
// from it, so each token needs a new object.
class RawLexer {
 public:
  explicit RawLexer(LexCursor& c) : c_(c), start_(c.pos()) {}

  RawToken next() {
    RawToken t;
    uint32_t ch = c_.bump();
    // A zero with the cursor still at the start means the end of the text. A NUL in the text moves
    // the cursor and goes on to the switch.
    if (ch == 0 && c_.pos() == start_) {
      t.kind = RawKind::Eof;
      return t;
    }
    switch (ch) {
      case '/':
        if (c_.byte0() == '/') {
          line_comment(t);
        } else if (c_.byte0() == '*') {
          block_comment(t);
        } else {
          t.kind = RawKind::Punct;
        }
        break;
      case 'r':
        // Has to come before the raw string test, as both forms begin with `r#`: `r#abc` is a raw
        // identifier, while `r#"` and `r##` go to raw_string_literal.
        if (c_.first() == '#' && is_ident_start(c_.second())) {
          raw_ident(t);
        } else if (c_.first() == '#' || c_.first() == '"') {
          raw_string_literal(t, RawLit::RawStr);
        } else {
          ident_or_unknown_prefix(t);
        }
        break;
      case 'b':
        // The last argument allows a single-quoted form: `b'x'` is a byte literal, but `c'x'`
        // yields an unknown prefix `c`.
        c_or_byte_string(t, RawLit::ByteStr, RawLit::RawByteStr, true);
        break;
      case 'c':
        c_or_byte_string(t, RawLit::CStr, RawLit::RawCStr, false);
        break;
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        number(t, ch);
        // Taken between the number and its suffix: for `1u8` suffix_start is 1 and the length
        // becomes 3.
        t.suffix_start = len();
        eat_identifier(c_);
        break;
      case '#':
        if (c_.byte0() == '"' || c_.byte0() == '#') {
          // Takes two characters only; whatever follows the prefix is left to later calls.
          c_.skip_bytes(1);
          t.kind = RawKind::GuardedStrPrefix;
        } else {
          t.kind = RawKind::Punct;
        }
        break;
      case ';': case ',': case '.': case '@': case '~': case '?': case ':': case '$':
      case '=': case '!': case '<': case '>': case '-': case '&': case '|': case '+':
      case '*': case '^': case '%':
        t.kind = RawKind::Punct;
        break;
      case '(': case '[': case '{':
        t.kind = RawKind::Open;
        break;
      case ')': case ']': case '}':
        t.kind = RawKind::Close;
        break;
      case '\'':
        lifetime_or_char(t);
        break;
      case 'a': case 'd': case 'e': case 'f': case 'g': case 'h': case 'i': case 'j': case 'k':
      case 'l': case 'm': case 'n': case 'o': case 'p': case 'q': case 's': case 't': case 'u':
      case 'v': case 'w': case 'x': case 'y': case 'z': case '_':
      case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': case 'H': case 'I':
      case 'J': case 'K': case 'L': case 'M': case 'N': case 'O': case 'P': case 'Q': case 'R':
      case 'S': case 'T': case 'U': case 'V': case 'W': case 'X': case 'Y': case 'Z':
        ident_or_unknown_prefix(t);
        break;
      case '"':
        t.kind = RawKind::Literal;
        t.lit = RawLit::Str;
        t.terminated = double_quoted_string();
        t.suffix_start = len();
        // A suffix can only follow a closing quote; without one the string has already run to the
        // end of the text.
        if (t.terminated) eat_identifier(c_);
        break;
      default:
        // Reached by whitespace, control characters, non-ASCII characters and the few ASCII ones
        // not listed above.
        if (is_rust_whitespace(ch)) {
          whitespace();
          t.kind = RawKind::Whitespace;
        } else if (is_ident_start(ch)) {
          ident_or_unknown_prefix(t);
        } else {
          t.kind = RawKind::Unknown;
        }
        break;
    }
    t.len = len();
    // Zero stands for "not set", since a literal is at least one byte long. A literal without a
    // suffix has suffix_start equal to len.
    if (t.kind == RawKind::Literal && t.suffix_start == 0) t.suffix_start = t.len;
    return t;
  }

 private:
  // Bytes consumed so far, counting the first character that next() took.
  uint32_t len() const { return static_cast<uint32_t>(c_.pos() - start_); }

  void whitespace() {
    for (;;) {
      unsigned char b = c_.byte0();
      if (b == ' ' || b == '\n' || b == '\t' || b == '\r' || b == 0x0B || b == 0x0C) {
        c_.skip_bytes(1);
      } else if (b >= 0x80 && is_rust_whitespace(c_.first())) {
        c_.bump();
      } else {
        return;
      }
    }
  }

  // After `/`, at the second `/`.
  void line_comment(RawToken& t) {
    c_.skip_bytes(1);
    t.kind = RawKind::LineComment;
    if (c_.byte0() == '!') {
      t.doc = DocStyle::Inner;
    } else if (c_.byte0() == '/' && c_.byte_at(1) != '/') {
      t.doc = DocStyle::Outer;  // `///`, but `////` is a plain comment
    }
    // Stops before the newline, which becomes part of the whitespace token that follows.
    c_.eat_until('\n');
  }

  // After `/`, at the `*`. Block comments nest.
  void block_comment(RawToken& t) {
    c_.skip_bytes(1);
    t.kind = RawKind::BlockComment;
    if (c_.byte0() == '*' && c_.byte_at(1) != '*' && c_.byte_at(1) != '/') {
      t.doc = DocStyle::Outer;  // `/** */`, but `/***` and `/**/` are plain comments
    } else if (c_.byte0() == '!') {
      t.doc = DocStyle::Inner;
    }
    size_t depth = 1;
    const char* p = c_.pos();
    const char* end = c_.end();
    while (p < end) {
      char b = *p++;
      if (b == '/' && p < end && *p == '*') {
        ++p;
        ++depth;
      } else if (b == '*' && p < end && *p == '/') {
        ++p;
        if (--depth == 0) break;
      }
    }
    // The scan runs on a local pointer, so the cursor must be set here, also when the text ended
    // with the depth still above zero.
    c_.set_pos(p);
    t.terminated = depth == 0;
  }

  // After `r`, at `#` followed by an identifier start.
  void raw_ident(RawToken& t) {
    c_.skip_bytes(1);
    eat_identifier(c_);
    t.kind = RawKind::RawIdent;
  }

  // After an identifier's first character.
  void ident_or_unknown_prefix(RawToken& t) {
    eat_ident_continue(c_);
    unsigned char b = c_.byte0();
    // The token covers the prefix alone: for `foo"x"` it is `foo`, and the quote starts the next
    // token.
    t.kind = (b == '#' || b == '"' || b == '\'') ? RawKind::UnknownPrefix : RawKind::Ident;
  }

  // After `b` or `c`: a byte, byte string or C string literal, their raw forms, or an
  // identifier.
  void c_or_byte_string(RawToken& t, RawLit quoted, RawLit raw, bool allow_byte) {
    // Two bytes of lookahead settle the form before anything is consumed, so a word like `break`
    // still reaches the identifier path whole.
    unsigned char b0 = c_.byte0();
    unsigned char b1 = c_.byte_at(1);
    if (b0 == '\'' && allow_byte) {
      c_.skip_bytes(1);
      t.kind = RawKind::Literal;
      t.lit = RawLit::Byte;
      t.terminated = single_quoted_string();
      t.suffix_start = len();
      if (t.terminated) eat_identifier(c_);
    } else if (b0 == '"') {
      c_.skip_bytes(1);
      t.kind = RawKind::Literal;
      t.lit = quoted;
      t.terminated = double_quoted_string();
      t.suffix_start = len();
      if (t.terminated) eat_identifier(c_);
    } else if (b0 == 'r' && (b1 == '"' || b1 == '#')) {
      c_.skip_bytes(1);
      raw_string_literal(t, raw);
    } else {
      ident_or_unknown_prefix(t);
    }
  }

  // After the `r` of a raw string: hashes, the quoted text, the same number of hashes.
  void raw_string_literal(RawToken& t, RawLit kind) {
    t.kind = RawKind::Literal;
    t.lit = kind;
    uint32_t hashes = 0;
    while (c_.byte0() == '#') {
      ++hashes;
      c_.skip_bytes(1);
    }
    t.hashes = hashes;
    // Hashes without a quote, as in `r##a`: the offending character is recorded and consumed as
    // part of the token. At the end of the text bad_char is 0.
    if (c_.byte0() != '"') {
      t.raw_error = RawStrError::InvalidStarter;
      t.bad_char = c_.eof() ? 0 : c_.first();
      if (!c_.eof()) c_.bump();
      t.suffix_start = len();
      return;
    }
    c_.skip_bytes(1);
    for (;;) {
      c_.eat_until('"');
      if (c_.eof()) {
        t.raw_error = RawStrError::NoTerminator;
        t.suffix_start = len();
        return;
      }
      c_.skip_bytes(1);
      uint32_t closing = 0;
      // Counting stops at the opening number, so extra hashes are left for the next token. With
      // too few, the quote belongs to the text: in `r##"a"#b"##` the second quote has one hash and
      // the scan goes on to the third.
      while (c_.byte0() == '#' && closing < hashes) {
        ++closing;
        c_.skip_bytes(1);
      }
      if (closing == hashes) break;
    }
    // Tested only after the closing hashes are found, so that the token covers the whole literal;
    // its suffix is not consumed.
    if (hashes > 255) {
      t.raw_error = RawStrError::TooManyHashes;
      t.suffix_start = len();
      return;
    }
    t.suffix_start = len();
    eat_identifier(c_);
  }

  // After the opening `"`; true if the closing one was found.
  bool double_quoted_string() {
    // Bytes are enough here: in UTF-8 a quote or backslash byte never occurs inside a longer
    // character.
    const char* p = c_.pos();
    const char* end = c_.end();
    while (p < end) {
      char b = *p++;
      if (b == '"') {
        c_.set_pos(p);
        return true;
      }
      // Only these two escapes matter for finding the end. In `"a\\"` the backslashes are skipped
      // as a pair, so the quote after them closes the string.
      if (b == '\\' && p < end && (*p == '\\' || *p == '"')) ++p;
    }
    c_.set_pos(end);
    return false;
  }

  // After the opening `'` of a character or byte literal; true if the closing one was found.
  bool single_quoted_string() {
    // One character and the closing quote.
    if (c_.second() == '\'' && c_.first() != '\\') {
      // The character may itself be a quote: `'''` is taken here as a literal with the body `'`.
      c_.bump();
      c_.bump();
      return true;
    }
    for (;;) {
      uint32_t f = c_.first();
      if (f == '\'') {
        c_.bump();
        return true;
      }
      if (f == '/') return false;  // likely a comment: not part of the literal
      // A line break ends the attempt unless a quote comes right after it, in which case the
      // literal still closes.
      if (f == '\n' && c_.second() != '\'') return false;
      // A zero alone could be a NUL in the text, so the end is tested as well.
      if (f == 0 && c_.eof()) return false;
      if (f == '\\') {
        // Takes the backslash and the character after it, so that `\'` doesn't close the literal.
        c_.bump();
        c_.bump();
      } else {
        c_.bump();
      }
    }
  }

  // After a `'`: a lifetime or label, or a character literal.
  void lifetime_or_char(RawToken& t) {
    bool can_be_lifetime;
    // A quote two characters on decides for a character literal, so `'a'` is one while `'a`
    // followed by something else may be a lifetime. `'\n'` falls out below, because a backslash
    // starts no identifier.
    if (c_.second() == '\'') {
      can_be_lifetime = false;
    } else {
      uint32_t f = c_.first();
      can_be_lifetime = is_ident_start(f) || is_ascii_digit(f);
    }
    if (!can_be_lifetime) {
      t.kind = RawKind::Literal;
      t.lit = RawLit::Char;
      t.terminated = single_quoted_string();
      t.suffix_start = len();
      if (t.terminated) eat_identifier(c_);
      return;
    }
    if (c_.first() == 'r' && c_.second() == '#' && is_ident_start(c_.third())) {
      // Skips `r#`; the start character was tested just above and is taken by bump().
      c_.skip_bytes(2);
      c_.bump();
      eat_ident_continue(c_);
      t.kind = RawKind::RawLifetime;
      return;
    }
    // Must be read before bump() moves past the digit.
    bool starts_with_number = is_ascii_digit(c_.first());
    c_.bump();
    eat_ident_continue(c_);
    if (c_.byte0() == '\'') {
      // `'ab'`: a character literal of more than one character (an error later).
      c_.skip_bytes(1);
      t.kind = RawKind::Literal;
      t.lit = RawLit::Char;
      t.suffix_start = len();
      return;
    }
    // The `#` is not consumed. After a digit start, as in `'1#`, the token stays a Lifetime with
    // starts_with_number set.
    if (c_.byte0() == '#' && !starts_with_number) {
      t.kind = RawKind::UnknownPrefixLifetime;
      return;
    }
    t.kind = RawKind::Lifetime;
    t.starts_with_number = starts_with_number;
  }

  // Underscores are consumed but don't count as digits, so `0b_` is still reported as an empty
  // number.
  bool eat_decimal_digits() {
    bool has_digits = false;
    for (;;) {
      unsigned char b = c_.byte0();
      if (b == '_') {
        c_.skip_bytes(1);
      } else if (b >= '0' && b <= '9') {
        has_digits = true;
        c_.skip_bytes(1);
      } else {
        return has_digits;
      }
    }
  }

  bool eat_hexadecimal_digits() {
    bool has_digits = false;
    for (;;) {
      unsigned char b = c_.byte0();
      if (b == '_') {
        c_.skip_bytes(1);
      } else if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')) {
        has_digits = true;
        c_.skip_bytes(1);
      } else {
        return has_digits;
      }
    }
  }

  // After the `e` of an exponent; true if it has a digit.
  bool eat_float_exponent() {
    if (c_.byte0() == '-' || c_.byte0() == '+') c_.skip_bytes(1);
    return eat_decimal_digits();
  }

  // After the first digit of a number.
  void number(RawToken& t, uint32_t first_digit) {
    t.kind = RawKind::Literal;
    t.lit = RawLit::Int;
    t.base = 10;
    if (first_digit == '0') {
      unsigned char b = c_.byte0();
      switch (b) {
        case 'b':
        case 'o':
          // Binary and octal numbers are read with the decimal digits, so `0b12` stays one token
          // of base 2 instead of breaking up at the 2.
          t.base = b == 'b' ? 2 : 8;
          c_.skip_bytes(1);
          if (!eat_decimal_digits()) {
            t.empty_int = true;
            return;
          }
          break;
        case 'x':
          t.base = 16;
          c_.skip_bytes(1);
          if (!eat_hexadecimal_digits()) {
            t.empty_int = true;
            return;
          }
          break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        case '8': case '9': case '_':
          eat_decimal_digits();
          break;
        // Nothing to read yet: the fraction or exponent is handled below, as for any other number.
        case '.': case 'e': case 'E':
          break;
        default:
          return;  // just `0`
      }
    } else {
      eat_decimal_digits();
    }
    // Reached after prefixed numbers too, so `0b1.0` becomes a Float that keeps base 2. In `0x1e`
    // the `e` has already been taken as a hex digit.
    unsigned char b = c_.byte0();
    if (b == '.') {
      // `1.2`, `1.`; but `1..2` is a range and `1.foo()` a method call.
      uint32_t next = c_.second();
      // Returning here leaves the dot unread, and the number stays an Int.
      if (next == '.' || is_ident_start(next)) return;
      c_.skip_bytes(1);
      t.lit = RawLit::Float;
      // An exponent after a dot is looked for only once fraction digits were read, as in `1.5e3`;
      // a plain `1.` ends here.
      if (is_ascii_digit(c_.byte0())) {
        eat_decimal_digits();
        if (c_.byte0() == 'e' || c_.byte0() == 'E') {
          c_.skip_bytes(1);
          t.empty_exponent = !eat_float_exponent();
        }
      }
    } else if (b == 'e' || b == 'E') {
      c_.skip_bytes(1);
      t.lit = RawLit::Float;
      // The `e` is consumed even if no digit follows, so `1e` is a Float with empty_exponent set.
      t.empty_exponent = !eat_float_exponent();
    }
  }

  // The caller's own cursor, so its position carries over to the next token.
  LexCursor& c_;
  const char* start_;
};

}  // namespace

RawToken next_raw_token(LexCursor& c) { return RawLexer(c).next(); }

// Gives the length in bytes of the shebang line, `#!` included and line break excluded, or 0 if
// there is none.
size_t shebang_length(std::string_view text) {
  if (text.size() < 2 || text[0] != '#' || text[1] != '!') return 0;
  LexCursor c(text.data() + 2, text.data() + text.size());
  for (;;) {
    const char* at = c.pos();
    RawToken t = next_raw_token(c);
    // Doc comments don't count as trivia: one of them ends the search, and the line is then taken
    // as a shebang.
    bool trivia = t.kind == RawKind::Whitespace ||
                  ((t.kind == RawKind::LineComment || t.kind == RawKind::BlockComment) &&
                   t.doc == DocStyle::None);
    if (trivia) continue;
    // `at` was saved before the token was read, so it shows which bracket opened. Since trivia is
    // skipped, a `[` on a later line also makes this an attribute.
    if (t.kind == RawKind::Open && *at == '[') return 0;  // `#![attr]`, an inner attribute
    break;
  }
  size_t end = text.find('\n', 2);
  if (end == std::string_view::npos) end = text.size();
  // The '\r' is left out only when a '\n' follows it, which keeps the pair together for the lexer.
  // For "#!x\r\n" the newline is at 4, so the length becomes 3.
  if (end > 2 && text[end - 1] == '\r' && end < text.size()) --end;
  return end;
}

}  // namespace lw
