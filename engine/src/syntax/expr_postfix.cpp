// Postfix expressions: an atom followed by any number of
//
//   ExprTry         expr `?`
//   ExprAwait       expr `.` `await`                (not before `(`, `::` or an assignment,
//                                                  where `await` is a 2015 method or field)
//   ExprUse         expr `.` `use`
//   ExprMatch       expr `.` `match` `{` arms `}`  (the postfix match)
//   ExprField       expr `.` (ident | integer)     `x.a`, `t.0`
//                   expr `.` float                 `t.0.1`: the lexer reads `0.1` as one
//                                                  float literal, kept as one leaf that stands
//                                                  for two indices (split its text at the `.`)
//                   A number without a type suffix, as the compiler's parser has it.
//   ExprMethodCall  expr `.` ident AngleArgs? `(` args `)`
//   ExprCall        expr `(` args `)`
//   ExprIndex       expr `[` expr `]`
//
// In a statement, a block-like expression takes `.` and `?` but not a call or an index:
// `{ f }(1)` is a block followed by a parenthesised expression.
#include "syntax/expr_readers.h"

namespace lw::syn::exprs {

namespace {

// Whether a number literal has a type suffix (`1u8`, `0x1i32`, `1.5f32`), which a tuple
// index may not have.
bool has_suffix(const Token& t) {
  const std::string_view s = t.text;
  size_t i = 0;
  bool hex = s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  bool radix = s.size() > 1 && s[0] == '0' && (hex || s[1] == 'o' || s[1] == 'b');
  if (radix) i = 2;
  auto digit = [&](char c) {
    return (c >= '0' && c <= '9') || c == '_' ||
           (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  };
  while (i < s.size() && digit(s[i])) ++i;
  if (t.lit == LitKind::Float) {
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && digit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < s.size() && digit(s[i])) ++i;
    }
  }
  return i < s.size();
}

// An assignment operator at token `n`: `=` (not `==`, `=>`) or a compound one (`+=`, `<<=`).
bool peek_assign_op_at(const Parser& p, size_t n) {
  if (p.peek_punct("=", n)) return !p.peek_punct("==", n) && !p.peek_punct("=>", n);
  for (std::string_view op : {"+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>="}) {
    if (p.peek_punct(op, n)) return true;
  }
  return false;
}

// `(a, b, c,)`: the arguments are children of the node being read.
Status parse_call_args(Parser& p) {
  return p.group(Delimiter::Parenthesis, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_expr(sub));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  });
}

// After `e`, at a `.` that is not part of `..`: the node that wraps `e`.
Expected<NodeId> parse_dot(Parser& p, NodeId e) {
  Marker m = p.start_at(e);
  p.bump();  // .
  const Token* t = p.peek();
  // `.await` unless what follows makes `await` a method (`(`, `::<`) or a field assigned to,
  // as in 2015, where it is an identifier: `x.await()`, `x.await = 1`.
  if (t && t->is_ident("await") && !p.peek_group(Delimiter::Parenthesis, 1) &&
      !p.peek_punct("::", 1) && !peek_assign_op_at(p, 1)) {
    p.bump();
    return p.finish(m, NodeKind::ExprAwait);
  }
  if (t && t->is_ident("use")) {
    p.bump();
    return p.finish(m, NodeKind::ExprUse);
  }
  if (t && t->is_ident("match") && p.peek_group(Delimiter::Brace, 1)) {
    p.bump();
    LW_TRY_STATUS(parse_match_arms(p));
    return p.finish(m, NodeKind::ExprMatch);
  }
  if (t && t->is_literal() && (t->lit == LitKind::Integer || t->lit == LitKind::Float)) {
    if (has_suffix(*t)) return p.error("suffixes on a tuple index are invalid");
    p.bump();
    return p.finish(m, NodeKind::ExprField);
  }
  if (!p.peek_ident()) {
    if (p.peek_any_ident()) {
      LW_TRY_STATUS(p.expect_ident());  // "expected identifier, found keyword `...`"
    }
    Lookahead la = p.lookahead();
    la.ident();
    la.lit_int();
    return la.error();
  }
  p.bump();
  if (p.peek_punct("::")) {
    LW_TRY_STATUS(parse_angle_args(p));
    if (!p.peek_group(Delimiter::Parenthesis)) return p.error("expected parentheses");
  }
  if (p.peek_group(Delimiter::Parenthesis)) {
    LW_TRY_STATUS(parse_call_args(p));
    return p.finish(m, NodeKind::ExprMethodCall);
  }
  return p.finish(m, NodeKind::ExprField);
}

}  // namespace

Expected<NodeId> parse_postfix(Parser& p, unsigned r, NodeId e, Marker attrs) {
  // Each operator wraps the expression so far: a loop of finished nodes, no recursion.
  for (;;) {
    const Token* t = p.peek();
    if (!t) break;
    bool dot = t->is_punct('.') && !p.peek_punct("..");
    bool call_or_index = t->is_open(Delimiter::Parenthesis) || t->is_open(Delimiter::Bracket);
    if (!t->is_punct('?') && !dot && !call_or_index) break;
    if (!dot && !t->is_punct('?') && (r & kStmt) && is_block_like(p.node(e))) break;
    if (t->is_punct('?')) {
      Marker m = p.start_at(e);
      p.bump();
      e = p.finish(m, NodeKind::ExprTry);
    } else if (dot) {
      LW_TRY(NodeId next, parse_dot(p, e));
      e = next;
    } else if (t->is_open(Delimiter::Parenthesis)) {
      Marker m = p.start_at(e);
      LW_TRY_STATUS(parse_call_args(p));
      e = p.finish(m, NodeKind::ExprCall);
    } else {
      Marker m = p.start_at(e);
      LW_TRY_STATUS(p.group(Delimiter::Bracket, [&](Parser& sub) -> Status {
        LW_TRY_STATUS(parse_expr(sub));
        return ok_status();
      }));
      e = p.finish(m, NodeKind::ExprIndex);
    }
  }
  p.extend_back(e, attrs);
  return e;
}

}  // namespace lw::syn::exprs
