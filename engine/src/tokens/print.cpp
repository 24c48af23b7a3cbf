#include "tokens/print.h"

#include <string_view>

namespace lw {
namespace {

bool invisible(const Token& t) {
  return (t.is_open() || t.is_close()) && t.delim == Delimiter::None;
}

void append_token(std::string& out, const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      if (t.raw) out += "r#";
      out += t.text;
      break;
    case TokenKind::Literal: out += t.text; break;
    case TokenKind::Punct: out += t.ch; break;
    case TokenKind::Open: out += open_char(t.delim); break;
    case TokenKind::Close: out += close_char(t.delim); break;
  }
}

// The separation shared by both texts: none after a joint punctuation, after an open delimiter
// or before a close delimiter.
bool glued(const Token& prev, const Token& next) {
  if (prev.is_punct() && prev.spacing == Spacing::Joint) return true;
  return prev.is_open() || next.is_close();
}

// Walks the visible tokens in order, calling `space(before, prev, next)` between two of them to
// ask whether a space separates them; `before` is the token printed before `prev`, or null.
template <typename SpaceFn>
std::string print_with(const TokenStream& s, SpaceFn space) {
  std::string out;
  out.reserve(s.size() * 4);
  const Token* before = nullptr;
  const Token* prev = nullptr;
  for (const Token& t : s.tokens()) {
    if (invisible(t)) continue;
    if (prev && space(before, *prev, t)) out += ' ';
    append_token(out, t);
    before = prev;
    prev = &t;
  }
  return out;
}

bool alone(const Token& t, char c) { return t.is_punct(c) && t.spacing == Spacing::Alone; }
bool joint(const Token& t, char c) { return t.is_punct(c) && t.spacing == Spacing::Joint; }
bool ends_operand(const Token* t) { return t && (t->is_ident() || t->is_close()); }

// Keywords that read better with a space before a parenthesis or bracket: `if (a)`, `in [..]`.
bool spaced_keyword(const Token& t) {
  static constexpr std::string_view kWords[] = {
      "if", "match", "in", "return", "while", "let", "mut", "else", "move", "break",
      "for", "where", "impl", "dyn", "ref", "loop", "unsafe", "async", "as", "yield"};
  if (!t.is_ident() || t.raw) return false;
  for (std::string_view w : kWords) {
    if (t.text == w) return true;
  }
  return false;
}

// Whether print_source separates `prev` and `next` by a space. Only the glued cases matter for
// lexing back (and a space after an alone punctuation before another one); the rest is for
// reading: `f(a, b)`, `a::b`, `x.y`, `v[0]`, `m!(x)`, `#[a]`, `x?`, `{ a }`.
bool source_space(const Token* before, const Token& prev, const Token& next) {
  if (prev.is_punct() && prev.spacing == Spacing::Joint) return false;
  // `{ a }`, but `{}`.
  if (prev.is_open(Delimiter::Brace)) return !next.is_close();
  if (next.is_close() && next.delim == Delimiter::Brace) return !prev.is_open();
  if (glued(prev, next)) return false;
  if (alone(next, '!') && prev.is_ident()) return spaced_keyword(prev);  // m!
  if (next.is_punct(',') || next.is_punct(';') || next.is_punct('?')) return prev.is_punct();
  if (next.is_open(Delimiter::Parenthesis) || next.is_open(Delimiter::Bracket)) {
    if (prev.is_ident()) return spaced_keyword(prev);
    if (alone(prev, '!')) return false;  // m!(x), !(a)
    if (alone(prev, '#') && next.delim == Delimiter::Bracket) return false;  // #[a]
    return true;
  }
  // `a::b`: nothing before the joint `:`, nothing after the alone one.
  if (joint(next, ':') && ends_operand(&prev)) return false;
  if (alone(prev, ':') && before && joint(*before, ':') && !next.is_punct()) return false;
  // `x.y`, `f().await`, `x.0`: an alone `.` glued to the operand before and the member after.
  if (alone(next, '.') && ends_operand(&prev)) return false;
  if (alone(prev, '.') && ends_operand(before)) {
    if (next.is_ident()) return false;
    if (next.is_literal() && (next.lit == LitKind::Integer || next.lit == LitKind::Float)) {
      return false;
    }
  }
  // `x: u8`, `'a: loop`.
  if (alone(next, ':') && (prev.is_ident() || prev.is_close())) return false;
  return true;
}

}  // namespace

std::string print_source(const TokenStream& s) { return print_with(s, source_space); }

std::string canonical_text(const TokenStream& s) {
  return print_with(s, [](const Token*, const Token& prev, const Token& next) {
    return !glued(prev, next);
  });
}

}  // namespace lw
