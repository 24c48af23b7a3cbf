/*
 * Turns the source text of a string or integer literal into its value. lit_str_value picks
 * cooked_value, which resolves escapes, or raw_value, which copies the text between the
 * delimiters; lit_int_value accumulates digits in the radix given by the prefix. Malformed,
 * overflowing or differently typed literals give nullopt, which Level::parse reports like a value
 * that names no level.
 */
#include "attr/lit_value.h"

#include <string_view>

namespace lw::attr {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

bool is_continuation_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `s` starts after the opening quote of a plain string literal.
std::optional<std::string> cooked_value(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    char e = s[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '0': out += '\0'; break;
      case '\'': out += '\''; break;
      case '"': out += '"'; break;
      case 'x': {
        if (i + 2 > s.size()) return std::nullopt;
        int hi = hex_digit(s[i]);
        int lo = hex_digit(s[i + 1]);
        // The first digit stops at 7, which keeps the result a single ASCII byte: `\x41` gives 4 *
        // 16 + 1 = 65, `A`.
        if (hi < 0 || hi > 7 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i >= s.size() || s[i] != '{') return std::nullopt;
        ++i;
        uint32_t cp = 0;
        int digits = 0;
        while (i < s.size() && s[i] != '}') {
          if (s[i] != '_') {
            int d = hex_digit(s[i]);
            // Underscores are not counted. Six hex digits fill at most 24 bits, so `cp` cannot
            // overflow before the range check below.
            if (d < 0 || ++digits > 6) return std::nullopt;
            cp = cp * 16 + static_cast<uint32_t>(d);
          }
          ++i;
        }
        if (i >= s.size() || digits == 0) return std::nullopt;
        ++i;  // `}`
        if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
        append_utf8(out, cp);
        break;
      }
      // A backslash before a line break adds nothing to the value and also swallows the whitespace
      // that follows, further line breaks included.
      case '\n':
      case '\r':
        while (i < s.size() && is_continuation_space(s[i])) ++i;
        break;
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote
}

// `s` starts at the `r` of a raw string literal.
std::optional<std::string> raw_value(std::string_view s) {
  size_t i = 1;
  size_t hashes = 0;
  while (i < s.size() && s[i] == '#') ++hashes, ++i;
  if (i >= s.size() || s[i] != '"') return std::nullopt;
  size_t start = i + 1;
  for (size_t j = start; j < s.size(); ++j) {
    if (s[j] != '"') continue;
    size_t k = j + 1;
    size_t n = 0;
    while (n < hashes && k < s.size() && s[k] == '#') ++n, ++k;
    // A quote with too few hashes after it is content: in `r##"a"#b"##` the quote after `a` has
    // one hash of two, so the value is `a"#b`.
    if (n == hashes) return std::string(s.substr(start, j - start));
  }
  return std::nullopt;
}

int digit_in_radix(char c, int radix) {
  int d = hex_digit(c);
  if (d < 0) return -1;
  if (radix != 16 && !(c >= '0' && c <= '9')) return -1;  // a letter: the suffix begins
  return d;
}

}  // namespace

std::optional<std::string> lit_str_value(const Token& t) {
  if (!t.is_literal()) return std::nullopt;
  std::string_view s = t.text;
  if (t.lit == LitKind::Str && !s.empty() && s[0] == '"') return cooked_value(s.substr(1));
  if (t.lit == LitKind::StrRaw && !s.empty() && s[0] == 'r') return raw_value(s);
  return std::nullopt;
}

std::optional<uint64_t> lit_int_value(const Token& t) {
  if (!t.is_literal() || t.lit != LitKind::Integer) return std::nullopt;
  std::string_view s = t.text;
  int radix = 10;
  size_t i = 0;
  if (s.size() > 1 && s[0] == '0') {
    switch (s[1]) {
      case 'x': radix = 16; i = 2; break;
      case 'o': radix = 8; i = 2; break;
      case 'b': radix = 2; i = 2; break;
      default: break;
    }
  }
  uint64_t value = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') continue;
    int d = digit_in_radix(c, radix);
    if (d < 0) break;  // the type suffix
    // A decimal digit too big for the radix rejects the literal instead of starting a suffix:
    // `0b12` fails at the 2.
    if (d >= radix) return std::nullopt;
    uint64_t r = static_cast<uint64_t>(radix);
    // Tests value * r + d > UINT64_MAX without computing the product, which could wrap. In
    // decimal, 1844674407370955161 may be followed by 5 but not by 6.
    if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / r) return std::nullopt;
    value = value * r + static_cast<uint64_t>(d);
    any = true;
  }
  // A prefix without digits, such as `0x_`, would otherwise read as 0.
  if (!any) return std::nullopt;
  return value;
}

}  // namespace lw::attr
