#include "entry/wire.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "tokens/lex_cursor.h"
#include "tokens/lex_unicode.h"

namespace lw::wire {
namespace {

// Unoptimised builds (`-Og`) inline no function of their own accord; the reader's and the
// writer's steps run a few times a record.
#if defined(__GNUC__)
#define LW_WIRE_INLINE [[gnu::always_inline]] inline
#else
#define LW_WIRE_INLINE inline
#endif

// For each byte: whether it is a punctuation character a token tree can hold.
constexpr auto kPunctBytes = [] {
  std::array<bool, 256> t{};
  for (char c : std::string_view("=<>!~+-*/%^&|@.,;:#$?'")) t[static_cast<uint8_t>(c)] = true;
  return t;
}();

bool is_punct_char(uint8_t c) { return kPunctBytes[c]; }

// For each byte: 2 where an ASCII identifier may start (`[A-Za-z_]`), 1 where it may only go
// on (`[0-9]`), 0 elsewhere (bytes outside ASCII included).
constexpr auto kIdentBytes = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ? 2 : (c >= '0' && c <= '9') ? 1 : 0;
  }
  return t;
}();

// Whether a name is an identifier, and whether it is all ASCII.
enum class IdentClass { Invalid, Ascii, Unicode };

// A name outside ASCII: `_` or XID_Start, then XID_Continue, in well-formed UTF-8.
IdentClass classify_unicode(std::string_view name) {
  if (find_invalid_utf8(name.data(), name.size()) != name.size()) return IdentClass::Invalid;
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const auto* end = p + name.size();
  bool first = true;
  while (p < end) {
    int len = 1;
    const uint32_t c = *p < 0x80 ? *p : decode_utf8(p, &len);
    if (!(first ? is_ident_start(c) : is_ident_continue(c))) return IdentClass::Invalid;
    first = false;
    p += len;
  }
  return IdentClass::Unicode;
}

// A name the compiler takes as an identifier (`Ident::new`, or `Ident::new_raw` when `raw`):
// `_` or XID_Start, then XID_Continue; `$crate` (not raw); and no raw `_`, `self`, `super`,
// `crate` or `Self`. The bridge makes the identifiers of an answer without checking them, and
// reads from the record's tag whether a name is all ASCII.
IdentClass classify_ident(std::string_view name, bool raw) {
  const auto* p = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  if (n == 0) return IdentClass::Invalid;
  if (kIdentBytes[p[0]] != 2) {
    if (p[0] >= 0x80) return classify_unicode(name);
    return !raw && name == "$crate" ? IdentClass::Ascii : IdentClass::Invalid;
  }
  for (size_t i = 1; i < n; ++i) {
    if (kIdentBytes[p[i]] == 0) return p[i] >= 0x80 ? classify_unicode(name) : IdentClass::Invalid;
  }
  if (raw && (name == "_" || name == "self" || name == "super" || name == "crate" || name == "Self")) {
    return IdentClass::Invalid;
  }
  return IdentClass::Ascii;
}

// ---- writing -------------------------------------------------------------------------------

// The most a record takes besides its text: the tag, two span indices and the text's length.
constexpr size_t kMaxRecordHead = 1 + 3 * 5;

// Appends to a buffer through a pointer: `room` makes space for a record once, and the steps
// after it write without a check of their own. `finish` trims the buffer to what was written.
class Writer {
 public:
  // Appends to `buf`, whose capacity it uses.
  explicit Writer(std::vector<uint8_t>& buf) : buf_(buf), n_(buf.size()) {
    buf_.resize(buf_.capacity());
    reset();
  }

  LW_WIRE_INLINE void room(size_t n) {
    if (cap_ - n_ < n) grow(n);
  }
  void finish() { buf_.resize(n_); }
  size_t size() const { return n_; }

