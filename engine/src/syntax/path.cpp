// Paths, generic arguments, qualified paths, lifetimes and macro invocations.
//
//   Path        = `::`? PathSegment (`::` PathSegment)*
//   PathSegment = ident AngleArgs? | ident ParenArgs          (arguments by path style)
//   AngleArgs   = `::`? `<` (GenericArg `,`)* GenericArg? `>`
//   GenericArg  = Lifetime | type | const | AssocItemArg
//   ParenArgs   = `(` (type `,`)* type? `)` ReturnType?      | `(` `..` `)` (return-type notation)
//   qualified   = QSelf Path, QSelf = `<` type (`as` path)? `>` and Path starting with `::`
//   A path passed through a macro (`$p:path`) is an invisible group: the Path node holds its
//   delimiters around the segments.
#include "syntax/grammar.h"

namespace lw::syn {

namespace {

bool is_path_keyword(const Token& t) {
  return t.text == "self" || t.text == "super" || t.text == "crate" || t.text == "Self";
}

// `=` that is not `==` or `=>`: the start of an associated item binding.
bool peek_binding_eq(const Parser& p, size_t n) {
  return p.peek_punct("=", n) && !p.peek_punct("==", n) && !p.peek_punct("=>", n);
}
// `:` that is not `::`: the start of an associated item constraint.
bool peek_single_colon(const Parser& p, size_t n) {
  return p.peek_punct(":", n) && !p.peek_punct("::", n);
}

bool peek_const_arg_start(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return false;
  if (t->is_literal()) return true;
  if (t->is_punct('-')) return true;
  if (t->is_open(Delimiter::Brace)) return true;
  return t->is_ident("true") || t->is_ident("false");
}

Expected<NodePtr> parse_paren_args(Parser& p) {
  NodePtr args = make_node(NodeKind::ParenArgs);
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, *args, [&](Parser& sub) -> Status {
    if (sub.peek_punct("..") && !sub.peek(2)) {  // return-type notation `f(..)`
      sub.bump(*args);
      sub.bump(*args);
      return ok_status();
    }
    while (!sub.eof()) {
      LW_TRY(NodePtr ty, parse_type(sub));
      args->add(std::move(ty));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(",", *args));
    }
    return ok_status();
  }));
  LW_TRY(NodePtr ret, parse_return_type(p, false));
  if (ret) args->add(std::move(ret));
  return args;
}

// The value of an associated item binding: a type, or a const argument.
Status parse_binding_value(Parser& p, Node& into) {
  if (peek_const_arg_start(p)) {
    LW_TRY(NodePtr c, parse_const_arg(p));
    into.add(std::move(c));
  } else {
    LW_TRY(NodePtr ty, parse_type(p));
    into.add(std::move(ty));
  }
  return ok_status();
}

// After the name (and arguments) of an associated item: `= value` or `: bounds`.
Status parse_assoc_rest(Parser& p, Node& assoc) {
  if (peek_binding_eq(p, 0)) {
    p.bump(assoc);
    return parse_binding_value(p, assoc);
  }
  p.bump(assoc);  // `:`
  return parse_bounds(p, assoc);
}

Expected<NodePtr> parse_generic_arg(Parser& p) {
  if (p.peek_lifetime()) return parse_lifetime(p);
  if (const Token* g = p.peek(); g && g->is_open(Delimiter::None) && g->match > 1 &&
                                 (g[1].is_literal() || g[1].is_punct('-') ||
                                  g[1].is_open(Delimiter::Brace))) {
    // An expression passed through a macro: a const argument (only the group: a `>` after
    // it closes the arguments).
    NodePtr e = make_node(NodeKind::ExprGroup);
    LW_TRY_STATUS(p.group(Delimiter::None, *e, [&](Parser& sub) -> Status {
      LW_TRY(NodePtr inner, parse_expr(sub));
      e->add(std::move(inner));
      return ok_status();
    }));
    return e;
  }
  if (peek_const_arg_start(p)) return parse_const_arg(p);
  if (p.peek_ident() && (peek_binding_eq(p, 1) || peek_single_colon(p, 1))) {
    NodePtr assoc = make_node(NodeKind::AssocItemArg);
    p.bump(*assoc);
    LW_TRY_STATUS(parse_assoc_rest(p, *assoc));
    return assoc;
  }
  LW_TRY(NodePtr ty, parse_type(p));
  // `Item<'a> = T`, `method(..): Send`: read as a type, then turned into a binding.
  if (ty->kind == NodeKind::TypePath && ty->children.size() == 1 &&
      (peek_binding_eq(p, 0) || peek_single_colon(p, 0))) {
    Node& path = *ty->children[0].node;
    if (path.kind == NodeKind::Path && path.children.size() == 1 &&
        path.children[0].is_node()) {
      Node& seg = *path.children[0].node;
      NodePtr assoc = make_node(NodeKind::AssocItemArg);
      assoc->children = std::move(seg.children);
      LW_TRY_STATUS(parse_assoc_rest(p, *assoc));
      return assoc;
    }
  }
  return ty;
}

}  // namespace

