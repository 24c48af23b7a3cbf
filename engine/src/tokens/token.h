// The token model: token trees stored flat.
//
// A token stream is one vector of tokens in which a delimited group is an `Open` token, the
// group's content, and a `Close` token. The open token knows how far away its close token is,
// so a cursor steps over a whole group in one move, and nothing in the model recurses: copying,
// comparing, destroying and walking a stream of any depth uses no stack beyond a loop.
//
// Token trees, as the compiler hands them over:
//   group       Open ... Close, delimiter parenthesis, bracket, brace or none, each end with
//               its own span (the open and the close delimiter)
//   identifier  `text` is the name without any `r#` (interned: tokens/symbol.h); `raw` marks a
//               raw identifier
//   punctuation one ASCII character `ch` with its spacing: joint when the next character is
//               punctuation that belongs to the same operator, alone otherwise
//   literal     `text` is the source text (`"a\n"`, `b'x'`, `1.5e3f64`, `r#"x"#`, `-1` never:
//               a minus sign is punctuation); `lit` is its kind, derived from the text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/span.h"
#include "tokens/symbol.h"

namespace lw {

enum class TokenKind : uint8_t { Ident, Punct, Literal, Open, Close };
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };
enum class LitKind : uint8_t {
  Integer,     // 1, 0x1f, 1u8
  Float,       // 1.0, 1e3, 1f32
  Char,        // 'a'
  Byte,        // b'a'
  Str,         // "a"
  StrRaw,      // r"a", r#"a"#
  ByteStr,     // b"a"
  ByteStrRaw,  // br"a"
  CStr,        // c"a"
  CStrRaw,     // cr"a"
};

// The kind of a literal from its source text (which must be a well-formed literal).
LitKind classify_literal(std::string_view text);

// The opening and closing character of a delimiter ('\0' for none).
char open_char(Delimiter d);
char close_char(Delimiter d);

// 24 bytes, trivially copyable.
struct Token {
  TokenKind kind = TokenKind::Punct;
  Delimiter delim = Delimiter::None;   // Open and Close
  Spacing spacing = Spacing::Alone;    // Punct
  bool raw = false;                    // Ident
  LitKind lit = LitKind::Integer;      // Literal
  char ch = 0;                         // Punct
  uint32_t match = 0;                  // Open: index of the Close minus index of the Open;
                                       // Close: the same distance, backwards
  Span span;                           // Open: the open delimiter; Close: the close delimiter
  Symbol text;                         // Ident: name without r#; Literal: source text

  static Token ident(std::string_view name, Span span, bool raw = false);
  static Token ident(Symbol name, Span span, bool raw = false);
  static Token punct(char c, Spacing spacing, Span span);
  static Token literal(std::string_view text, Span span);  // kind classified from the text
  static Token literal(Symbol text, Span span);
  static Token open(Delimiter d, Span span);
  static Token close(Delimiter d, Span span);

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_open() const { return kind == TokenKind::Open; }
  bool is_close() const { return kind == TokenKind::Close; }
  // The identifier `word` (not raw): one integer compare.
  bool is_ident(Kw word) const { return kind == TokenKind::Ident && !raw && text.id() == word.sym.id(); }
  // The same for a word known only when running.
  bool is_ident_text(std::string_view name) const {
    return kind == TokenKind::Ident && !raw && text == name;
  }
  bool is_punct(char c) const { return kind == TokenKind::Punct && ch == c; }
  bool is_open(Delimiter d) const { return kind == TokenKind::Open && delim == d; }

  // The identifier as the token model renders it: `r#` in front of a raw identifier.
  std::string ident_text() const { return raw ? "r#" + text : text.str(); }

  // Same token, spans ignored (the `match` distance is ignored too: it is derived).
  bool same_as(const Token& o) const;
};
static_assert(sizeof(Token) == 24);

class TokenSlice;

// A sequence of token trees, stored flat; see the top of this file.
class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(std::vector<Token> tokens) : toks_(std::move(tokens)) {}

  // Every token, groups flattened. `tokens()[i].match` is valid on an Open or Close.
  const std::vector<Token>& tokens() const { return toks_; }
  std::vector<Token>& tokens_mut() { return toks_; }
  size_t size() const { return toks_.size(); }
  bool empty() const { return toks_.empty(); }

  // Building. `open` and `close` must pair up; `close` fills in both `match` distances (an Open
  // without its Close yet has no valid distance).
  void push(Token t);
  void open(Delimiter d, Span span);
  void close(Span span);
  // Appends a whole stream (or the flat range [begin, end) of one) as it is.
  void append(const TokenStream& other);
  void append(const Token* begin, const Token* end);
  void append(TokenStream&& other);
  // Appends a group with delimiter `d` around `content`.
  void append_group(Delimiter d, Span open, Span close, TokenSlice content);
  // Capacity for `n` more tokens and a few beyond (at least double the capacity when it
  // grows, so that many small additions stay linear).
  void make_room(size_t n);

  // Recomputes every `match` distance from the Open/Close nesting, for a vector that was
  // assembled by hand. Returns false if the tokens do not pair up.
  bool relink();

  // The number of token trees at the top level.
  size_t tree_count() const;

  // Equal trees, spans ignored.
  bool same_as(const TokenStream& o) const;

 private:
  std::vector<Token> toks_;
  // The groups opened by `open` and not yet closed, as a stack linked through their Open
  // tokens (no vector of its own): the innermost one's index plus one, 0 for none; until its
  // Close comes, an Open's `match` holds the same for the group around it.
  uint32_t open_top_ = 0;
};

// Whole token trees [begin, end) of a stream that outlives the slice, read where they stand:
// tokens lent, not copied. A stream converts to the slice of all its tokens.
class TokenSlice {
 public:
  TokenSlice() = default;
  TokenSlice(const Token* begin, const Token* end) : b_(begin), e_(end) {}
  TokenSlice(const TokenStream& s)  // NOLINT: implicit, a stream lends all its tokens
      : b_(s.tokens().data()), e_(s.tokens().data() + s.size()) {}
  // Not of a stream about to go: the slice would outlive its tokens.
  TokenSlice(TokenStream&&) = delete;

  const Token* begin() const { return b_; }
  const Token* end() const { return e_; }
  size_t size() const { return static_cast<size_t>(e_ - b_); }
  bool empty() const { return b_ == e_; }
  const Token& operator[](size_t i) const { return b_[i]; }
  // A stream of its own, with a copy of the tokens.
  TokenStream to_stream() const { return TokenStream(std::vector<Token>(b_, e_)); }

 private:
  const Token* b_ = nullptr;
  const Token* e_ = nullptr;
};

// A read position over a flat range of tokens: one token tree at a time.
struct TokenCursor {
  const Token* pos = nullptr;
  const Token* end = nullptr;

  TokenCursor() = default;
  TokenCursor(const Token* b, const Token* e) : pos(b), end(e) {}
  explicit TokenCursor(TokenSlice s) : pos(s.begin()), end(s.end()) {}

  bool eof() const { return pos == end; }
  const Token& peek() const { return *pos; }
  // The first token after the current tree (past the Close of a group).
  const Token* after_tree() const { return pos->is_open() ? pos + pos->match + 1 : pos + 1; }
  void bump_tree() { pos = after_tree(); }
  // For an Open at the cursor: a cursor over the group's content, and its Close token.
  TokenCursor group_content() const { return TokenCursor(pos + 1, pos + pos->match); }
  const Token& group_close() const { return pos[pos->match]; }
};

}  // namespace lw
