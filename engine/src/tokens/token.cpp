/*
 * Builds single tokens and the flat vector that holds a stream, in which a group is an Open and a
 * Close token linked by `match`, the distance between the two. Groups are written in order:
 * `open`, the content, `close`; until the close arrives, the Open's `match` serves as a link to
 * the enclosing open group, with `open_top_` as the head of that chain. Because finished distances
 * are relative, balanced ranges can be copied between streams unchanged. `relink` recomputes the
 * distances from kinds and delimiters alone.
 */
#include "tokens/token.h"

#include <algorithm>

namespace lw {

// Reads the kind from the source form of the literal, quotes and prefix included: `b'a'` is Byte,
// `br"a"` is ByteStrRaw, and any other text starting with `b` is ByteStr. The text is not
// validated.
LitKind classify_literal(std::string_view t) {
  if (t.empty()) return LitKind::Integer;
  switch (t[0]) {
    case '"': return LitKind::Str;
    case '\'': return LitKind::Char;
    case 'r': return LitKind::StrRaw;
    case 'b':
      if (t.size() > 1 && t[1] == '\'') return LitKind::Byte;
      if (t.size() > 1 && t[1] == 'r') return LitKind::ByteStrRaw;
      return LitKind::ByteStr;
    case 'c':
      if (t.size() > 1 && t[1] == 'r') return LitKind::CStrRaw;
      return LitKind::CStr;
    default: break;
  }
  // A number. Hexadecimal digits include `e`, so only decimal numbers can have an exponent;
  // numbers with a base prefix are integers.
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    return LitKind::Integer;
  }
  size_t i = 0;
  while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '_')) ++i;
  // After the digits: `.` or an exponent make a float (`1.`, `1.5`, `1e3`, `1E-3`)...
  if (i < t.size() && (t[i] == '.' || t[i] == 'e' || t[i] == 'E')) return LitKind::Float;
  // ...and so does a float suffix on an integer body (`1f32`, `1f64`, `1f16`, `1f128`).
  std::string_view suffix = t.substr(i);
  // The digit loop also takes underscores, so `1_f32` leaves the suffix `f32` and is a float,
  // while `1u8` leaves `u8` and is an integer.
  if (suffix == "f32" || suffix == "f64" || suffix == "f16" || suffix == "f128") {
    return LitKind::Float;
  }
  return LitKind::Integer;
}

char open_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return '(';
    case Delimiter::Brace: return '{';
    case Delimiter::Bracket: return '[';
    case Delimiter::None: return '\0';
  }
  return '\0';
}

char close_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return ')';
    case Delimiter::Brace: return '}';
    case Delimiter::Bracket: return ']';
    case Delimiter::None: return '\0';
  }
  return '\0';
}

// `raw` is stored as given; an `r#` in `name` is not looked for here.
Token Token::ident(std::string_view name, Span span, bool raw) {
  return ident(Symbol::intern(name), span, raw);
}

Token Token::ident(Symbol name, Span span, bool raw) {
  Token t;
  t.kind = TokenKind::Ident;
  t.raw = raw;
  t.span = span;
  t.text = name;
  return t;
}

Token Token::punct(char c, Spacing spacing, Span span) {
  Token t;
  t.kind = TokenKind::Punct;
  t.ch = c;
  t.spacing = spacing;
  t.span = span;
  return t;
}

Token Token::literal(std::string_view text, Span span) {
  return literal(Symbol::intern(text), span);
}

Token Token::literal(Symbol text, Span span) {
  Token t;
  t.kind = TokenKind::Literal;
  t.lit = classify_literal(text);
  t.span = span;
  t.text = text;
  return t;
}

Token Token::open(Delimiter d, Span span) {
  Token t;
  t.kind = TokenKind::Open;
  t.delim = d;
  t.span = span;
  return t;
}

Token Token::close(Delimiter d, Span span) {
  Token t;
  t.kind = TokenKind::Close;
  t.delim = d;
  t.span = span;
  return t;
}

// Compares what a token says, not where it came from: spans and `match` are ignored. A literal's
// kind needs no test, since `literal` derives it from the text.
bool Token::same_as(const Token& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case TokenKind::Ident: return raw == o.raw && text == o.text;
    case TokenKind::Punct: return ch == o.ch && spacing == o.spacing;
    case TokenKind::Literal: return text == o.text;
    case TokenKind::Open:
    case TokenKind::Close: return delim == o.delim;
  }
  return false;
}