bool peek_path_segment(const Parser& p, size_t n) {
  const Token* t = p.peek(n);
  if (!t || !t->is_ident()) return false;
  return is_name(*t) || is_path_keyword(*t);
}

bool peek_path_group(const Parser& p) {
  const Token* g = p.peek();
  if (!g || !g->is_open(Delimiter::None) || g->match < 2) return false;
  // A look at the tokens, not a trial parse (a trial inside a trial would double the work at
  // every level of nesting): segments joined by `::`, each with generic arguments in `<...>`
  // or none; what the arguments hold is left to the parse.
  int angle = 0;
  bool want_segment = true;
  const Token* prev = nullptr;
  for (TokenCursor c(g + 1, g + g->match); !c.eof(); prev = c.pos, c.bump_tree()) {
    const Token& t = c.peek();
    if (angle > 0) {
      bool arrow = prev && prev->is_punct() && prev->spacing == Spacing::Joint &&
                   (prev->ch == '-' || prev->ch == '=');
      if (t.is_punct('<')) ++angle;
      if (t.is_punct('>') && !arrow) --angle;
      continue;
    }
    if (t.is_ident() && want_segment) {
      want_segment = false;
    } else if (t.is_punct(':') && t.spacing == Spacing::Joint && c.pos + 1 != c.end &&
               c.pos[1].is_punct(':') && (!want_segment || !prev)) {
      c.bump_tree();  // the first `:` of `::`; the loop steps over the second
      want_segment = true;
    } else if (t.is_punct('<') && (!want_segment || (prev && prev->is_punct(':')))) {
      angle = 1;
    } else {
      return false;
    }
  }
  return !want_segment && angle == 0;
}

bool peek_path_start(const Parser& p) {
  if (p.peek_punct("::")) return peek_path_segment(p, 2);
  if (p.peek_punct("<")) return true;
  return peek_path_segment(p);
}

Expected<NodePtr> parse_angle_args(Parser& p) {
  // Generic arguments nest through associated-item bounds (`A<B: C<D: E<..>>>`) without
  // passing through a type, so they count a level of their own.
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  NodePtr args = make_node(NodeKind::AngleArgs);
  if (p.peek_punct("::")) {
    p.bump(*args);
    p.bump(*args);
  }
  LW_TRY_STATUS(p.expect_punct("<", *args));
  for (;;) {
    if (p.eat_punct(">", *args)) return args;
    LW_TRY(NodePtr arg, parse_generic_arg(p));
    args->add(std::move(arg));
    if (p.eat_punct(",", *args)) continue;
    if (p.eat_punct(">", *args)) return args;
    Lookahead la = p.lookahead();
    la.punct(",");
    la.punct(">");
    return la.error();
  }
}

