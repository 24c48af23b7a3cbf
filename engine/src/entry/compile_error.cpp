/*
 * Turns an error into Rust tokens that make the compiler report it. Each message becomes its own
 * `::core::compile_error! { "..." }` call, with its text escaped into a valid string literal
 * whatever bytes it holds.
 */
#include "entry/compile_error.h"

#include <cstdint>

namespace lw {
namespace {

// The length of the UTF-8 sequence at `s[i]` and its code point, or 0 if it is not valid
// UTF-8 (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8_sequence(std::string_view s, size_t i, uint32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i);
  size_t n;
  // The smallest code point that needs `n` bytes. Anything below it is an overlong form: C0 80
  // decodes to 0, under 0x80, and is refused.
  uint32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xe0) == 0xc0) {
    n = 2, cp = b0 & 0x1f, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    n = 3, cp = b0 & 0x0f, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xe9.
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}

void append_unicode_escape(std::string& out, uint32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    uint32_t d = (cp >> shift) & 0xf;
    if (d != 0 || started || shift == 0) {
      out += kHex[d];
      started = true;
    }
  }
  out += '}';
}

}  // namespace

std::string string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    size_t n = utf8_sequence(text, i, cp);
    if (n == 0) {
      append_unicode_escape(out, 0xfffd);
      // Only one byte is skipped, so decoding resumes at the next one. A sequence cut short after
      // E2 82 gives two replacement characters.
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default:
        // Control characters, DEL and the C1 range included, are escaped; other text is copied as
        // its original bytes.
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
          append_unicode_escape(out, cp);
        } else {
          out.append(text.substr(i, n));
        }
    }
    i += n;
  }
  out += '"';
  return out;
}

TokenStream compile_error_tokens(const Error& error) {
  TokenStream out;
  // Ten tokens are pushed per message.
  out.tokens_mut().reserve(error.messages.size() * 10);
  for (const Message& m : error.messages) {
    const Span s = m.start;
    // Joint spacing makes the two colons one `::`. The leading `::` keeps a local module named
    // `core` from being picked up.
    out.push(Token::punct(':', Spacing::Joint, s));
    out.push(Token::punct(':', Spacing::Alone, s));
    out.push(Token::ident("core", s));
    out.push(Token::punct(':', Spacing::Joint, s));
    out.push(Token::punct(':', Spacing::Alone, s));
    out.push(Token::ident("compile_error", s));
    out.push(Token::punct('!', Spacing::Alone, s));
    // The path carries the start of the message's range and the braces and text its end, so the
    // call as a whole covers both.
    out.open(Delimiter::Brace, m.end);
    out.push(Token::literal(string_literal(m.text), m.end));
    out.close(m.end);
  }
  return out;
}

}  // namespace lw