  void bytes(const void* p, size_t n) {
    room(n);
    if (n != 0) std::memcpy(data_ + n_, p, n);
    n_ += n;
  }
  void u32(uint32_t v) {
    room(4);
    for (int i = 0; i < 4; ++i) data_[n_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  // The steps below write into the room made beforehand.
  LW_WIRE_INLINE void u8(uint8_t v) { data_[n_++] = v; }
  LW_WIRE_INLINE void varint(uint32_t v) {
    while (v >= 0x80) {
      data_[n_++] = static_cast<uint8_t>(v | 0x80);
      v >>= 7;
    }
    data_[n_++] = static_cast<uint8_t>(v);
  }
  LW_WIRE_INLINE void text(std::string_view s) {
    varint(static_cast<uint32_t>(s.size()));
    if (!s.empty()) std::memcpy(data_ + n_, s.data(), s.size());
    n_ += s.size();
  }
  LW_WIRE_INLINE void tag_and_span(uint8_t tag, Span s) {
    if (s.located) tag |= kLocatedSpan;
    if (s.first != s.last) {
      u8(tag | kJoinedSpan);
      varint(s.first);
      varint(s.last);
    } else {
      u8(tag);
      varint(s.first);
    }
  }

 private:
  void reset() {
    cap_ = buf_.size();
    data_ = buf_.data();
  }
  void grow(size_t n) {
    buf_.resize(std::max(n_ + n, 2 * buf_.size() + 64));
    reset();
  }

  std::vector<uint8_t>& buf_;
  size_t n_;
  size_t cap_ = 0;
  uint8_t* data_ = nullptr;
};

// An identifier's record, of its name `name`; the tag says whether the name is all ASCII.
LW_WIRE_INLINE void write_ident(Writer& w, const Token& t, std::string_view name, bool unicode) {
  w.room(kMaxRecordHead + name.size());
  const uint8_t tag = unicode ? (t.raw ? kIdentRawUnicode : kIdentUnicode) : (t.raw ? kIdentRaw : kIdent);
  w.tag_and_span(tag, t.span);
  w.text(name);
}

// A token's record (an identifier's as all ASCII).
LW_WIRE_INLINE void write_token(Writer& w, const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      write_ident(w, t, t.text, false);
      break;
    case TokenKind::Punct:
      w.room(kMaxRecordHead);
      w.tag_and_span(t.spacing == Spacing::Joint ? kPunctJoint : kPunctAlone, t.span);
      w.u8(static_cast<uint8_t>(t.ch));
      break;
    case TokenKind::Literal: {
      const std::string_view text = t.text;
      w.room(kMaxRecordHead + text.size());
      w.tag_and_span(kLiteral, t.span);
      w.text(text);
      break;
    }
    case TokenKind::Open:
      w.room(kMaxRecordHead);
      w.tag_and_span(static_cast<uint8_t>(kOpen + static_cast<uint8_t>(t.delim)), t.span);
      break;
    case TokenKind::Close:
      w.room(kMaxRecordHead);
      w.tag_and_span(kClose, t.span);
      break;
  }
}

// Writes no count; the caller must have put it in the header, as a reader cannot find the end of a
// stream otherwise.
void write_stream(Writer& w, const TokenStream& s) {
  for (const Token& t : s.tokens()) write_token(w, t);
}

// The input group whose Open is entry `entry` of the span table: its tokens, Open to Close;
// empty when that entry is no Open of `input`. (A group lies within one of the two streams.)
TokenSlice input_group(InputStreams input, uint32_t entry) {
  if (entry == 0) return {};
  size_t k = entry - 1;
  TokenSlice s = input.args;
  if (k >= s.size()) {
    k -= s.size();
    s = input.item;
    if (k >= s.size()) return {};
  }
  const Token& open = s[k];
  if (!open.is_open() || open.match >= s.size() - k) return {};
  return TokenSlice(&open, &open + open.match + 1);
}

// Whether the answer's tokens from `at` on are, token for token and span for span, the input
// group that the token at `at` opens, with no name outside ASCII in it (such a name goes by a
// tag of its own, which the input's record of it lacks): what the bridge can hand back as the
// compiler's own group. Answers the group's length, or 0.
size_t unchanged_group(const Token* at, const Token* end, InputStreams input) {
  const Token& t = *at;
  if (t.span.located || t.span.first != t.span.last) return 0;
  const TokenSlice group = input_group(input, t.span.first);
  const size_t n = group.size();
  if (n == 0 || t.match != group[0].match || static_cast<size_t>(end - at) < n) return 0;
  for (size_t i = 0; i < n; ++i) {
    const Token& a = at[i];
    const Token& b = group[i];
    if (a.kind != b.kind || a.span != b.span || a.delim != b.delim || a.spacing != b.spacing ||
        a.raw != b.raw || a.ch != b.ch || a.text != b.text) {
      return 0;
    }
    if (a.is_ident()) {
      for (unsigned char c : a.text.view()) {
        if (c >= 0x80) return 0;
      }
    }
  }
  return n;
}

// ---- reading -------------------------------------------------------------------------------

class Reader {
 public:
  // Copies nothing: the buffer must stay alive while the reader, or a view that `text` returned,
  // is in use.
  Reader(const uint8_t* data, size_t len) : p_(data), end_(data + len), begin_(data) {}

  LW_WIRE_INLINE size_t remaining() const { return static_cast<size_t>(end_ - p_); }
  size_t offset() const { return static_cast<size_t>(p_ - begin_); }