Expected<NodePtr> parse_const_arg(Parser& p) {
  const Token* t = p.peek();
  if (t && (t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    NodePtr lit = make_node(NodeKind::ExprLit);
    p.bump(*lit);
    return lit;
  }
  if (t && t->is_punct('-')) {
    NodePtr neg = make_node(NodeKind::ExprUnary);
    p.bump(*neg);
    const Token* l = p.peek();
    if (!l || !l->is_literal()) return p.error("expected literal");
    NodePtr lit = make_node(NodeKind::ExprLit);
    p.bump(*lit);
    neg->add(std::move(lit));
    return neg;
  }
  if (t && t->is_open(Delimiter::Brace)) {
    NodePtr e = make_node(NodeKind::ExprBlock);
    LW_TRY(NodePtr block, parse_block(p));
    e->add(std::move(block));
    return e;
  }
  Lookahead la = p.lookahead();
  la.literal();
  la.group(Delimiter::Brace);
  return la.error();
}

Expected<NodePtr> parse_path(Parser& p, PathStyle style) {
  NodePtr path = make_node(NodeKind::Path);
  if (p.peek_group(Delimiter::None)) {
    // The path of a macro's `$p:path`, read as the compiler reads that fragment (generic
    // arguments without `::`), in its invisible delimiters.
    LW_TRY_STATUS(p.group(Delimiter::None, *path, [&](Parser& sub) -> Status {
      LW_TRY(NodePtr inner, parse_path(sub, PathStyle::Type));
      for (auto& e : inner->children) path->children.push_back(std::move(e));
      return ok_status();
    }));
    return path;
  }
  if (p.peek_punct("::")) {
    p.bump(*path);
    p.bump(*path);
  }
  for (;;) {
    NodePtr seg = make_node(NodeKind::PathSegment);
    if (!peek_path_segment(p)) {
      LW_TRY_STATUS(p.expect_ident(*seg));  // gives the error
    }
    p.bump(*seg);
    if (style == PathStyle::Type) {
      // `<=` (and `<<=`) is never generic arguments: `x as u32 <= y` is a comparison.
      bool lt = p.peek_punct("<") && !p.peek_punct("<=") && !p.peek_punct("<<=");
      if (lt || (p.peek_punct("::") && p.peek_punct("<", 2))) {
        LW_TRY(NodePtr args, parse_angle_args(p));
        seg->add(std::move(args));
      } else if (p.peek_group(Delimiter::Parenthesis)) {
        LW_TRY(NodePtr args, parse_paren_args(p));
        seg->add(std::move(args));
      }
    } else if (style == PathStyle::Expr && p.peek_punct("::") && p.peek_punct("<", 2)) {
      LW_TRY(NodePtr args, parse_angle_args(p));
      seg->add(std::move(args));
    }
    path->add(std::move(seg));
    if (!(p.peek_punct("::") && peek_path_segment(p, 2))) break;
    p.bump(*path);
    p.bump(*path);
  }
  return path;
}

Expected<NodePtr> parse_qpath(Parser& p, PathStyle style, NodeKind kind) {
  NodePtr node = make_node(kind);
  if (p.peek_punct("<")) {
    NodePtr qself = make_node(NodeKind::QSelf);
    p.bump(*qself);
    LW_TRY(NodePtr ty, parse_type(p));
    qself->add(std::move(ty));
    if (p.eat_keyword("as", *qself)) {
      LW_TRY(NodePtr trait, parse_path(p, PathStyle::Type));
      qself->add(std::move(trait));
    }
    LW_TRY_STATUS(p.expect_punct(">", *qself));
    node->add(std::move(qself));
    if (!p.peek_punct("::")) return p.error("expected `::`");
  }
  LW_TRY(NodePtr path, parse_path(p, style));
  node->add(std::move(path));
  return node;
}

Expected<NodePtr> parse_lifetime(Parser& p) {
  NodePtr lt = make_node(NodeKind::Lifetime);
  LW_TRY_STATUS(p.expect_lifetime(*lt));
  return lt;
}

Expected<NodePtr> parse_macro_call_after_path(Parser& p, NodePtr path) {
  NodePtr call = make_node(NodeKind::MacroCall);
  bool rules = path->children.size() == 1 && path->children[0].is_node() &&
               path->children[0].node->children.size() == 1 &&
               path->children[0].node->children[0].token.is_ident("macro_rules");
  call->add(std::move(path));
  LW_TRY_STATUS(p.expect_punct("!", *call));
  if (rules && p.peek_any_ident()) p.bump(*call);
  LW_TRY_STATUS(p.token_trees(*call));
  return call;
}

}  // namespace lw::syn
