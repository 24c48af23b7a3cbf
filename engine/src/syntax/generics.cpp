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

// `'a + 'b + ...` after the `:` of a lifetime parameter or predicate.
Status parse_lifetime_bounds(Parser& p, Node& into) {
  while (p.peek_lifetime()) {
    LW_TRY(NodePtr lt, parse_lifetime(p));
    into.add(std::move(lt));
    if (!p.eat_punct("+", into)) break;
  }
  return ok_status();
}

Expected<NodePtr> parse_generic_param(Parser& p) {
  NodePtr param = make_node(NodeKind::TypeParam);
  LW_TRY_STATUS(parse_outer_attrs(p, *param));
  if (p.peek_lifetime()) {
    param->kind = NodeKind::LifetimeParam;
    LW_TRY(NodePtr lt, parse_lifetime(p));
    param->add(std::move(lt));
    if (p.eat_punct(":", *param)) LW_TRY_STATUS(parse_lifetime_bounds(p, *param));
    return param;
  }
  if (p.peek_keyword("const")) {
    param->kind = NodeKind::ConstParam;
    p.bump(*param);
    LW_TRY_STATUS(p.expect_ident(*param));
    LW_TRY_STATUS(p.expect_punct(":", *param));
    LW_TRY(NodePtr ty, parse_type(p));
    param->add(std::move(ty));
    if (p.eat_punct("=", *param)) {
      if (peek_path_start(p)) {  // `= N`, a path to a const
        LW_TRY(NodePtr ty2, parse_type(p));
        param->add(std::move(ty2));
      } else {
        LW_TRY(NodePtr value, parse_const_arg(p));
        param->add(std::move(value));
      }
    }
    return param;
  }
  if (!p.peek_ident()) {
    Lookahead la = p.lookahead();
    la.lifetime();
    la.ident();
    la.keyword("const");
    return la.error();
  }
  p.bump(*param);
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump(*param);
    LW_TRY_STATUS(parse_bounds(p, *param));
  }
  if (p.peek_punct("=") && !p.peek_punct("==")) {
    p.bump(*param);
    LW_TRY(NodePtr ty, parse_type(p));
    param->add(std::move(ty));
  }
  return param;
}

// Parameters up to and including the closing `>`, appended to `into`.
Status parse_params_until_gt(Parser& p, Node& into) {
  for (;;) {
    if (p.eat_punct(">", into)) return ok_status();
    LW_TRY(NodePtr param, parse_generic_param(p));
    into.add(std::move(param));
    if (p.eat_punct(",", into)) continue;
    if (p.eat_punct(">", into)) return ok_status();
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

Expected<NodePtr> parse_where_predicate(Parser& p) {
  NodePtr pred = make_node(NodeKind::WherePredicate);
  if (p.peek_lifetime()) {
    LW_TRY(NodePtr lt, parse_lifetime(p));
    pred->add(std::move(lt));
    LW_TRY_STATUS(p.expect_punct(":", *pred));
    LW_TRY_STATUS(parse_lifetime_bounds(p, *pred));
    return pred;
  }
  if (p.peek_keyword("for")) {
    LW_TRY(NodePtr bl, parse_bound_lifetimes(p));
    pred->add(std::move(bl));
  }
  LW_TRY(NodePtr ty, parse_type(p));
  pred->add(std::move(ty));
  if (p.peek_punct("=") && !p.peek_punct("==")) {  // equality predicate `T = U`
    p.bump(*pred);
    LW_TRY(NodePtr rhs, parse_type(p));
    pred->add(std::move(rhs));
    return pred;
  }
  if (!p.peek_punct(":") || p.peek_punct("::")) return p.error("expected `:`");
  p.bump(*pred);
  LW_TRY_STATUS(parse_bounds(p, *pred));
  return pred;
}

}  // namespace

Expected<NodePtr> parse_generics(Parser& p) {
  if (!p.peek_punct("<")) return NodePtr();
  NodePtr g = make_node(NodeKind::Generics);
  p.bump(*g);
  LW_TRY_STATUS(parse_params_until_gt(p, *g));
  return g;
}

Expected<NodePtr> parse_bound_lifetimes(Parser& p) {
  NodePtr bl = make_node(NodeKind::BoundLifetimes);
  LW_TRY_STATUS(p.expect_keyword("for", *bl));
  LW_TRY_STATUS(p.expect_punct("<", *bl));
  LW_TRY_STATUS(parse_params_until_gt(p, *bl));
  return bl;
}

Expected<NodePtr> parse_where_clause(Parser& p) {
  if (!p.peek_keyword("where")) return NodePtr();
  NodePtr wc = make_node(NodeKind::WhereClause);
  p.bump(*wc);
  while (peek_where_predicate_start(p)) {
    LW_TRY(NodePtr pred, parse_where_predicate(p));
    wc->add(std::move(pred));
    if (!p.eat_punct(",", *wc)) break;
  }
  return wc;
}

}  // namespace lw::syn
