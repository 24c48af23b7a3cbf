// The second stage of the lexer: raw tokens (lex_raw.h) to token trees. Whitespace and plain
// comments are dropped, doc comments become attributes, lifetimes a joint `'` and an
// identifier, literals are checked as the compiler checks them, punctuation gets its spacing,
// and delimiters pair up into groups. The first problem ends lexing with an error value.
#include "tokens/lexer.h"

#include <string>

#include "tokens/lex_cursor.h"
#include "tokens/lex_literal.h"
#include "tokens/lex_nfc.h"
#include "tokens/lex_raw.h"

namespace lw {
namespace {

// Line and column of byte positions, for positions that only move forward.
class PositionTracker {
 public:
  PositionTracker(const char* begin, const char* at) : base_(begin), at_(at) {}

  // Counts only the bytes between the last position and `lo`, so lexing a whole source scans it
  // once. Starts must not go backwards: an earlier `lo` would move `at_` back without undoing the
  // count, and the bytes after it would be counted twice. `hi` only gives an offset and does not
  // move the tracker.
  SourcePos at(const char* lo, const char* hi) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(at_);
    const unsigned char* target = reinterpret_cast<const unsigned char*>(lo);
    uint32_t line = line_;
    uint32_t column = column_;
    for (; p < target; ++p) {
      unsigned char b = *p;
      if (b == '\n') {
        ++line;
        column = 1;
      } else if ((b & 0xC0) != 0x80) {
        // UTF-8 continuation bytes (10xxxxxx) are skipped, so the column counts characters: a
        // two-byte `é` adds one.
        ++column;
      }
    }
    at_ = lo;
    line_ = line;
    column_ = column;
    return SourcePos{line, column, static_cast<uint32_t>(lo - base_),
                     static_cast<uint32_t>(hi - base_)};
  }

  const char* position() const { return at_; }

 private:
  const char* base_;
  const char* at_;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
};

// Takes the name without its `r#`; raw identifiers and raw lifetimes share this rule.
bool can_be_raw(std::string_view name) {
  return !(name == "_" || name == "crate" || name == "self" || name == "super" ||
           name == "Self");
}

Delimiter delimiter_of(char c) {
  switch (c) {
    case '(': case ')': return Delimiter::Parenthesis;
    case '[': case ']': return Delimiter::Bracket;
    default: return Delimiter::Brace;
  }
}

// `text` with every "\r\n" written as "\n", as the compiler reads a source file.
std::string without_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the "\r" directly before a "\n" goes: "a\r\r\n" becomes "a\r\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// `before` + `name` + `after`, built by appending (g++ 12 warns falsely on `"..." + string`).
std::string message(std::string_view before, std::string_view name, std::string_view after) {
  std::string m;
  m.reserve(before.size() + name.size() + after.size());
  m.append(before).append(name).append(after);
  return m;
}

bool has_cr(std::string_view text) { return text.find('\r') != std::string_view::npos; }

// How a quoted literal is written: the letters before its quote, whether it is raw, how its
// body is checked, and what is said when its closing quote is missing.
struct QuoteForm {
  QuoteMode mode;
  // Counts `b`, `c` and `r` alike, so `br"` has 2; hashes are added separately in quoted().
  uint8_t letters;
  bool raw;
  const char* unterminated;
};

QuoteForm quote_form(RawLit lit) {
  switch (lit) {
    case RawLit::Char: return {QuoteMode::Char, 0, false, "unterminated character literal"};
    case RawLit::Byte: return {QuoteMode::Byte, 1, false, "unterminated byte constant"};
    case RawLit::Str: return {QuoteMode::Str, 0, false, "unterminated double quote string"};
    case RawLit::ByteStr:
      return {QuoteMode::ByteStr, 1, false, "unterminated double quote byte string"};
    case RawLit::CStr: return {QuoteMode::CStr, 1, false, "unterminated C string"};
    case RawLit::RawStr: return {QuoteMode::RawStr, 1, true, "unterminated raw string"};
    case RawLit::RawByteStr: return {QuoteMode::RawByteStr, 2, true, "unterminated raw string"};
    case RawLit::RawCStr: return {QuoteMode::RawCStr, 2, true, "unterminated raw string"};
    case RawLit::Int:
    case RawLit::Float: break;
  }
  // Numbers do not get here, since literal() sends them to number().
  return {QuoteMode::Str, 0, false, ""};
}

class Lexer {
 public:
  Lexer(std::string_view source, SpanTable* table, Span fixed)
      : src_(source), table_(table), fixed_(fixed), tracker_(source.data(), source.data()) {}

