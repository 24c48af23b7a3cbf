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
  // `.await` unless what follows makes `await` a method (`(`, `::<`) or a field assigned to,
  // as in 2015, where it is an identifier: `x.await()`, `x.await = 1`.
  if (t && t->is_ident("await") && !p.peek_group(Delimiter::Parenthesis, 1) &&
      !p.peek_punct("::", 1) && !peek_assign_op_at(p, 1)) {
    n->kind = NodeKind::ExprAwait;
    p.bump(*n);
    return n;
  }
  if (t && t->is_ident("use")) {
    n->kind = NodeKind::ExprUse;
    p.bump(*n);
    return n;
  }
  if (t && t->is_ident("match") && p.peek_group(Delimiter::Brace, 1)) {
    n->kind = NodeKind::ExprMatch;
    p.bump(*n);
    LW_TRY_STATUS(parse_match_arms(p, *n));
    return n;
  }
  if (t && t->is_literal() && (t->lit == LitKind::Integer || t->lit == LitKind::Float)) {
    if (has_suffix(*t)) return p.error("suffixes on a tuple index are invalid");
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
  ChainDepth chain;
  for (;;) {
    const Token* t = p.peek();
    if (!t) break;
    bool dot = t->is_punct('.') && !p.peek_punct("..");
    bool call_or_index = t->is_open(Delimiter::Parenthesis) || t->is_open(Delimiter::Bracket);
    if (!t->is_punct('?') && !dot && !call_or_index) break;
    if (!dot && !t->is_punct('?') && (r & kStmt) && is_block_like(*e)) break;
    chain.before_wrap(*e);
    if (t->is_punct('?')) {
      e = wrap(NodeKind::ExprTry, std::move(e));
      p.bump(*e);
    } else if (dot) {
      LW_TRY(NodePtr next, parse_dot(p, std::move(e)));
      e = std::move(next);
    } else if (t->is_open(Delimiter::Parenthesis)) {
      e = wrap(NodeKind::ExprCall, std::move(e));
      LW_TRY_STATUS(parse_call_args(p, *e));
    } else {
      NodePtr idx = wrap(NodeKind::ExprIndex, std::move(e));
      LW_TRY_STATUS(p.group(Delimiter::Bracket, *idx, [&](Parser& sub) -> Status {
        LW_TRY(NodePtr index, parse_expr(sub));
        idx->add(std::move(index));
        return ok_status();
      }));
      e = std::move(idx);
    }
    if (!chain.after_wrap(*e)) return p.too_deep();
  }
  prepend_attrs(*e, std::move(attrs));
  return e;
}

}  // namespace lw::syn::exprs
