// Closures.
//
//   ExprClosure   attrs? BoundLifetimes? `const`? `static`? (`async` `gen`? | `gen`)?
//                 (`move` | `use`)? (`||` | `|` ClosureParam, ... `|`)
//                 (ReturnType ExprBlock | expr)
//   ClosureParam  attrs pattern (`:` type)?          (a pattern without top-level `|`)
//
// The body takes everything an expression can (`|x| x + 1` is one closure), so a closure is
// as loose as an operand gets; with a return type the body is a block.
#include "syntax/expr_readers.h"

namespace lw::syn::exprs {

namespace {

Expected<NodePtr> parse_closure_param(Parser& p) {
  NodePtr param = make_node(NodeKind::ClosureParam);
  LW_TRY_STATUS(parse_outer_attrs(p, *param));
  LW_TRY(NodePtr pat, parse_pat_no_top_alt(p));
  param->add(std::move(pat));
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump(*param);
    LW_TRY(NodePtr ty, parse_type(p));
    param->add(std::move(ty));
  }
  return param;
}

}  // namespace

Expected<NodePtr> parse_closure(Parser& p, unsigned r) {
  NodePtr n = make_node(NodeKind::ExprClosure);
  if (p.peek_keyword("for")) {
    LW_TRY(NodePtr binder, parse_bound_lifetimes(p));
    n->add(std::move(binder));
  }
  p.eat_keyword("const", *n);
  p.eat_keyword("static", *n);
  if (p.eat_keyword("async", *n)) {
    p.eat_keyword("gen", *n);
  } else if (p.peek_keyword("gen") && (p.peek_punct("|", 1) || p.peek_keyword("move", 1))) {
    p.bump(*n);
  }
  if (!p.eat_keyword("move", *n)) p.eat_keyword("use", *n);

  if (p.peek_punct("||")) {
    p.bump(*n);
    p.bump(*n);
  } else {
    LW_TRY_STATUS(p.expect_punct("|", *n));
    while (!p.peek_punct("|")) {
      LW_TRY(NodePtr param, parse_closure_param(p));
      n->add(std::move(param));
      if (p.eat_punct(",", *n)) continue;
      if (p.peek_punct("|")) break;
      Lookahead la = p.lookahead();
      la.punct(",");
      la.punct("|");
      return la.error();
    }
    p.bump(*n);  // |
  }

  LW_TRY(NodePtr ret, parse_return_type(p, true));
  if (ret) {
    n->add(std::move(ret));
    LW_TRY(NodePtr body, parse_block_expr(p));
    n->add(std::move(body));
    return n;
  }
  Node attrs(NodeKind::Attribute);
  LW_TRY_STATUS(parse_outer_attrs(p, attrs));
  LW_TRY(NodePtr body, parse_assoc(p, r & ~(kStmt | kAllowLet), kAnyPrec, std::move(attrs)));
  n->add(std::move(body));
  return n;
}

}  // namespace lw::syn::exprs