  LW_WIRE_INLINE bool u8(uint8_t& v) {
    if (p_ == end_) return false;
    v = *p_++;
    return true;
  }
  bool u32(uint32_t& v) {
    if (remaining() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return true;
  }
  LW_WIRE_INLINE bool varint(uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      uint8_t b;
      if (!u8(b)) return false;
      if (shift == 28 && (b & 0xf0) != 0) return false;  // more than 32 bits
      v |= static_cast<uint32_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  LW_WIRE_INLINE bool text(std::string_view& s) {
    uint32_t n;
    if (!varint(n) || n > remaining()) return false;
    s = std::string_view(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  bool magic(const uint8_t (&m)[4]) {
    if (remaining() < 4 || std::memcmp(p_, m, 4) != 0) return false;
    p_ += 4;
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  const uint8_t* begin_;
};

Error malformed(const Reader& r, const char* what) {
  // The offset is where reading stopped, which can lie past the start of the faulty record.
  return Error("malformed wire buffer at byte " + std::to_string(r.offset()) + ": " + what,
               Span::call_site());
}

// Reads `count` records into a stream, with room for `room` tokens more; the tags of names
// outside ASCII, and of unchanged groups (read from `input`), only in an `answer`. Every record
// takes at least two bytes, which bounds what a forged count can make us reserve.
Expected<TokenStream> read_stream(Reader& r, uint32_t count, uint32_t span_count, bool answer,
                                  InputStreams input = {}, size_t room = 0) {
  if (count > r.remaining() / 2) return malformed(r, "token count exceeds the buffer");
  TokenStream s;
  s.tokens_mut().reserve(count + room);
  size_t depth = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t tag = 0;
    if (!r.u8(tag)) return malformed(r, "truncated record");
    uint32_t first = 0, last = 0;
    if (!r.varint(first)) return malformed(r, "bad span");
    if (tag & kJoinedSpan) {
      if (!r.varint(last)) return malformed(r, "bad span");
    } else {
      last = first;
    }
    if (first >= span_count || last >= span_count || last > kMaxSpanIndex) {
      return malformed(r, "span index outside the span table");
    }
    Span span{first, last};
    if (tag & kLocatedSpan) {
      if (span.is_call_site()) return malformed(r, "located span at the call site");
      span.located = true;
    }
    const uint8_t kind = static_cast<uint8_t>(tag & ~kSpanBits);
    if (!answer && (kind == kIdentUnicode || kind == kIdentRawUnicode || kind == kUnchangedGroup)) {
      return malformed(r, "unknown record tag");
    }
    switch (kind) {
      case kIdent:
      case kIdentRaw:
      case kIdentUnicode:
      case kIdentRawUnicode: {
        std::string_view name;
        if (!r.text(name)) return malformed(r, "truncated identifier");
        if (name.empty()) return malformed(r, "empty identifier");
        s.push(Token::ident(name, span, kind == kIdentRaw || kind == kIdentRawUnicode));
        break;
      }
      case kPunctAlone:
      case kPunctJoint: {
        uint8_t c;
        if (!r.u8(c)) return malformed(r, "truncated punctuation");
        if (!is_punct_char(c)) return malformed(r, "not a punctuation character");
        Spacing sp = kind == kPunctJoint ? Spacing::Joint : Spacing::Alone;
        s.push(Token::punct(static_cast<char>(c), sp, span));
        break;
      }
      case kLiteral: {
        std::string_view text;
        if (!r.text(text)) return malformed(r, "truncated literal");
        if (text.empty()) return malformed(r, "empty literal");
        s.push(Token::literal(text, span));
        break;
      }
      case kOpen + 0:
      case kOpen + 1:
      case kOpen + 2:
      case kOpen + 3:
        s.open(static_cast<Delimiter>(kind - kOpen), span);
        ++depth;
        break;
      case kClose:
        if (depth == 0) return malformed(r, "close without an open group");
        s.close(span);
        --depth;
        break;
      case kUnchangedGroup: {
        // (Read from the tag and the indices: a test of the span's bit-fields here was a jump
        // on an uninitialised value under valgrind, in the release build.)
        const bool single = (tag & kSpanBits) == 0 && first == last;
        const TokenSlice group = single ? input_group(input, first) : TokenSlice();
        if (group.empty()) return malformed(r, "unchanged group that is no input group");
        s.append(group.begin(), group.end());
        break;
      }
      default:
        return malformed(r, "unknown record tag");
    }
  }
  if (depth != 0) return malformed(r, "group left open at the end of the stream");
  return s;
}

}  // namespace

Expected<Input> decode_input(const uint8_t* data, size_t len) {
  Reader r(data, data == nullptr ? 0 : len);
  if (!r.magic(kInputMagic)) return malformed(r, "not an input buffer");
  Input in;
  uint32_t nargs, nitem;
  if (!r.u8(in.flags) || !r.u32(in.span_count) || !r.u32(nargs) || !r.u32(nitem)) {
    return malformed(r, "truncated header");
  }
  if ((in.flags & ~kKnownFlags) != 0) return malformed(r, "unknown flags");
  if (in.span_count == 0) return malformed(r, "empty span table");
  LW_TRY(in.args, read_stream(r, nargs, in.span_count, false));
  // The answer to a function is written over its item (expand/gen_function.h): room for what
  // it adds to the body, an eighth of the item and a little more, spares the item a copy of
  // itself as it grows. The room is address space: its pages are touched only when written.
  LW_TRY(in.item, read_stream(r, nitem, in.span_count, false, {}, nitem / 8 + 256));
  if (r.remaining() != 0) return malformed(r, "bytes after the item");
  return in;
}

Expected<std::vector<uint8_t>> encode_output(const TokenStream& out, uint32_t span_count,
                                             InputStreams input) {
  std::vector<uint8_t> buf;
  buf.reserve(8 + out.size() * 4);
  Writer w(buf);
  w.bytes(kOutputMagic, 4);
  w.u32(0);  // the record count, filled in at the end
  uint32_t records = 0;
  size_t depth = 0;
  const Token* const end = out.tokens().data() + out.size();
  for (const Token* p = out.tokens().data(); p != end; ++p, ++records) {
    const Token& t = *p;
    if (t.span.first >= span_count || t.span.last >= span_count) {
      return Error("engine answer holds a span outside the span table", Span::call_site());
    }
    if (t.span.located && t.span.is_call_site()) {
      return Error("engine answer holds a located span at the call site", Span::call_site());
    }
    if (t.is_open()) {
      if (const size_t n = unchanged_group(p, end, input)) {
        w.room(kMaxRecordHead);
        w.tag_and_span(kUnchangedGroup, t.span);
        p += n - 1;
        continue;
      }
      ++depth;
    } else if (t.is_close()) {
      if (depth == 0) return Error("engine answer closes a group never opened", Span::call_site());
      --depth;
    } else if (t.is_punct() && !is_punct_char(static_cast<uint8_t>(t.ch))) {
      return Error("engine answer holds an invalid punctuation character", Span::call_site());
    } else if (t.is_literal() && t.text.empty()) {
      return Error("engine answer holds an empty literal", Span::call_site());
    } else if (t.is_ident()) {
      // Only identifiers the compiler accepts as written, the ones outside ASCII tagged as
      // such: the bridge makes them without looking at them again.
      const std::string_view name = t.text;
      const IdentClass c = classify_ident(name, t.raw);
      if (c == IdentClass::Invalid) {
        return Error("engine answer holds an invalid identifier `" + std::string(t.raw ? "r#" : "") +
                         std::string(name) + "`",
                     Span::call_site());
      }
      write_ident(w, t, name, c == IdentClass::Unicode);
      continue;
    }
    write_token(w, t);
  }
  if (depth != 0) return Error("engine answer leaves a group open", Span::call_site());
  w.finish();
  for (int i = 0; i < 4; ++i) buf[4 + i] = static_cast<uint8_t>(records >> (8 * i));
  return buf;
}

std::vector<uint8_t> encode_input(const TokenStream& args, const TokenStream& item,
                                  uint32_t span_count, uint8_t flags) {
  std::vector<uint8_t> buf;
  buf.reserve(17 + (args.size() + item.size()) * 4);
  Writer w(buf);
  w.bytes(kInputMagic, 4);
  w.bytes(&flags, 1);
  w.u32(span_count);
  w.u32(static_cast<uint32_t>(args.size()));
  w.u32(static_cast<uint32_t>(item.size()));
  write_stream(w, args);
  write_stream(w, item);
  w.finish();
  return buf;
}

Expected<TokenStream> decode_output(const uint8_t* data, size_t len, uint32_t span_count,
                                    InputStreams input) {
  Reader r(data, data == nullptr ? 0 : len);
  if (!r.magic(kOutputMagic)) return malformed(r, "not an output buffer");
  uint32_t n;
  if (!r.u32(n)) return malformed(r, "truncated header");
  LW_TRY(TokenStream s, read_stream(r, n, span_count, true, input));
  if (r.remaining() != 0) return malformed(r, "bytes after the stream");
  return s;
}

}  // namespace lw::wire
