// Postfix expressions: an atom followed by any number of
//
//   ExprTry         expr `?`
//   ExprAwait       expr `.` `await`
//   ExprField       expr `.` (ident | integer)     `x.a`, `t.0`
//                   expr `.` float                 `t.0.1`: the lexer reads `0.1` as one
//                                                  float literal, kept as one leaf that stands
//                                                  for two indices (split its text at the `.`)
//   ExprMethodCall  expr `.` ident AngleArgs? `(` args `)`
//   ExprCall        expr `(` args `)`
//   ExprIndex       expr `[` expr `]`
//
// In a statement, a block-like expression takes `.` and `?` but not a call or an index:
// `{ f }(1)` is a block followed by a parenthesised expression.
#include "syntax/expr_readers.h"

namespace lw::syn::exprs {

namespace {

// `0.1` as the lexer gives `t.0.1`: digits, one dot, digits.
bool is_two_indices(const std::string& text) {
  size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// `(a, b, c,)` appended to `into`.
Status parse_call_args(Parser& p, Node& into) {
  return p.group(Delimiter::Parenthesis, into, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY(NodePtr arg, parse_expr(sub));
      into.add(std::move(arg));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(",", into));
    }
    return ok_status();
  });
}

// After `e`, at a `.` that is not part of `..`.
Expected<NodePtr> parse_dot(Parser& p, NodePtr e) {
  NodePtr n = wrap(NodeKind::ExprField, std::move(e));
  p.bump(*n);  // .
  const Token* t = p.peek();
  if (t && t->is_ident("await") && !p.peek_group(Delimiter::Parenthesis, 1) &&
      !p.peek_punct("::", 1)) {
    n->kind = NodeKind::ExprAwait;
    p.bump(*n);
    return n;
  }
  if (t && t->is_literal() &&
      (t->lit == LitKind::Integer || (t->lit == LitKind::Float && is_two_indices(t->text)))) {
    p.bump(*n);
    return n;
  }
  if (!p.peek_ident()) {
    if (p.peek_any_ident()) {
      LW_TRY_STATUS(p.expect_ident(*n));  // "expected identifier, found keyword `...`"
    }
    Lookahead la = p.lookahead();
    la.ident();
    la.lit_int();
    return la.error();
  }
  p.bump(*n);
  if (p.peek_punct("::")) {
    LW_TRY(NodePtr args, parse_angle_args(p));
    n->add(std::move(args));
    if (!p.peek_group(Delimiter::Parenthesis)) return p.error("expected parentheses");
  }
  if (p.peek_group(Delimiter::Parenthesis)) {
    n->kind = NodeKind::ExprMethodCall;
    LW_TRY_STATUS(parse_call_args(p, *n));
  }
  return n;
}

}  // namespace

Expected<NodePtr> parse_postfix(Parser& p, unsigned r, NodePtr e, Node attrs) {
  ChainDepth chain(p);
  for (;;) {
    const Token* t = p.peek();
    if (!t) break;
    if (t->is_punct('?')) {
      if (!chain.add()) return p.too_deep();
      e = wrap(NodeKind::ExprTry, std::move(e));
      p.bump(*e);
      continue;
    }
    if (t->is_punct('.') && !p.peek_punct("..")) {
      if (!chain.add()) return p.too_deep();
      LW_TRY(NodePtr next, parse_dot(p, std::move(e)));
      e = std::move(next);
      continue;
    }
    if ((r & kStmt) && is_block_like(*e)) break;
    if (t->is_open(Delimiter::Parenthesis)) {
      if (!chain.add()) return p.too_deep();
      e = wrap(NodeKind::ExprCall, std::move(e));
      LW_TRY_STATUS(parse_call_args(p, *e));
      continue;
    }
    if (t->is_open(Delimiter::Bracket)) {
      if (!chain.add()) return p.too_deep();
      NodePtr idx = wrap(NodeKind::ExprIndex, std::move(e));
      LW_TRY_STATUS(p.group(Delimiter::Bracket, *idx, [&](Parser& sub) -> Status {
        LW_TRY(NodePtr index, parse_expr(sub));
        idx->add(std::move(index));
        return ok_status();
      }));
      e = std::move(idx);
      continue;
    }
    break;
  }
  prepend_attrs(*e, std::move(attrs));
  return e;
}

}  // namespace lw::syn::exprs
