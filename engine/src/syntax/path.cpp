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

// The child of `n` when it is all of `n`'s content (no token of its own), else kNoNode.
NodeId sole_child(const PendingNode& n) {
  std::vector<NodeId> children = n.children();
  if (children.size() != 1) return kNoNode;
  PendingNode c = n.node(children[0]);
  return c.begin() == n.begin() && c.end() == n.end() ? children[0] : kNoNode;
}

Expected<NodeId> parse_paren_args(Parser& p) {
  Marker args = p.start();
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) -> Status {
    if (sub.peek_punct("..") && !sub.peek(2)) {  // return-type notation `f(..)`
      sub.bump();
      sub.bump();
      return ok_status();
    }
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_type(sub));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  }));
  LW_TRY_STATUS(parse_return_type(p, false));
  return p.finish(args, NodeKind::ParenArgs);
}

// The value of an associated item binding: a type, or a const argument.
Status parse_binding_value(Parser& p) {
  if (peek_const_arg_start(p)) {
    LW_TRY_STATUS(parse_const_arg(p));
  } else {
    LW_TRY_STATUS(parse_type(p));
  }
  return ok_status();
}

// After the name (and arguments) of an associated item: `= value` or `: bounds`.
Status parse_assoc_rest(Parser& p) {
  if (peek_binding_eq(p, 0)) {
    p.bump();
    return parse_binding_value(p);
  }
  p.bump();  // `:`
  return parse_bounds(p);
}

Expected<NodeId> parse_generic_arg(Parser& p) {
  if (p.peek_lifetime()) return parse_lifetime(p);
  if (const Token* g = p.peek(); g && g->is_open(Delimiter::None) && g->match > 1 &&
                                 (g[1].is_literal() || g[1].is_punct('-') ||
                                  g[1].is_open(Delimiter::Brace))) {
    // An expression passed through a macro: a const argument (only the group: a `>` after
    // it closes the arguments).
    Marker e = p.start();
    LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
      LW_TRY_STATUS(parse_expr(sub));
      return ok_status();
    }));
    return p.finish(e, NodeKind::ExprGroup);
  }
  if (peek_const_arg_start(p)) return parse_const_arg(p);
  if (p.peek_ident() && (peek_binding_eq(p, 1) || peek_single_colon(p, 1))) {
    Marker assoc = p.start();
    p.bump();
    LW_TRY_STATUS(parse_assoc_rest(p));
    return p.finish(assoc, NodeKind::AssocItemArg);
  }
  Marker arg = p.start();
  LW_TRY(NodeId ty, parse_type(p));
  // `Item<'a> = T`, `method(..): Send`: read as a type, then turned into a binding. The
  // TypePath, its Path and the one PathSegment give way to the AssocItemArg, which holds the
  // segment's name and arguments.
  if (p.node(ty).kind() == NodeKind::TypePath &&
      (peek_binding_eq(p, 0) || peek_single_colon(p, 0))) {
    NodeId path = sole_child(p.node(ty));
    if (path != kNoNode && p.node(path).kind() == NodeKind::Path) {
      NodeId seg = sole_child(p.node(path));
      if (seg != kNoNode) {
        p.dissolve(ty);
        p.dissolve(path);
        p.dissolve(seg);
        LW_TRY_STATUS(parse_assoc_rest(p));
        return p.finish(arg, NodeKind::AssocItemArg);
      }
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

Expected<NodeId> parse_angle_args(Parser& p) {
  // Generic arguments nest through associated-item bounds (`A<B: C<D: E<..>>>`) without
  // passing through a type, so they count a level of their own.
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  Marker args = p.start();
  if (p.peek_punct("::")) {
    p.bump();
    p.bump();
  }
  LW_TRY_STATUS(p.expect_punct("<"));
  for (;;) {
    if (p.eat_punct(">")) return p.finish(args, NodeKind::AngleArgs);
    LW_TRY_STATUS(parse_generic_arg(p));
    if (p.eat_punct(",")) continue;
    if (p.eat_punct(">")) return p.finish(args, NodeKind::AngleArgs);
    Lookahead la = p.lookahead();
    la.punct(",");
    la.punct(">");
    return la.error();
  }
}

Expected<NodeId> parse_const_arg(Parser& p) {
  const Token* t = p.peek();
  if (t && (t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    Marker lit = p.start();
    p.bump();
    return p.finish(lit, NodeKind::ExprLit);
  }
  if (t && t->is_punct('-')) {
    Marker neg = p.start();
    p.bump();
    const Token* l = p.peek();
    if (!l || !l->is_literal()) return p.error("expected literal");
    Marker lit = p.start();
    p.bump();
    p.finish(lit, NodeKind::ExprLit);
    return p.finish(neg, NodeKind::ExprUnary);
  }
  if (t && t->is_open(Delimiter::Brace)) {
    Marker e = p.start();
    LW_TRY_STATUS(parse_block(p));
    return p.finish(e, NodeKind::ExprBlock);
  }
  Lookahead la = p.lookahead();
  la.literal();
  la.group(Delimiter::Brace);
  return la.error();
}

Expected<NodeId> parse_path(Parser& p, PathStyle style) {
  Marker path = p.start();
  if (p.peek_group(Delimiter::None)) {
    // The path of a macro's `$p:path`, read as the compiler reads that fragment (generic
    // arguments without `::`), in its invisible delimiters: the inner Path's segments and
    // tokens are this one's, between the delimiters.
    LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
      LW_TRY(NodeId inner, parse_path(sub, PathStyle::Type));
      sub.dissolve(inner);
      return ok_status();
    }));
    return p.finish(path, NodeKind::Path);
  }
  if (p.peek_punct("::")) {
    p.bump();
    p.bump();
  }
  for (;;) {
    Marker seg = p.start();
    if (!peek_path_segment(p)) {
      LW_TRY_STATUS(p.expect_ident());  // gives the error
    }
    p.bump();
    if (style == PathStyle::Type) {
      // `<=` (and `<<=`) is never generic arguments: `x as u32 <= y` is a comparison.
      bool lt = p.peek_punct("<") && !p.peek_punct("<=") && !p.peek_punct("<<=");
      if (lt || (p.peek_punct("::") && p.peek_punct("<", 2))) {
        LW_TRY_STATUS(parse_angle_args(p));
      } else if (p.peek_group(Delimiter::Parenthesis)) {
        LW_TRY_STATUS(parse_paren_args(p));
      }
    } else if (style == PathStyle::Expr && p.peek_punct("::") && p.peek_punct("<", 2)) {
      LW_TRY_STATUS(parse_angle_args(p));
    }
    p.finish(seg, NodeKind::PathSegment);
    if (!(p.peek_punct("::") && peek_path_segment(p, 2))) break;
    p.bump();
    p.bump();
  }
  return p.finish(path, NodeKind::Path);
}

