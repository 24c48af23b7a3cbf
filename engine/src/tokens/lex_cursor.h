// The lexer's read position: a cursor over UTF-8 text that has already been validated, with
// look-ahead by characters. At the end of the text every look-ahead gives 0, so a check for a
// particular character never has to test for the end first; where a NUL character in the text
// matters, `eof()` tells the two apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lw {

// The code point at `p` and its length in bytes; `p` must start a complete UTF-8 sequence.
inline uint32_t decode_utf8(const unsigned char* p, int* len) {
  unsigned b = p[0];
  if (b < 0x80) {
    *len = 1;
    return b;
  }
  if (b < 0xE0) {
    *len = 2;
    return ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  }
  if (b < 0xF0) {
    *len = 3;
    return ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
  }
  *len = 4;
  return ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
}

// The length in bytes of the UTF-8 sequence that starts with byte `b`.
inline int utf8_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

// The offset of the first byte of `text` that is not part of well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF), or `size` if the whole text is well formed.
size_t find_invalid_utf8(const char* text, size_t size);

class LexCursor {
 public:
  LexCursor(const char* begin, const char* end)
      : p_(reinterpret_cast<const unsigned char*>(begin)),
        end_(reinterpret_cast<const unsigned char*>(end)) {}

  bool eof() const { return p_ >= end_; }
  const char* pos() const { return reinterpret_cast<const char*>(p_); }
  const char* end() const { return reinterpret_cast<const char*>(end_); }
  size_t remaining() const { return static_cast<size_t>(end_ - p_); }

  // The byte at the cursor (0 at the end), for checks against ASCII characters.
  unsigned char byte0() const { return p_ < end_ ? *p_ : 0; }
  unsigned char byte_at(size_t n) const { return n < remaining() ? p_[n] : 0; }

  // The next characters without moving.
  uint32_t first() const { return char_at(p_); }
  uint32_t second() const { return p_ < end_ ? char_at(p_ + utf8_length(*p_)) : 0; }
  uint32_t third() const {
    if (p_ >= end_) return 0;
    const unsigned char* q = p_ + utf8_length(*p_);
    if (q >= end_) return 0;
    return char_at(q + utf8_length(*q));
  }

  // Moves past one character and gives it; gives 0 at the end without moving.
  uint32_t bump() {
    if (p_ >= end_) return 0;
    int len;
    uint32_t c = decode_utf8(p_, &len);
    p_ += len;
    return c;
  }
  // Moves past `n` bytes (which must not split a character).
  void skip_bytes(size_t n) { p_ += n; }
  void set_pos(const char* p) { p_ = reinterpret_cast<const unsigned char*>(p); }

  // Moves to the next byte `b` (an ASCII character), or to the end.
  void eat_until(unsigned char b) {
    const void* hit = std::memchr(p_, b, remaining());
    p_ = hit ? static_cast<const unsigned char*>(hit) : end_;
  }

  template <typename Pred>
  void eat_while(Pred pred) {
    while (p_ < end_) {
      int len;
      uint32_t c = decode_utf8(p_, &len);
      if (!pred(c)) break;
      p_ += len;
    }
  }

 private:
  uint32_t char_at(const unsigned char* q) const {
    if (q >= end_) return 0;
    int len;
    return decode_utf8(q, &len);
  }

  const unsigned char* p_;
  const unsigned char* end_;
};

}  // namespace lw
