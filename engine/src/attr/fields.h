// `Fields`: the user's own span fields of `fields(...)`.
//
//   fields(a, ?b, %c, d = 1, e = ?x, %f = y, user.id = 2, { NAME } = 3, self.x = 4,)
//
// Each `Field` is a name (`FieldName`), an optional value expression and a `FieldKind` chosen
// by the sigils `?` (debug) and `%` (display); the list keeps the comma written after each
// field. Emitting writes the fields in the framework's field syntax; the span construction
// reads the names (to leave out parameters a field replaces) and rewrites the values in
// their stead (a rewrite of `Field::value`, parsed again) before emitting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "syntax/parser.h"
#include "syntax/views.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::attr {

enum class FieldKind : uint8_t {
  Debug,    // `?`
  Display,  // `%`
  Value,    // no sigil
};

// Emit: `?`, `%` or nothing, with the call-site span.
void to_tokens(FieldKind kind, TokenStream& out);

class FieldName {
 public:
  enum Kind : uint8_t {
    Dotted,      // `a`, `user.id`: identifiers (keywords and raw ones included) joined by `.`
    Expression,  // `{ expr }`: a name computed by an expression; only the expression is kept
  };

  // `tokens`: identifiers and dots, alternating, starting and ending with an identifier.
  static FieldName dotted(std::vector<Token> tokens);
  static FieldName expression(syn::Tree expr);

  Kind kind() const { return kind_; }
  bool is_dotted() const { return kind_ == Dotted; }

  // --- name access (Dotted only; null or empty for an Expression name) ----------------------
  // The identifiers and dots as read, with their spans.
  const std::vector<Token>& dotted_tokens() const { return dotted_; }
  const Token* first_ident() const;
  const Token* last_ident() const;
  // The dotted name as text, `r#` kept: "user.id", "r#type".
  std::string text() const;

  // The expression of an Expression name, else null.
  syn::SyntaxView expr() const { return expr_ ? expr_->root() : syn::SyntaxView(); }

  // Emit: a Dotted name appends its identifiers and dots as read; an Expression name appends
  // a brace group with the call-site span around the expression's tokens.
  void to_tokens(TokenStream& out) const;

 private:
  Kind kind_ = Dotted;
  std::vector<Token> dotted_;
  std::optional<syn::Tree> expr_;
};

struct Field {
  FieldName name;
  std::optional<syn::Tree> value;  // the expression after `=`, when written
  // The value's first and last spans as written, before a rewrite of its identifiers (which may
  // give them the spans of the parameters they name): errors about the value point there.
  std::optional<Span> value_span;
  FieldKind kind = FieldKind::Value;

  // One field, from inside the `fields(...)` group:
  //   sigil?  (`{` expr `}` | ident (`.` ident)*)  (`=` sigil? expr)?
  // The sigil after `=` overrides the one before the name. Failures: "expected ident" for a
  // name that starts with neither `{` nor an identifier or a dot not followed by one; the
  // expression grammar's error for a missing expression. Tokens left in the braces after the
  // expression are reported as "unexpected token, expected `}`" when the parse finishes.
  static Expected<Field> parse(syn::Parser& p);

  // Emit, in the framework's field syntax, with the value recorded by the expansion itself (so
  // that a value of the wrong type is reported at the value, see fields.cpp):
  //   with a value            name = ::logweave::field::Value::to_field_value(&value)
  //                           name = ::logweave::field::debug(&value)      (sigil `?`)
  //                           name = ::logweave::field::display(&value)    (sigil `%`)
  //                           (`%a = b` gives `a = ::logweave::field::display(&b)`)
  //   no value, no sigil      name = ::logweave::field::Empty
  //   no value, a sigil       name = ::logweave::field::debug(&name) (or `display`) for a
  //                           dotted name; sigil name for a braced one (which the framework
  //                           rejects: a computed name needs a value)
  // The generated tokens around a value are located at it; the others carry the call-site
  // span; names and values keep theirs.
  void to_tokens(TokenStream& out) const;
};

// For the expressions the expansion hands to the framework (field values, the parent): the
// expansion borrows and converts them itself, in tokens located at the expression, so that the
// compiler reports a value of the wrong type at the expression (inside the framework's macros
// it would point at the attribute).
//
// `&E`, parenthesised where E binds less tightly than `&` (`&(a + b)`). The `&` and the
// parentheses have E's first and last spans (`written`, when given: E's spans as the user wrote
// it), so that the borrow is one expression of the input's and an error about it points at E.
TokenStream borrow_of(syn::SyntaxView expr, std::optional<Span> written = std::nullopt);
// `&a.b`, the `&` with the first name's span.
TokenStream borrow_of_place(const std::vector<Token>& dotted);
// The position of `tokens` (first to last) with the call site's resolution; the call site for
// no tokens.
Span located_at(const TokenStream& tokens);

struct Fields {
  struct Item {
    Field field;
    std::optional<Token> comma;  // the `,` written after the field, if any
  };
  std::vector<Item> items;

  // Reads `fields(...)` from a cursor standing on the keyword `fields` (the keyword itself is
  // optional here: the caller has tested it): a parenthesis group ("expected parentheses")
  // holding fields separated by `,` ("expected `,`"), a trailing `,` allowed, possibly none.
  // Consumes the keyword and the group, nothing after them.
  static Expected<Fields> parse(syn::Parser& p);

  bool empty() const { return items.empty(); }
  size_t size() const { return items.size(); }

  // Emit: every field followed by its stored comma.
  void to_tokens(TokenStream& out) const;
  TokenStream tokens() const;
};

}  // namespace lw::attr