Expected<NodeId> parse_qpath(Parser& p, PathStyle style, NodeKind kind) {
  Marker node = p.start();
  if (p.peek_punct("<")) {
    Marker qself = p.start();
    p.bump();
    LW_TRY_STATUS(parse_type(p));
    if (p.eat_keyword("as")) LW_TRY_STATUS(parse_path(p, PathStyle::Type));
    LW_TRY_STATUS(p.expect_punct(">"));
    p.finish(qself, NodeKind::QSelf);
    if (!p.peek_punct("::")) return p.error("expected `::`");
  }
  LW_TRY_STATUS(parse_path(p, style));
  return p.finish(node, kind);
}

Expected<NodeId> parse_lifetime(Parser& p) {
  Marker lt = p.start();
  LW_TRY_STATUS(p.expect_lifetime());
  return p.finish(lt, NodeKind::Lifetime);
}

Expected<NodeId> parse_macro_call_after_path(Parser& p, NodeId path) {
  // `macro_rules! name`: a path of one segment that is the one identifier.
  bool rules = false;
  if (NodeId seg = sole_child(p.node(path)); seg != kNoNode) {
    PendingNode s = p.node(seg);
    rules = s.children().empty() && s.end() - s.begin() == 1 &&
            s.begin()->is_ident("macro_rules");
  }
  Marker call = p.start_at(path);
  LW_TRY_STATUS(p.expect_punct("!"));
  if (rules && p.peek_any_ident()) p.bump();
  LW_TRY_STATUS(p.token_trees());
  return p.finish(call, NodeKind::MacroCall);
}

}  // namespace lw::syn
