/*
 * Checks the text between a literal's quotes and, in the other direction, writes text out as the
 * escaped body of a string literal. check_literal_body scans string bodies for bytes that could
 * matter and builds a BodyChecker only when it meets one, while character and byte bodies go
 * straight to the checker. The checker walks the body by decoded character with one shared index.
 * The first problem ends the walk: fail() records its span and message, and its false result is
 * handed up through each caller.
 */
#include "tokens/lex_literal.h"

#include "tokens/lex_cursor.h"
#include "tokens/lex_unicode.h"

namespace lw {

void append_unicode_escape(std::string& out, uint32_t c) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u{";
  // Six hex digits hold any code point up to 0x10FFFF, so the top digit sits at bit 20. The
  // skipping loop stops at shift 0, which makes zero print as one digit. For 0x20AC it skips
  // shifts 20 and 16, then writes 2, 0, a, c.
  int shift = 20;
  while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  out += '}';
}

namespace {

// Takes a decoded character, so non-ASCII input simply gives -1. Callers must test the sign before
// they use the result as a digit.
int hex_value(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// RawByteStr is not counted here: this is asked only while reading escapes, and check_raw() reads
// none.
bool is_byte_mode(QuoteMode m) { return m == QuoteMode::Byte || m == QuoteMode::ByteStr; }
bool is_single_char_mode(QuoteMode m) { return m == QuoteMode::Char || m == QuoteMode::Byte; }

// Reads the body one character at a time.
class BodyChecker {
 public:
  BodyChecker(std::string_view body, QuoteMode mode, LiteralProblem* problem)
      : s_(body), mode_(mode), problem_(problem) {}

  bool check() {
    switch (mode_) {
      case QuoteMode::RawStr:
      case QuoteMode::RawByteStr:
      case QuoteMode::RawCStr:
        return check_raw();
      case QuoteMode::Char:
      case QuoteMode::Byte:
        return check_single();
      // Str, ByteStr and CStr end up here.
      default:
        return check_quoted();
    }
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  // Returns 0 at the end as well as for a real NUL, so a caller that must tell them apart also
  // asks at_end().
  uint32_t peek() const {
    if (at_end()) return 0;
    int len;
    return decode_utf8(reinterpret_cast<const unsigned char*>(s_.data() + i_), &len);
  }
  // Does no end check of its own: each caller makes sure that a character is left before calling.
  uint32_t next() {
    int len;
    uint32_t c = decode_utf8(reinterpret_cast<const unsigned char*>(s_.data() + i_), &len);
    i_ += static_cast<size_t>(len);
    return c;
  }
  // Looks only at the byte after `at`; the caller already knows that a '\r' stands at `at` itself.
  bool is_crlf_at(size_t at) const { return at + 1 < s_.size() && s_[at + 1] == '\n'; }

  // The span is half open, from `from` up to but not including `to`, and is widened to at least
  // one byte, so an empty body still gets a length of 1. The result is false in every case, which
  // lets callers write `return fail(...)`.
  bool fail(size_t from, size_t to, std::string message) {
    problem_->offset = static_cast<uint32_t>(from);
    problem_->length = static_cast<uint32_t>(to > from ? to - from : 1);
    problem_->message = std::move(message);
    return false;
  }

  const char* noun() const { return mode_ == QuoteMode::Byte ? "byte" : "character"; }

  bool check_raw() {
    while (!at_end()) {
      size_t at = i_;
      uint32_t c = next();
      if (c == '\r' && !is_crlf_at(at)) return fail(at, i_, "bare CR not allowed in raw string");
      if (mode_ == QuoteMode::RawByteStr && c >= 0x80) {
        return fail(at, i_, "non-ASCII character in raw byte string literal");
      }
      if (mode_ == QuoteMode::RawCStr && c == 0) {
        return fail(at, i_, "null characters in C string literals are not supported");
      }
    }
    return true;
  }

  // A character or byte literal: exactly one character or escape.
  bool check_single() {
    if (at_end()) return fail(0, 0, std::string("empty ") + noun() + " literal");
    // Kept because next() moves i_, and a problem with an escape must start at its backslash.
    size_t at = i_;
    uint32_t c = next();
    if (c == '\\') {
      uint32_t value;
      if (!escape(at, &value)) return false;
    } else if (c == '\n' || c == '\t' || c == '\'' || c == '\r') {
      return fail(at, i_, std::string(noun()) + " constant must be escaped: `" +
                              describe_char(c) + "`");
    } else if (mode_ == QuoteMode::Byte && c >= 0x80) {
      return fail(at, i_, "non-ASCII character in byte literal");
    }
    // One character or escape has been read, so anything left over is too much. For the body `ab`,
    // i_ is 1 and the size is 2, and the problem covers the whole body rather than the extra part.
    if (!at_end()) {
      return fail(0, s_.size(),
                  mode_ == QuoteMode::Byte ? "byte literal may only contain one byte"
                                           : "character literal may only contain one codepoint");
    }
    return true;
  }

  // A string, byte string or C string: escapes and line continuations.
  bool check_quoted() {
    while (!at_end()) {
      size_t at = i_;
      uint32_t c = next();
      if (c == '\\') {
        // Only peeks, so that escape() can still read this character itself if it is not a line
        // break.
        uint32_t f = peek();
        // A backslash before a bare '\r' does not count as a continuation; it goes on to escape(),
        // which refuses it as an unknown escape.
        if (f == '\n' || (f == '\r' && is_crlf_at(i_))) {
          // A line continuation: the line break and the whitespace after it are skipped.
          while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' ||
                               s_[i_] == '\r')) {
            ++i_;
          }
          continue;
        }
        uint32_t value;
        if (!escape(at, &value)) return false;
        if (mode_ == QuoteMode::CStr && value == 0) {
          return fail(at, i_, "null characters in C string literals are not supported");
        }
      } else if (c == '\r' && !is_crlf_at(at)) {
        return fail(at, i_, "bare CR not allowed in string, use `\\r` instead");
      } else if (mode_ == QuoteMode::ByteStr && c >= 0x80) {
        return fail(at, i_, "non-ASCII character in byte string literal");
      } else if (mode_ == QuoteMode::CStr && c == 0) {
        return fail(at, i_, "null characters in C string literals are not supported");
      }
    }
    return true;
  }

  // After a backslash that started at `at`.
  bool escape(size_t at, uint32_t* value) {
    if (at_end()) return fail(at, i_, "invalid trailing slash in literal");
    uint32_t e = next();
    switch (e) {
      case '"': *value = '"'; return true;
      case 'n': *value = '\n'; return true;
      case 'r': *value = '\r'; return true;
      case 't': *value = '\t'; return true;
      case '\\': *value = '\\'; return true;
      case '\'': *value = '\''; return true;
      case '0': *value = 0; return true;
      case 'x': return hex_escape(at, value);
      case 'u': return unicode_escape(at, value);
      default:
        return fail(at, i_, "unknown character escape: `" + describe_char(e) + "`");
    }
  }

  // Exactly two digits are read; a third hex digit is ordinary text. A bad digit is reported by
  // its own span, a missing one by the span from the backslash.
  bool hex_escape(size_t at, uint32_t* value) {
    int digits[2];
    for (int k = 0; k < 2; ++k) {
      if (at_end()) return fail(at, i_, "numeric character escape is too short");
      size_t d_at = i_;
      uint32_t d = next();
      digits[k] = hex_value(d);
      if (digits[k] < 0) {
        return fail(d_at, i_,
                    "invalid character in numeric character escape: `" + describe_char(d) + "`");
      }
    }
    *value = static_cast<uint32_t>(digits[0] * 16 + digits[1]);
    // In byte and C strings the escape stands for a byte and may go up to 0xFF. Elsewhere it
    // stands for a character and must be ASCII: `\x7f` gives 7 * 16 + 15 = 127 and passes, `\x80`
    // gives 128 and fails.
    bool high_bytes = is_byte_mode(mode_) || mode_ == QuoteMode::CStr;
    if (!high_bytes && *value > 0x7F) return fail(at, i_, "out of range hex escape");
    return true;
  }

  // After `\u`: `{`, one to six hex digits (underscores allowed after the first), `}`.
  bool unicode_escape(size_t at, uint32_t* value) {
    if (peek() != '{' || at_end()) return fail(at, i_, "incorrect unicode escape sequence");
    next();
    if (at_end()) return fail(at, i_, "unterminated unicode escape");
    size_t d_at = i_;
    uint32_t d = next();
    // The underscore and the closing brace are tested before the general digit test, since
    // hex_value() would turn both down with a less exact message.
    if (d == '_') return fail(d_at, i_, "invalid start of unicode escape: `_`");
    if (d == '}') return fail(at, i_, "empty unicode escape");
    if (hex_value(d) < 0) {
      return fail(d_at, i_, "invalid character in unicode escape: `" + describe_char(d) + "`");
    }
    uint32_t v = static_cast<uint32_t>(hex_value(d));
    int n_digits = 1;
    for (;;) {
      if (at_end()) return fail(at, i_, "unterminated unicode escape");
      d_at = i_;
      d = next();
      if (d == '_') continue;
      if (d == '}') break;
      int h = hex_value(d);
      if (h < 0) {
        return fail(d_at, i_, "invalid character in unicode escape: `" + describe_char(d) + "`");
      }
      ++n_digits;
      if (n_digits <= 6) v = v * 16 + static_cast<uint32_t>(h);
    }
    if (n_digits > 6) return fail(at, i_, "overlong unicode escape");
    if (is_byte_mode(mode_)) return fail(at, i_, "unicode escape in byte string");
    // Surrogates, 0xD800 to 0xDFFF, are not characters and have no valid UTF-8 form.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      return fail(at, i_, "invalid unicode character escape");
    }
    *value = v;
    return true;
  }