// Delimiters go through `open` and `close` so that they get linked; the `match` of the given token
// is dropped, and so is a Close's own delimiter.
void TokenStream::push(Token t) {
  if (t.kind == TokenKind::Open) {
    open(t.delim, t.span);
  } else if (t.kind == TokenKind::Close) {
    close(t.span);
  } else {
    toks_.push_back(std::move(t));
  }
}

void TokenStream::open(Delimiter d, Span span) {
  Token t = Token::open(d, span);
  // `open_top_` is an index plus one, so that 0 can mean no open group. With opens at 0 and 3, the
  // second stores 1 here and `open_top_` becomes 4.
  t.match = open_top_;
  open_top_ = static_cast<uint32_t>(toks_.size()) + 1;
  toks_.push_back(t);
}

void TokenStream::close(Span span) {
  if (open_top_ == 0) return;  // unbalanced close: ignored, the stream stays well formed
  const uint32_t at = open_top_ - 1;
  // The link to the outer group must be read before the distance overwrites it. Closing at index 5
  // the group opened at 3 restores the outer link, then stores 2 in both tokens.
  open_top_ = toks_[at].match;
  uint32_t distance = static_cast<uint32_t>(toks_.size()) - at;
  toks_[at].match = distance;
  Token c = Token::close(toks_[at].delim, span);
  c.match = distance;
  toks_.push_back(std::move(c));
}

void TokenStream::append(const TokenStream& other) {
  append(other.toks_.data(), other.toks_.data() + other.toks_.size());
}

void TokenStream::make_room(size_t n) {
  // A vector grown to fit a large range exactly would double at the next token, the group's
  // close most often: leave some room, and keep the doubling otherwise.
  const size_t need = toks_.size() + n;
  // With 100 tokens in a capacity of 100, adding 80 reserves 180 + 22 + 16 = 218; adding 10
  // reserves the doubled 200, as 139 is less.
  if (need > toks_.capacity()) toks_.reserve(std::max(need + need / 8 + 16, 2 * toks_.capacity()));
}

// The range must not lie in this stream, as growing can move the tokens it points to.
void TokenStream::append(const Token* begin, const Token* end) {
  // A range cut from a well-formed stream is balanced, so its `match` distances stay valid.
  make_room(static_cast<size_t>(end - begin));
  toks_.insert(toks_.end(), begin, end);
}

void TokenStream::append(TokenStream&& other) {
  if (toks_.empty()) {
    toks_ = std::move(other.toks_);
    return;
  }
  make_room(other.toks_.size());
  toks_.insert(toks_.end(), std::make_move_iterator(other.toks_.begin()),
               std::make_move_iterator(other.toks_.end()));
}

void TokenStream::append_group(Delimiter d, Span open_span, Span close_span,
                               TokenSlice content) {
  open(d, open_span);
  append(content.begin(), content.end());
  close(close_span);
}

// Delimiters must nest as well as balance: `( [ )` fails at the `)`. On failure, the groups
// already paired keep their new distances and the others their old `match`.
bool TokenStream::relink() {
  std::vector<uint32_t> stack;
  for (uint32_t i = 0; i < toks_.size(); ++i) {
    if (toks_[i].kind == TokenKind::Open) {
      stack.push_back(i);
    } else if (toks_[i].kind == TokenKind::Close) {
      if (stack.empty() || toks_[stack.back()].delim != toks_[i].delim) return false;
      uint32_t at = stack.back();
      stack.pop_back();
      toks_[at].match = toks_[i].match = i - at;
    }
  }
  return stack.empty();
}

size_t TokenStream::tree_count() const {
  size_t n = 0;
  for (TokenCursor c(*this); !c.eof(); c.bump_tree()) ++n;
  return n;
}

bool TokenStream::same_as(const TokenStream& o) const {
  if (toks_.size() != o.toks_.size()) return false;
  for (size_t i = 0; i < toks_.size(); ++i) {
    if (!toks_[i].same_as(o.toks_[i])) return false;
  }
  return true;
}

}  // namespace lw