  Expected<TokenStream> run();

 private:
  // With a table, each call adds an entry and moves the tracker. Callers therefore ask for spans
  // in source order, and take one span once when several tokens share it.
  Span span_of(const char* lo, const char* hi) {
    if (!table_) return fixed_;
    return table_->add(tracker_.at(lo, hi));
  }
  // An error at [lo, hi); `lo` is never before the last position given a span.
  Error error_at(const char* lo, const char* hi, std::string message) {
    // The tracker cannot count backwards, so an earlier start is moved up to its position and the
    // range becomes empty.
    if (table_ && lo < tracker_.position()) lo = hi = tracker_.position();
    return Error(std::move(message), span_of(lo, hi));
  }

  // Tokens are built in place: no temporary to move.
  Token& add(TokenKind kind, Span span) {
    // The reference holds only until the next token is added, because `toks_` may reallocate;
    // callers fill in the token before adding another.
    Token& t = toks_.emplace_back();
    t.kind = kind;
    t.span = span;
    return t;
  }
  void add_ident(std::string_view name, Span span, bool raw = false) {
    Token& t = add(TokenKind::Ident, span);
    t.raw = raw;
    t.text = Symbol::intern(name);
  }
  // An identifier as written, which the compiler puts in Normalization Form C.
  void add_source_ident(std::string_view name, Span span, bool raw = false) {
    std::string normalized;
    // `normalized` has to live through this call, as the name passed on may be a view into it.
    add_ident(to_nfc(name, &normalized) ? std::string_view(normalized) : name, span, raw);
  }
  void add_punct(char c, Spacing spacing, Span span) {
    Token& t = add(TokenKind::Punct, span);
    t.ch = c;
    t.spacing = spacing;
  }
  Token& add_delimiter(TokenKind kind, Delimiter d, Span span) {
    Token& t = add(kind, span);
    t.delim = d;
    return t;
  }

  // One raw token that is not trivia; false with `err_` set on a problem.
  bool cook(const RawToken& t, const char* start);
  bool doc_comment(const RawToken& t, const char* start);
  bool literal(const RawToken& t, const char* start);
  bool number(const RawToken& t, const char* start);
  bool quoted(const RawToken& t, const char* start);
  bool open(const char* start);
  bool close(const char* start);