  std::string_view s_;
  QuoteMode mode_;
  LiteralProblem* problem_;
  // Byte offset of the next unread character. It stays on a character boundary: next() adds the
  // decoded length, and the line continuation loop steps over ASCII bytes only.
  size_t i_ = 0;
};

}  // namespace

bool check_literal_body(std::string_view body, QuoteMode mode, LiteralProblem* problem) {
  // Character and byte literals can't take the short way, because even plain ASCII has to be
  // counted and a quote, tab or newline refused.
  if (!is_single_char_mode(mode)) {
    // The common case: nothing that needs a closer look.
    bool plain = true;
    for (char ch : body) {
      unsigned char b = static_cast<unsigned char>(ch);
      // A backslash may start a bad escape, '\r' may be bare, NUL is refused in C strings and
      // bytes from 0x80 up in byte strings. In a mode that allows the byte, stopping here only
      // costs the slower walk.
      if (b == '\\' || b == '\r' || b == 0 || b >= 0x80) {
        plain = false;
        break;
      }
    }
    if (plain) return true;
  }
  return BodyChecker(body, mode, problem).check();
}

void append_escaped_string_body(std::string& out, std::string_view text,
                                bool escape_single_quote) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    // A run of printable ASCII that needs no escape.
    const unsigned char* run = p;
    while (p < end && *p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\'' && *p != '\\') ++p;
    // Copies the whole run at once. What stops a run is a quote, a backslash, a control character,
    // 0x7F or the first byte of a non-ASCII character.
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p == end) break;
    int len;
    uint32_t c = decode_utf8(p, &len);
    switch (c) {
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      // A single quote ends the run in either case, so it has to be written here even when it
      // needs no backslash.
      case '\'': out += escape_single_quote ? "\\'" : "'"; break;
      default:
        if (is_debug_escaped(c)) {
          append_unicode_escape(out, c);
        } else {
          out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
        }
        break;
    }
    p += len;
  }
}

void append_doc_string_literal(std::string& out, std::string_view text) {
  // Room for the two quotes and the unescaped text; escapes may still make the string grow.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  append_escaped_string_body(out, text, true);
  out += '"';
}

std::string describe_char(uint32_t c) {
  std::string out;
  if (c >= 0x20 && c <= 0x7E) {
    out += static_cast<char>(c);
  } else if (c == '\t') {
    out = "\\t";
  } else if (c == '\r') {
    out = "\\r";
  } else if (c == '\n') {
    out = "\\n";
  } else {
    append_unicode_escape(out, c);
  }
  return out;
}

}  // namespace lw
