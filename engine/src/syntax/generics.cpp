// Generic parameters, where clauses and higher-ranked binders.
//
//   Generics       = `<` (GenericParam `,`)* GenericParam? `>`
//   LifetimeParam  = attrs Lifetime (`:` lifetimes `+`...)?
//   TypeParam      = attrs ident (`:` bounds)? (`=` type)?
//   ConstParam     = attrs `const` ident `:` type (`=` const)?
//   WhereClause    = `where` (WherePredicate `,`)* WherePredicate?
//   WherePredicate = Lifetime `:` lifetimes | BoundLifetimes? type `:` bounds
#include "syntax/grammar.h"

namespace lw::syn {

namespace {

// `'a + 'b + ...` after the `:` of a lifetime parameter or predicate, as children of the node
// being read.
Status parse_lifetime_bounds(Parser& p) {
  while (p.peek_lifetime()) {
    LW_TRY_STATUS(parse_lifetime(p));
    if (!p.eat_punct("+")) break;
  }
  return ok_status();
}

Expected<NodeId> parse_generic_param(Parser& p) {
  Marker param = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  if (p.peek_lifetime()) {
    LW_TRY_STATUS(parse_lifetime(p));
    if (p.eat_punct(":")) LW_TRY_STATUS(parse_lifetime_bounds(p));
    return p.finish(param, NodeKind::LifetimeParam);
  }
  if (p.peek_keyword("const")) {
    p.bump();
    LW_TRY_STATUS(p.expect_ident());
    LW_TRY_STATUS(p.expect_punct(":"));
    LW_TRY_STATUS(parse_type(p));
    if (p.eat_punct("=")) {
      if (peek_path_start(p)) {  // `= N`, a path to a const
        LW_TRY_STATUS(parse_type(p));
      } else {
        LW_TRY_STATUS(parse_const_arg(p));
      }
    }
    return p.finish(param, NodeKind::ConstParam);
  }
  if (!p.peek_ident()) {
    Lookahead la = p.lookahead();
    la.lifetime();
    la.ident();
    la.keyword("const");
    return la.error();
  }
  p.bump();
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump();
    LW_TRY_STATUS(parse_bounds(p));
  }
  if (p.peek_punct("=") && !p.peek_punct("==")) {
    p.bump();
    LW_TRY_STATUS(parse_type(p));
  }
  return p.finish(param, NodeKind::TypeParam);
}

// Parameters up to and including the closing `>`, as children of the node being read.
Status parse_params_until_gt(Parser& p) {
  for (;;) {
    if (p.eat_punct(">")) return ok_status();
    LW_TRY_STATUS(parse_generic_param(p));
    if (p.eat_punct(",")) continue;
    if (p.eat_punct(">")) return ok_status();
    Lookahead la = p.lookahead();
    la.punct(",");
    la.punct(">");
    return la.error();
  }
}

bool peek_where_predicate_start(const Parser& p) {
  if (p.peek_lifetime() || p.peek_keyword("for")) return true;
  return peek_type_start(p);
}

Expected<NodeId> parse_where_predicate(Parser& p) {
  Marker pred = p.start();
  if (p.peek_lifetime()) {
    LW_TRY_STATUS(parse_lifetime(p));
    LW_TRY_STATUS(p.expect_punct(":"));
    LW_TRY_STATUS(parse_lifetime_bounds(p));
    return p.finish(pred, NodeKind::WherePredicate);
  }
  if (p.peek_keyword("for")) LW_TRY_STATUS(parse_bound_lifetimes(p));
  LW_TRY_STATUS(parse_type(p));
  if (p.peek_punct("=") && !p.peek_punct("==")) {  // equality predicate `T = U`
    p.bump();
    LW_TRY_STATUS(parse_type(p));
    return p.finish(pred, NodeKind::WherePredicate);
  }
  if (!p.peek_punct(":") || p.peek_punct("::")) return p.error("expected `:`");
  p.bump();
  LW_TRY_STATUS(parse_bounds(p));
  return p.finish(pred, NodeKind::WherePredicate);
}

}  // namespace

Expected<NodeId> parse_generics(Parser& p) {
  if (!p.peek_punct("<")) return kNoNode;
  Marker g = p.start();
  p.bump();
  LW_TRY_STATUS(parse_params_until_gt(p));
  return p.finish(g, NodeKind::Generics);
}

Expected<NodeId> parse_bound_lifetimes(Parser& p) {
  Marker bl = p.start();
  LW_TRY_STATUS(p.expect_keyword("for"));
  LW_TRY_STATUS(p.expect_punct("<"));
  LW_TRY_STATUS(parse_params_until_gt(p));
  return p.finish(bl, NodeKind::BoundLifetimes);
}

Expected<NodeId> parse_where_clause(Parser& p) {
  if (!p.peek_keyword("where")) return kNoNode;
  Marker wc = p.start();
  p.bump();
  while (peek_where_predicate_start(p)) {
    LW_TRY_STATUS(parse_where_predicate(p));
    if (!p.eat_punct(",")) break;
  }
  return p.finish(wc, NodeKind::WhereClause);
}

}  // namespace lw::syn