  std::string_view src_;
  // Null when positions are not wanted; every span is then `fixed_`.
  SpanTable* table_;
  Span fixed_;
  PositionTracker tracker_;
  std::vector<Token> toks_;
  std::vector<uint32_t> open_stack_;  // indices of the Open tokens of unclosed groups
  // Set by cook() and its helpers just before they return false; run() moves it out to the caller.
  Error err_;
};

// Checks the encoding, skips what precedes the code, then loops: read a raw token, drop it if it
// is trivia, settle the spacing of the punctuation before it, and let cook() append tokens. Groups
// still open at the end are an error.
Expected<TokenStream> Lexer::run() {
  // The result equals the size when the whole text is valid. This comes before anything reads
  // characters, so the later steps can rely on well-formed UTF-8.
  size_t bad = find_invalid_utf8(src_.data(), src_.size());
  const char* begin = src_.data();
  const char* end = begin + src_.size();
  if (bad != src_.size()) {
    return error_at(begin + bad, begin + bad + 1, "stream did not contain valid UTF-8");
  }
  // A byte order mark is not part of the text; a shebang line is skipped.
  const char* p = begin;
  // The tracker restarts behind the mark, so a first token right after it is at column 1 but has
  // byte offset 3.
  if (src_.size() >= 3 && src_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    p += 3;
    tracker_ = PositionTracker(begin, p);
  }
  // The tracker stays in front of the shebang, so its line is still counted and later tokens keep
  // their true line numbers.
  p += shebang_length(std::string_view(p, static_cast<size_t>(end - p)));

  // Rust code has a token per five bytes or so (comments make it fewer).
  toks_.reserve(src_.size() / 4 + 16);
  // The table may already hold entries, at least the one for the call site, so the estimate is
  // added to its size.
  if (table_) table_->entries.reserve(table_->entries.size() + src_.size() / 4 + 16);

  LexCursor c(p, end);
  bool preceded_by_whitespace = false;
  // The last token if it is punctuation: its spacing depends on the token after it.
  size_t last_punct = SIZE_MAX;
  for (;;) {
    // Most whitespace is ASCII: skipped here without a raw token.
    const char* start = c.pos();
    // Rarer whitespace, such as a form feed, is left to next_raw_token(). After this skip `start`
    // is the first byte of the raw token, which cook() depends on.
    while (start < end && (*start == ' ' || *start == '\n' || *start == '\t' || *start == '\r')) {
      ++start;
    }
    if (start != c.pos()) {
      c.set_pos(start);
      preceded_by_whitespace = true;
    }
    RawToken t = next_raw_token(c);
    switch (t.kind) {
      // Trivia leaves `last_punct` alone and only sets the flag, so the punctuation before it is
      // settled at the next real token. Plain comments separate just as spaces do.
      case RawKind::Whitespace:
        preceded_by_whitespace = true;
        continue;
      case RawKind::LineComment:
        if (t.doc == DocStyle::None) {
          preceded_by_whitespace = true;
          continue;
        }
        break;
      case RawKind::BlockComment:
        if (!t.terminated) {
          return error_at(start, start + 2,
                          t.doc == DocStyle::None ? "unterminated block comment"
                                                  : "unterminated block doc-comment");
        }
        if (t.doc == DocStyle::None) {
          preceded_by_whitespace = true;
          continue;
        }
        break;
      default:
        break;
    }
    // Punctuation is joint only when more punctuation follows directly: in `+=` the `+` turns
    // Joint, in `+ =` it stays Alone. The raw kind decides, so the `&` of `&'a` stays Alone
    // although the lifetime becomes a `'` token first.
    if (last_punct != SIZE_MAX) {
      if (!preceded_by_whitespace && t.kind == RawKind::Punct) {
        toks_[last_punct].spacing = Spacing::Joint;
      }
      last_punct = SIZE_MAX;
    }
    preceded_by_whitespace = false;
    if (t.kind == RawKind::Eof) break;
    // Taken before cook(), while the size is still the index that the new token will get. An index
    // survives a reallocation of `toks_`, a pointer would not.
    if (t.kind == RawKind::Punct) last_punct = toks_.size();
    if (!cook(t, start)) return std::move(err_);
  }
  // The innermost open group is reported: for `([` that is the `[`. Its stored span is reused,
  // because the tracker has already moved past it.
  if (!open_stack_.empty()) {
    Error e("this file contains an unclosed delimiter", toks_[open_stack_.back()].span);
    return e;
  }
  return TokenStream(std::move(toks_));
}

// Turns one raw token into zero or more tokens at the end of `toks_`. `start` must point into the
// source, since spans and error positions are computed from it.
bool Lexer::cook(const RawToken& t, const char* start) {
  const char* end = start + t.len;
  std::string_view text(start, t.len);
  switch (t.kind) {
    case RawKind::LineComment:
    case RawKind::BlockComment:
      return doc_comment(t, start);
    case RawKind::Ident:
      add_source_ident(text, span_of(start, end));
      return true;
    case RawKind::RawIdent: {
      std::string_view name = text.substr(2);
      if (!can_be_raw(name)) {
        err_ = error_at(start, end, message("`", name, "` cannot be a raw identifier"));
        return false;
      }
      add_source_ident(name, span_of(start, end), true);
      return true;
    }
    case RawKind::Lifetime:
    case RawKind::RawLifetime: {
      bool raw = t.kind == RawKind::RawLifetime;
      // Drops `'r#` or just `'`; the quote becomes a token of its own below.
      std::string_view name = text.substr(raw ? 3 : 1);
      if (t.starts_with_number) {
        err_ = error_at(start, end, "lifetimes cannot start with a number");
        return false;
      }
      // A quote right after a raw lifetime, as in `'r#a'`, means a character literal was written,
      // so the error takes in that quote. The bound is tested first because the source may end
      // here.
      if (raw && end < src_.data() + src_.size() && *end == '\'') {
        err_ = error_at(start, end + 1, "character literal may only contain one codepoint");
        return false;
      }
      if (raw && !can_be_raw(name)) {
        err_ = error_at(start, end, message("`", name, "` cannot be a raw lifetime"));
        return false;
      }
      // The quote and the name share one span, hence a single table entry.
      Span s = span_of(start, end);
      add_punct('\'', Spacing::Joint, s);
      add_source_ident(name, s, raw);
      return true;
    }
    case RawKind::UnknownPrefix:
      err_ = error_at(start, end, message("prefix `", text, "` is unknown"));
      return false;
    case RawKind::UnknownPrefixLifetime:
      err_ = error_at(start, end, message("prefix `", text, "` is unknown"));
      return false;
    case RawKind::GuardedStrPrefix:
      err_ = error_at(start, end,
                      text[1] == '"' ? "invalid string literal: unprefixed guarded string "
                                       "literals are reserved"
                                     : "reserved multi-hash token is forbidden");
      return false;
    case RawKind::Literal:
      return literal(t, start);
    case RawKind::Punct:
      // Alone for now; run() changes it to Joint if punctuation follows directly.
      add_punct(*start, Spacing::Alone, span_of(start, end));
      return true;
    case RawKind::Open:
      return open(start);
    case RawKind::Close:
      return close(start);
    case RawKind::Unknown: {
      LexCursor u(start, end);
      err_ = error_at(start, end,
                      message("unknown start of token: ", describe_char(u.first()), ""));
      return false;
    }
    // run() handles these two kinds itself and does not pass them on.
    case RawKind::Whitespace:
    case RawKind::Eof:
      break;
  }
  return true;
}

// `///`, `//!`, `/** */`, `/*! */`: `#`, `!` for an inner one, and `[doc = "..."]`, all with
// the comment's span.
bool Lexer::doc_comment(const RawToken& t, const char* start) {
  const char* end = start + t.len;
  bool line = t.kind == RawKind::LineComment;
  std::string_view content(start + 3, t.len - (line ? 3 : 5));
  std::string normalized;
  if (has_cr(content)) {
    // A line comment stops before the "\n" of its "\r\n".
    if (line && content.back() == '\r' && end < src_.data() + src_.size() && *end == '\n') {
      content.remove_suffix(1);
    }
    // Runs on the source bytes, before the copy below, because the error position is taken from
    // `content`. A "\r" followed by "\n" inside a block comment is accepted.
    for (size_t i = 0; i < content.size(); ++i) {
      if (content[i] == '\r' && (i + 1 == content.size() || content[i + 1] != '\n')) {
        const char* cr = content.data() + i;
        err_ = error_at(cr, cr + 1, line ? "bare CR not allowed in doc-comment"
                                         : "bare CR not allowed in block doc-comment");
        return false;
      }
    }
    // From here on `content` views the copy, so no source position may be derived from it.
    normalized = without_crlf(content);
    content = normalized;
  }
  Span s = span_of(start, end);
  add_punct('#', Spacing::Alone, s);
  if (t.doc == DocStyle::Inner) add_punct('!', Spacing::Alone, s);
  // The distance from `[` to `]` over `doc`, `=` and the string: indices 0 to 4. Both delimiters
  // store the same value, as in close().
  add_delimiter(TokenKind::Open, Delimiter::Bracket, s).match = 4;
  add_ident("doc", s);
  add_punct('=', Spacing::Alone, s);
  Token& lit = add(TokenKind::Literal, s);
  lit.lit = LitKind::Str;
  std::string literal;
  append_doc_string_literal(literal, content);
  lit.text = Symbol::intern(literal);
  add_delimiter(TokenKind::Close, Delimiter::Bracket, s).match = 4;
  return true;
}

// The token is added only after every check has passed. Number and quote problems are reported
// before a bad suffix.
bool Lexer::literal(const RawToken& t, const char* start) {
  const char* end = start + t.len;
  bool ok = (t.lit == RawLit::Int || t.lit == RawLit::Float) ? number(t, start) : quoted(t, start);
  if (!ok) return false;
  // A suffix that is exactly one underscore: in `"a"_` it starts at 3 and the length is 4.
  if (t.suffix_start + 1 == t.len && start[t.suffix_start] == '_') {
    err_ = error_at(start + t.suffix_start, end, "underscore literal suffix is not allowed");
    return false;
  }
  std::string_view text(start, t.len);
  Span s = span_of(start, end);
  Token& lit = add(TokenKind::Literal, s);
  // Only the stored text is normalized; the span keeps the byte range of the source as written.
  if (has_cr(text)) {
    lit.text = Symbol::intern(without_crlf(text));
  } else {
    lit.text = Symbol::intern(text);
  }
  lit.lit = classify_literal(lit.text);
  return true;
}

// `end` leaves out the suffix, so its letters are not taken for digits. In `0b12u8` the scan
// starts after `0b`, passes `1` and reports the single byte `2`.
bool Lexer::number(const RawToken& t, const char* start) {
  const char* end = start + t.suffix_start;
  if (t.lit == RawLit::Int) {
    if (t.empty_int) {
      err_ = error_at(start, end, "no valid digits found for number");
      return false;
    }
    if (t.base == 2 || t.base == 8) {
      for (const char* d = start + 2; d < end; ++d) {
        if (*d != '_' && *d - '0' >= t.base) {
          err_ = error_at(d, d + 1,
                          message("invalid digit for a base ", std::to_string(t.base), " literal"));
          return false;
        }
      }
    }
    return true;
  }
  // Tested before the base, so a float with both problems reports the exponent.
  if (t.empty_exponent) {
    err_ = error_at(start, start + t.len, "expected at least one digit in exponent");
    return false;
  }
  if (t.base != 10) {
    const char* base = t.base == 16 ? "hexadecimal" : t.base == 8 ? "octal" : "binary";
    err_ = error_at(start, end, message(base, "", " float literal is not supported"));
    return false;
  }
  return true;
}

// Problems with the delimiters are reported first; only a literal with both ends in place has its
// body checked.
bool Lexer::quoted(const RawToken& t, const char* start) {
  const char* end = start + t.len;
  QuoteForm form = quote_form(t.lit);
  QuoteMode mode = form.mode;
  size_t hashes = form.raw ? t.hashes : 0;
  size_t prefix = form.letters + hashes + 1;  // up to and including the opening quote
  size_t suffix = 1 + hashes;                 // the closing quote and hashes
  if (form.raw) {
    // Raw literals report through `raw_error` alone; `terminated` is not consulted for them.
    switch (t.raw_error) {
      case RawStrError::None:
        break;
      case RawStrError::InvalidStarter:
        err_ = error_at(start, end,
                        message("found invalid character; only `#` is allowed in raw string "
                                "delimitation: ",
                                describe_char(t.bad_char), ""));
        return false;
      case RawStrError::NoTerminator:
        // Covers just the opener, three bytes for `r#"`.
        err_ = error_at(start, start + prefix, "unterminated raw string");
        return false;
      case RawStrError::TooManyHashes:
        err_ = error_at(start, end,
                        message("too many `#` symbols: raw strings may be delimited by up to "
                                "255 `#` symbols, but found ",
                                std::to_string(t.hashes), ""));
        return false;
    }
  } else if (!t.terminated) {
    // The compiler points past a `b` or `c` prefix, at the opening quote.
    const char* quote = start + form.letters;
    err_ = error_at(quote, quote + 1, form.unterminated);
    return false;
  }
  // For `br##"a"##` the prefix is 2 + 2 + 1 = 5 and the suffix 3, so 9 - 5 - 3 leaves the one byte
  // at offset 5. Without a closing quote this unsigned subtraction could wrap, which is why the
  // checks above return first.
  std::string_view body(start + prefix, t.suffix_start - prefix - suffix);
  LiteralProblem problem;
  if (!check_literal_body(body, mode, &problem)) {
    // The problem's offset is relative to the body, and the body is a view into the source, so
    // this is a source position.
    const char* at = body.data() + problem.offset;
    err_ = error_at(at, at + problem.length, std::move(problem.message));
    return false;
  }
  return true;
}

// The index is pushed before the token is added, so it is the one the token gets. Its `match` is
// filled in by close().
bool Lexer::open(const char* start) {
  open_stack_.push_back(static_cast<uint32_t>(toks_.size()));
  add_delimiter(TokenKind::Open, delimiter_of(*start), span_of(start, start + 1));
  return true;
}

// Pairs the delimiter with the innermost open group, the only one it may close.
bool Lexer::close(const char* start) {
  Delimiter d = delimiter_of(*start);
  std::string shown(1, *start);
  if (open_stack_.empty()) {
    err_ = error_at(start, start + 1, message("unexpected closing delimiter: `", shown, "`"));
    return false;
  }
  uint32_t at = open_stack_.back();
  if (toks_[at].delim != d) {
    // As the compiler does, at the delimiter left unclosed.
    err_ = Error(message("mismatched closing delimiter: `", shown, "`"), toks_[at].span);
    return false;
  }
  open_stack_.pop_back();
  // The size is the index the close token is about to get. For `(a)` that is 2 - 0 = 2, for `()`
  // it is 1; both ends store it, so either leads to the other.
  uint32_t distance = static_cast<uint32_t>(toks_.size()) - at;
  toks_[at].match = distance;
  add_delimiter(TokenKind::Close, d, span_of(start, start + 1)).match = distance;
  return true;
}

}  // namespace

// Entries already in `spans` stay, and new ones follow them. The call-site span only fills the
// parameter, as it is not read when there is a table.
Expected<TokenStream> lex(std::string_view source, SpanTable& spans) {
  return Lexer(source, &spans, Span::call_site()).run();
}

// Without a table no positions are counted, and errors carry `span` as well.
Expected<TokenStream> lex_with_span(std::string_view source, Span span) {
  return Lexer(source, nullptr, span).run();
}

}  // namespace lw
