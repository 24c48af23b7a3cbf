// `Fields`: the user's own span fields of `fields(...)`.
//
//   fields(a, ?b, %c, d = 1, e = ?x, %f = y, user.id = 2, { NAME } = 3, self.x = 4,)
//
// Each `Field` is a name (`FieldName`), an optional value expression and a `FieldKind` chosen
// by the sigils `?` (debug) and `%` (display); the list keeps the comma written after each
// field. Emitting writes the fields in the framework's field syntax; the span construction
// reads the names (to leave out parameters a field replaces) and rewrites the values in
// place (a VisitorMut over `Field::value`) before emitting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/node.h"
#include "syntax/parser.h"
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
  static FieldName expression(syn::Node expr);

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
  const syn::Node* expr() const { return expr_ ? &*expr_ : nullptr; }

  // Emit: a Dotted name appends its identifiers and dots as read; an Expression name appends
  // a brace group with the call-site span around the expression's tokens.
  void to_tokens(TokenStream& out) const;

 private:
  Kind kind_ = Dotted;
  std::vector<Token> dotted_;
  std::optional<syn::Node> expr_;
};

struct Field {
  FieldName name;
  std::optional<syn::Node> value;  // the expression after `=`, when written
  FieldKind kind = FieldKind::Value;

  // One field, from inside the `fields(...)` group:
  //   sigil?  (`{` expr `}` | ident (`.` ident)*)  (`=` sigil? expr)?
  // The sigil after `=` overrides the one before the name. Failures: "expected ident" for a
  // name that starts with neither `{` nor an identifier or a dot not followed by one; the
  // expression grammar's error for a missing expression. Tokens left in the braces after the
  // expression are reported as "unexpected token, expected `}`" when the parse finishes.
  static Expected<Field> parse(syn::Parser& p);

  // Whether this field replaces the recorded parameter `exposed_name` (compared by text,
  // `r#` included): its name is Dotted and its first and last identifiers both spell
  // `exposed_name` (`a`, `a.a`, not `a.b`, never a braced expression name).
  bool replaces_param(std::string_view exposed_name) const;

  // Emit, in the framework's field syntax:
  //   with a value            name = sigil value         (`%a = b` gives `a = %b`)
  //   no value, no sigil      name = ::logweave::field::Empty
  //   no value, a sigil       sigil name
  // Generated tokens carry the call-site span; names and values keep theirs.
  void to_tokens(TokenStream& out) const;
};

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
  // Whether any field replaces the parameter `exposed_name` (Field::replaces_param).
  bool replaces_param(std::string_view exposed_name) const;

  // Emit: every field followed by its stored comma.
  void to_tokens(TokenStream& out) const;
  TokenStream tokens() const;
};

}  // namespace lw::attr
