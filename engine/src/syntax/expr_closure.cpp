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

Expected<NodeId> parse_closure_param(Parser& p) {
  Marker m = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  LW_TRY_STATUS(parse_pat_no_top_alt(p));
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump();
    LW_TRY_STATUS(parse_type(p));
  }
  return p.finish(m, NodeKind::ClosureParam);
}

}  // namespace

Expected<NodeId> parse_closure(Parser& p, unsigned r) {
  Marker m = p.start();
  if (p.peek_keyword("for")) {
    LW_TRY_STATUS(parse_bound_lifetimes(p));
  }
  p.eat_keyword("const");
  p.eat_keyword("static");
  if (p.eat_keyword("async")) {
    p.eat_keyword("gen");
  } else if (p.peek_keyword("gen") && (p.peek_punct("|", 1) || p.peek_keyword("move", 1))) {
    p.bump();
  }
  if (!p.eat_keyword("move")) p.eat_keyword("use");

  if (p.peek_punct("||")) {
    p.bump();
    p.bump();
  } else {
    LW_TRY_STATUS(p.expect_punct("|"));
    while (!p.peek_punct("|")) {
      LW_TRY_STATUS(parse_closure_param(p));
      if (p.eat_punct(",")) continue;
      if (p.peek_punct("|")) break;
      Lookahead la = p.lookahead();
      la.punct(",");
      la.punct("|");
      return la.error();
    }
    p.bump();  // |
  }

  LW_TRY(NodeId ret, parse_return_type(p, true));
  if (ret != kNoNode) {
    LW_TRY_STATUS(parse_block_expr(p));
    return p.finish(m, NodeKind::ExprClosure);
  }
  Marker attrs = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  LW_TRY_STATUS(parse_assoc(p, r & ~(kStmt | kAllowLet), kAnyPrec, attrs));
  return p.finish(m, NodeKind::ExprClosure);
}

}  // namespace lw::syn::exprs
