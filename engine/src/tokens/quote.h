// Quasi-quoting: token streams built from a template written as the code it generates.
//
//   TokenStream s = quote(span, "::logweave::span!(target: #target, #level, #name, #(#fields,)*)",
//                         {{"target", target}, {"level", level}, {"name", QArg::str("f")},
//                          {"fields", rep(fields)}});
//
// The template is Rust source text, lexed with one explicit span (the call site unless the
// caller gives another): every token the template writes, delimiters included, carries it.
// Each template text is lexed once per process, on its first use; the lexed templates are
// shared by every thread and never change.
// Inside the template:
//   #name        the argument `name`, as it is: its tokens keep their own spans and spacing
//   #( ... )*    the content once per element of the lists used inside it (at any depth), with
//   #( ... ),*   an optional separator between two elements: `,` here; one token that is no
//   #( ... )=>*  delimiter, or an operator written joint (`=>`). Arguments that are no lists
//                repeat unchanged. All the lists used in one repetition must have the same
//                length; repetitions nest over lists of lists.
//   # #          one literal `#` (two `#` tokens; the lexer rejects `##` written together)
//   # anything else (`#[allow(unused)]`, `#![...]`) is a literal `#`: attributes need no escape.
// An interpolation is `#` followed by an identifier or by a parenthesis group, with or without
// whitespace between them; write `# #` for a literal `#` in front of those (`# #x` is `#` `x`).
//
// Spacing of the template's punctuation: `::`, `||`, `=>` and `->` are two punctuation tokens,
// the first joint and the second alone; a lifetime's `'` is joint; every other punctuation
// character stands alone, whatever the template's own spacing (`&&` comes out as two alone
// tokens).
//
// Misuse is a programming error, asserted in debug builds. Release builds behave
// deterministically: a template that does not lex gives an empty stream; an unknown name, a
// list used outside any repetition, a non-list element iterated by a nested repetition give
// nothing in its place; lists of unequal length repeat as often as the shortest; a repetition
// that uses no list, or lacks its `*`, gives nothing (the tokens after it stay).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/span.h"
#include "tokens/token.h"

namespace lw {

struct QHole;

// A value for a template's `#name`. A stream or token given as an lvalue is borrowed, as are
// the tokens of a slice: they must outlive the QArg (true for the arguments of one `quote`
// call); an rvalue is moved in.
class QArg {
 public:
  QArg(const TokenStream& s);                  // NOLINT: implicit, the usual argument
  QArg(TokenStream&& s);                       // NOLINT
  QArg(TokenSlice s);                          // NOLINT: whole token trees, borrowed
  QArg(const Token& t);                        // NOLINT: one token tree (not a delimiter)
  QArg(Token&& t);                             // NOLINT
  QArg(std::string_view ident_text);           // NOLINT: an identifier (`r#` makes it raw)
  QArg(const char* ident_text) : QArg(std::string_view(ident_text)) {}  // NOLINT
  QArg(const std::string& ident_text) : QArg(std::string_view(ident_text)) {}  // NOLINT

  // An identifier, a string literal holding `value`, an unsuffixed integer literal; each with
  // the template's span.
  static QArg ident(std::string_view text);
  static QArg str(std::string_view value);
  static QArg integer(uint64_t value);
  // A list, for `#( ... )*`.
  static QArg list(std::vector<QArg> items);
  // One group: `open`, the parts one after the other, `close`. It writes a stream that no one
  // has built: `{ #a { #b } }` made of borrowed `a` and `b` copies neither before the quote
  // does. The parts are no lists.
  static QArg group(Delimiter d, Span open, Span close, std::vector<QArg> parts);
  // The tokens of `s` left out, their place kept: the first time the argument is written it
  // writes nothing and records in `*hole` where they would stand (a later time writes them).
  // The writer widens the groups around the place (`QHole::widen`) and puts them there.
  static QArg hole(TokenSlice s, QHole* hole);

  bool is_list() const { return kind_ == Kind::List; }
  const std::vector<QArg>& items() const { return items_; }

  // Appends the value (not a list) to `out`; `span` is the template's span.
  void append_to(TokenStream& out, Span span) const;
  // The number of tokens the value appends (for a list: all its elements').
  size_t size_hint() const;

 private:
  enum class Kind : uint8_t { Tokens, Ident, Str, Int, List, Group, Hole };
  QArg() = default;

  Kind kind_ = Kind::Tokens;
  Delimiter delimiter_ = Delimiter::None;  // Group: its delimiter and the spans of its two
  Span open_, close_;                      // delimiter tokens
  const Token* begin_ = nullptr;  // borrowed tokens, when `owned_` is empty
  const Token* end_ = nullptr;
  TokenStream owned_;
  std::string text_;  // Ident: the name; Str: the value; Int: the digits
  std::vector<QArg> items_;  // List: the elements; Group: the parts
  QHole* hole_ = nullptr;    // Hole: where its place is recorded
};

// The place of a `QArg::hole` in the stream it was written into: `at` tokens before it. The
// groups written around it pair up as if it were empty.
struct QHole {
  bool written = false;
  size_t at = 0;

  // Widens the groups of `out` that stand around the place by `n` tokens, the tokens that go
  // there. Nothing when the hole was not written.
  void widen(TokenStream& out, size_t n) const;
};

// A list argument from a vector of anything a QArg is made from: streams, tokens, identifier
// texts or QArgs; a vector of vectors makes a list of lists, for nested repetitions. The lvalue
// form borrows the elements.
template <typename T>
QArg rep(const std::vector<T>& items);
template <typename T>
QArg rep(std::vector<T>&& items);

namespace quote_detail {
template <typename T>
QArg borrowed(const T& x) { return QArg(x); }
template <typename T>
QArg borrowed(const std::vector<T>& x) { return rep(x); }
template <typename T>
QArg moved(T&& x) { return QArg(std::move(x)); }  // called with rvalues only
template <typename T>
QArg moved(std::vector<T>&& x) { return rep(std::move(x)); }
}  // namespace quote_detail

template <typename T>
QArg rep(const std::vector<T>& items) {
  std::vector<QArg> out;
  out.reserve(items.size());
  for (const T& x : items) out.push_back(quote_detail::borrowed(x));
  return QArg::list(std::move(out));
}
template <typename T>
QArg rep(std::vector<T>&& items) {
  std::vector<QArg> out;
  out.reserve(items.size());
  for (T& x : items) out.push_back(quote_detail::moved(std::move(x)));
  return QArg::list(std::move(out));
}

// One named argument of a template: `{"name", value}`.
struct QBinding {
  std::string_view name;
  QArg value;
};

using QArgs = std::initializer_list<QBinding>;

// The template's tokens with the arguments interpolated.
TokenStream quote(Span span, std::string_view tmpl, QArgs args = {});
inline TokenStream quote(std::string_view tmpl, QArgs args = {}) {
  return quote(Span::call_site(), tmpl, args);
}
// The same, appended to `out`.
void quote_into(TokenStream& out, Span span, std::string_view tmpl, QArgs args = {});

// `quote` without the assertions: each misuse is described in `problems` (in template order)
// and handled as in release builds. For tests of the release behaviour.
TokenStream quote_checked(Span span, std::string_view tmpl, QArgs args,
                          std::vector<std::string>& problems);

// Literal tokens: a string literal holding `value` (escaped as the compiler escapes a string
// literal: `\\`, `\"`, `\n`, `\r`, `\t`, `\0` by name, unprintable characters as `\u{...}`)
// and an unsuffixed decimal integer literal.
Token lit_str(std::string_view value, Span span);
Token lit_int(uint64_t value, Span span);

}  // namespace lw
