/*
 * Turns the `fields(...)` group into a list of fields and writes that list back out as tokens.
 * Fields::parse opens the parentheses and hands the cursor to Field::parse once per entry, which
 * reads sigil, name and value in that order. On the way out Field::to_tokens borrows the value, or
 * the place a bare name stands for, and wraps the borrow in the call the sigil selects. The span
 * saved while parsing lets a value rewritten in between still be reported where it was written.
 */
#include "attr/fields.h"

#include "attr/sink.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "tokens/quote.h"

namespace lw::attr {

void to_tokens(FieldKind kind, TokenStream& out) {
  switch (kind) {
    case FieldKind::Debug: out.push(Token::punct('?', Spacing::Alone, Span::call_site())); break;
    case FieldKind::Display: out.push(Token::punct('%', Spacing::Alone, Span::call_site())); break;
    case FieldKind::Value: break;
  }
}

// --- FieldName -------------------------------------------------------------------------------

FieldName FieldName::dotted(std::vector<Token> tokens) {
  FieldName n;
  n.kind_ = Dotted;
  n.dotted_ = std::move(tokens);
  return n;
}

FieldName FieldName::expression(syn::Tree expr) {
  FieldName n;
  n.kind_ = Expression;
  n.expr_ = std::move(expr);
  return n;
}

const Token* FieldName::first_ident() const {
  if (kind_ != Dotted || dotted_.empty()) return nullptr;
  return &dotted_.front();
}

const Token* FieldName::last_ident() const {
  if (kind_ != Dotted || dotted_.empty()) return nullptr;
  return &dotted_.back();
}

std::string FieldName::text() const {
  std::string s;
  if (kind_ != Dotted) return s;
  for (const Token& t : dotted_) {
    if (t.is_ident()) {
      s += t.ident_text();
    } else {
      s += t.ch;
    }
  }
  return s;
}

void FieldName::to_tokens(TokenStream& out) const {
  if (kind_ == Dotted) {
    for (const Token& t : dotted_) out.push(t);
    return;
  }
  if (!expr_) return;
  quote_into(out, Span::call_site(), "{ #expr }", {{"expr", expr_->root().tokens_explicit()}});
}

// --- Field -----------------------------------------------------------------------------------

namespace {

// Reads `%` or `?` if next; returns whether one was read.
bool eat_sigil(syn::Parser& p, FieldKind& kind) {
  if (p.peek_punct("%")) {
    kind = FieldKind::Display;
  } else if (p.peek_punct("?")) {
    kind = FieldKind::Debug;
  } else {
    // `kind` stays untouched when neither sigil is next; Field::parse relies on this to keep the
    // sigil read before the name.
    return false;
  }
  take_tree(p);
  return true;
}

Status read_any_ident(syn::Parser& p, std::vector<Token>& into) {
  const Token* t = p.peek();
  // `t` is copied only after this check has passed, so a cursor with no token left returns the
  // error instead of dereferencing null.
  LW_TRY_STATUS(p.expect_any_ident());
  into.push_back(*t);
  return ok_status();
}

Expected<FieldName> parse_field_name(syn::Parser& p) {
  if (p.peek_group(Delimiter::Brace)) {
    std::optional<syn::Tree> expr;
    LW_TRY_STATUS(p.group(Delimiter::Brace, [&](syn::Parser& sub) -> Status {
      LW_TRY(expr, syn::as_tree(sub, syn::parse_expr(sub)));
      return ok_status();
    }));
    return FieldName::expression(std::move(*expr));
  }
  std::vector<Token> tokens;
  LW_TRY_STATUS(read_any_ident(p, tokens));
  // Each dot must be followed by another identifier: `user.id` yields three tokens, while `user.`
  // fails. The list therefore starts and ends with an identifier, as first_ident and last_ident
  // assume.
  while (p.peek_punct(".")) {
    tokens.push_back(take_tree(p));
    LW_TRY_STATUS(read_any_ident(p, tokens));
  }
  return FieldName::dotted(std::move(tokens));
}

}  // namespace

Expected<Field> Field::parse(syn::Parser& p) {
  Field f;
  eat_sigil(p, f.kind);
  LW_TRY(f.name, parse_field_name(p));
  if (p.peek_punct("=")) {
    take_tree(p);
    // For `?a = b` the first call set Debug and this one finds nothing, so Debug stays; for `?a =
    // %b` it overwrites Debug with Display.
    eat_sigil(p, f.kind);
    LW_TRY(syn::Tree value, syn::as_tree(p, syn::parse_expr(p)));
    // The span is taken before `value` is moved into the field, and stays unset if the expression
    // has no tokens.
    const Token* first = value.root().first_token();
    const Token* last = value.root().last_token();
    if (first && last) f.value_span = Span::join(first->span, last->span);
    f.value = std::move(value);
  }
  return f;
}

namespace {

// Whether `&E` borrows all of E: E binds at least as tightly as a unary `&`.
bool binds_tighter_than_ref(syn::NodeKind k) {
  using K = syn::NodeKind;
  // A kind missing from this list merely gets parentheses, whereas one listed wrongly changes the
  // meaning: `&a + b` would borrow only `a`, while `&(a + b)` borrows the sum.
  switch (k) {
    case K::ExprLit: case K::ExprPath: case K::ExprArray: case K::ExprRepeat: case K::ExprTuple:
    case K::ExprParen: case K::ExprBlock: case K::ExprUnsafe: case K::ExprConst:
    case K::ExprCall: case K::ExprMethodCall: case K::ExprField: case K::ExprIndex: case K::ExprTry:
    case K::ExprAwait: case K::ExprStruct: case K::ExprMacro: case K::ExprUnary: case K::ExprRef:
      return true;
    default:
      return false;
  }
}

// `::logweave::field::Value::to_field_value(&E)`, `::logweave::field::debug(&E)` or
// `::logweave::field::display(&E)`: the value recorded, in the expansion's own tokens.
TokenStream recorded_value(FieldKind kind, const TokenStream& borrow) {
  // The position of the borrow: its `&` and its last token (a closing parenthesis when E is
  // parenthesised) have E's first and last spans as written.
  const char* tmpl = kind == FieldKind::Debug     ? "::logweave::field::debug(#borrow)"
                     : kind == FieldKind::Display ? "::logweave::field::display(#borrow)"
                                                  : "::logweave::field::Value::to_field_value(#borrow)";
  const Span at = borrow.empty()
                      ? Span::call_site()
                      : Span::located_at(Span::join(borrow.tokens().front().span,
                                                    borrow.tokens().back().span));
  return quote(at, tmpl, {{"borrow", borrow}});
}

}  // namespace

Span located_at(const TokenStream& tokens) {
  if (tokens.empty()) return Span::call_site();
  const auto& t = tokens.tokens();
  return Span::located_at(Span::join(t.front().span, t.back().span));
}

TokenStream borrow_of(syn::SyntaxView expr, std::optional<Span> written) {
  TokenStream e = expr.tokens_explicit();
  TokenStream out;
  if (e.empty()) return out;
  Span first = e.tokens().front().span, last = e.tokens().back().span;
  bool moved = false;  // a rewrite gave E's first or last token another span
  if (written && !written->is_call_site()) {
    // The comparison must come before the two assignments below, which replace the spans it looks
    // at.
    moved = first != Span::input(written->first) || last != Span::input(written->last);
    first = Span::input(written->first);
    last = Span::input(written->last);
  }
  out.push(Token::punct('&', Spacing::Alone, first));
  // `a.b` normally becomes `&a.b`. If a rewrite moved one of its end tokens it becomes `&(a.b)`
  // even so, because the parentheses carry the written spans that the expression's own tokens have
  // lost.
  if (binds_tighter_than_ref(expr.kind()) && !moved) {
    out.append(std::move(e));
  } else {
    out.append_group(Delimiter::Parenthesis, first, last, e);
  }
  return out;
}

TokenStream borrow_of_place(const std::vector<Token>& dotted) {
  TokenStream out;
  if (dotted.empty()) return out;
  out.push(Token::punct('&', Spacing::Alone, dotted.front().span));
  for (const Token& t : dotted) out.push(t);
  return out;
}

// The value is tested first, so the later branches apply only when nothing follows the name. There
// `?user.id` becomes `user.id = ::logweave::field::debug(&user.id)`, the same tokens serving as
// name and as place.
void Field::to_tokens(TokenStream& out) const {
  TokenStream n;
  name.to_tokens(n);
  if (value) {
    quote_into(out, Span::call_site(), "#name = #value",
               {{"name", n},
                {"value", recorded_value(kind, borrow_of(value->root(), value_span))}});
  } else if (kind == FieldKind::Value) {
    quote_into(out, Span::call_site(), "#name = ::logweave::field::Empty", {{"name", n}});
  } else if (name.is_dotted()) {
    // `?a.b` records the place `a.b`.
    quote_into(out, Span::call_site(), "#name = #value",
               {{"name", n}, {"value", recorded_value(kind, borrow_of_place(name.dotted_tokens()))}});
  } else {
    TokenStream sigil;
    attr::to_tokens(kind, sigil);
    quote_into(out, Span::call_site(), "#sigil #name", {{"sigil", sigil}, {"name", n}});
  }
}

// --- Fields ----------------------------------------------------------------------------------

Expected<Fields> Fields::parse(syn::Parser& p) {
  (void)p.eat_keyword("fields");  // optional: the caller has peeked it
  Fields fields;
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](syn::Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY(Field f, Field::parse(sub));
      // The item is stored before its comma is read, so `back()` below is the field just parsed.
      // With `a, b` the second item leaves through the break without a comma; with `a,` the loop
      // condition ends the list.
      fields.items.push_back(Item{std::move(f), std::nullopt});
      if (sub.eof()) break;
      const Token* comma = sub.peek();
      LW_TRY_STATUS(sub.expect_punct(","));
      fields.items.back().comma = *comma;
    }
    return ok_status();
  }));
  return fields;
}

// No separator is invented here: an item without a comma would run into the one after it, so code
// that inserts or reorders items must keep a comma on all but the last.
void Fields::to_tokens(TokenStream& out) const {
  for (const Item& item : items) {
    item.field.to_tokens(out);
    if (item.comma) out.push(*item.comma);
  }
}

TokenStream Fields::tokens() const {
  TokenStream out;
  to_tokens(out);
  return out;
}

}  // namespace lw::attr
