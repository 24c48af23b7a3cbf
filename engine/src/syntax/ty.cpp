// Types and bounds.
//
// A type where bounds are allowed (`parse_type`) may be a bare trait object `A + B` (2015) and
// `impl`/`dyn` take a list of bounds; where they are not (`parse_type_no_bounds`: after `&`,
// `*const`, `as`, `->` of fn pointers) `impl A`/`dyn A` take one bound and a `+` ends the type.
#include "syntax/grammar.h"

namespace lw::syn {

namespace {

Expected<NodePtr> parse_type_impl(Parser& p, bool allow_plus);

bool peek_named_fn_param(const Parser& p) {
  return (p.peek_ident() || p.peek_keyword("_")) && p.peek_punct(":", 1) &&
         !p.peek_punct("::", 1);
}

bool peek_bound_start(const Parser& p, size_t n = 0) {
  const Token* t = p.peek(n);
  if (!t) return false;
  if (p.peek_lifetime(n)) return true;
  if (t->is_punct('?') || t->is_punct('~') || t->is_punct('!')) return true;
  if (t->is_open(Delimiter::Parenthesis) || t->is_open(Delimiter::None)) return true;
  if (t->is_open(Delimiter::Bracket)) return t->match == 2 && t[1].is_ident("const");
  if (t->is_ident("for") || t->is_ident("const") || t->is_ident("async") ||
      t->is_ident("use")) {
    return true;
  }
  if (t->is_punct(':')) return p.peek_punct("::", n);
  return peek_path_segment(p, n);
}

// Whether the `dyn` at the cursor is the keyword, before the bounds of a trait object, rather
// than the 2015 identifier naming a type or trait: `dyn Trait`, `dyn ::a::Tr`, `dyn 'a`,
// `dyn ?Sized`, `dyn (Tr)`, `dyn for<'a> Fn(&'a u8)` against `dyn`, `dyn<T>`, `dyn + Send`,
// `dyn!(..)`, `impl dyn for S`.
bool peek_dyn_keyword(const Parser& p) {
  if (!peek_bound_start(p, 1) || p.peek_punct("<", 1)) return false;
  if (p.peek_keyword("for", 1)) return p.peek_punct("<", 2);
  if (p.peek_punct("!", 1)) {
    const Token* g = p.peek(2);
    return !(g && g->is_open());
  }
  return true;
}

// Modifiers, binder and path of a trait bound, appended to `b`.
Status parse_trait_bound_inner(Parser& p, Node& b) {
  if (p.peek_keyword("for")) {
    LW_TRY(NodePtr bl, parse_bound_lifetimes(p));
    b.add(std::move(bl));
  }
  for (;;) {
    if (p.peek_punct("~") && p.peek_keyword("const", 1)) {  // `~const`
      p.bump(b);
      p.bump(b);
    } else if (const Token* g = p.peek();
               g && g->is_open(Delimiter::Bracket) && g->match == 2 && g[1].is_ident("const")) {
      p.bump(b);  // `[const]`
    } else if (p.peek_keyword("const") || (p.peek_keyword("async") && p.peek_any_ident(1))) {
      p.bump(b);  // `async Fn()`; a 2015 trait may be called `async`
    } else if (p.peek_punct("?") || p.peek_punct("!")) {
      p.bump(b);
    } else {
      break;
    }
  }
  if (p.peek_keyword("for")) {
    LW_TRY(NodePtr bl, parse_bound_lifetimes(p));
    b.add(std::move(bl));
  }
  LW_TRY(NodePtr path, parse_path(p, PathStyle::Type));
  b.add(std::move(path));
  return ok_status();
}

Expected<NodePtr> parse_precise_capture(Parser& p) {
  NodePtr pc = make_node(NodeKind::PreciseCapture);
  p.bump(*pc);  // use
  LW_TRY_STATUS(p.expect_punct("<", *pc));
  for (;;) {
    if (p.eat_punct(">", *pc)) return pc;
    if (p.peek_lifetime()) {
      LW_TRY(NodePtr lt, parse_lifetime(p));
      pc->add(std::move(lt));
    } else {
      LW_TRY_STATUS(p.expect_any_ident(*pc));
    }
    if (p.eat_punct(",", *pc)) continue;
    if (p.eat_punct(">", *pc)) return pc;
    Lookahead la = p.lookahead();
    la.punct(",");
    la.punct(">");
    return la.error();
  }
}

// `fn(params) -> R` with its qualifiers and binder.
Expected<NodePtr> parse_bare_fn(Parser& p) {
  NodePtr f = make_node(NodeKind::TypeBareFn);
  if (p.peek_keyword("for")) {
    LW_TRY(NodePtr bl, parse_bound_lifetimes(p));
    f->add(std::move(bl));
  }
  p.eat_keyword("unsafe", *f);
  p.eat_keyword("safe", *f);
  if (p.peek_keyword("extern")) {
    LW_TRY(NodePtr abi, parse_abi(p));
    f->add(std::move(abi));
  }
  LW_TRY_STATUS(p.expect_keyword("fn", *f));
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, *f, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      NodePtr param = make_node(NodeKind::BareParam);
      LW_TRY_STATUS(parse_outer_attrs(sub, *param));
      if (peek_named_fn_param(sub)) {
        sub.bump(*param);
        sub.bump(*param);
      }
      if (sub.peek_punct("...")) {
        param->kind = NodeKind::Variadic;
        sub.bump(*param);
        sub.bump(*param);
        sub.bump(*param);
      } else {
        LW_TRY(NodePtr ty, parse_type(sub));
        param->add(std::move(ty));
      }
      f->add(std::move(param));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(",", *f));
    }
    return ok_status();
  }));
  LW_TRY(NodePtr ret, parse_return_type(p, false));
  if (ret) f->add(std::move(ret));
  return f;
}

// `A + B + 'a` where the first bound was read as the type `first` (a path or a
// parenthesised path): a bare trait object.
Expected<NodePtr> continue_bare_trait_object(Parser& p, NodePtr first) {
  NodePtr obj = make_node(NodeKind::TypeTraitObject);
  // TypePath [Path] becomes TraitBound [Path]; TypeParen [`(` TypePath `)`] becomes
  // TraitBound [`(` Path `)`].
  for (auto& e : first->children) {
    if (e.node && e.node->kind == NodeKind::TypePath) {
      Element path = std::move(e.node->children[0]);
      e = std::move(path);
    }
  }
  first->kind = NodeKind::TraitBound;
  obj->add(std::move(first));
  while (p.peek_punct("+")) {
    p.bump(*obj);
    if (!peek_bound_start(p)) break;
    LW_TRY_STATUS(parse_bound(p, *obj));
  }
  return obj;
}

// A bound list after `impl` or `dyn`: one bound, or `+`-separated bounds when allowed.
Status parse_type_bounds(Parser& p, Node& into, bool allow_plus) {
  if (!peek_bound_start(p)) return p.error("expected at least one type bound");
  if (allow_plus) return parse_bounds(p, into);
  return parse_bound(p, into);
}

Expected<NodePtr> parse_type_impl(Parser& p, bool allow_plus) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  const Token* t = p.peek();
  if (!t) return p.error("expected type");

  if (t->is_open()) {
    switch (t->delim) {
      case Delimiter::None: {
        NodePtr g = make_node(NodeKind::TypeGroup);
        LW_TRY_STATUS(p.group(Delimiter::None, *g, [&](Parser& sub) -> Status {
          LW_TRY(NodePtr ty, parse_type(sub));
          g->add(std::move(ty));
          return ok_status();
        }));
        return g;
      }
      case Delimiter::Parenthesis: {
        NodePtr ty = make_node(NodeKind::TypeTuple);
        bool trailing_comma = false;
        size_t elems = 0;
        LW_TRY_STATUS(p.group(Delimiter::Parenthesis, *ty, [&](Parser& sub) -> Status {
          while (!sub.eof()) {
            LW_TRY(NodePtr elem, parse_type(sub));
            ty->add(std::move(elem));
            ++elems;
            trailing_comma = false;
            if (sub.eof()) break;
            LW_TRY_STATUS(sub.expect_punct(",", *ty));
            trailing_comma = true;
          }
          return ok_status();
        }));
        if (elems == 1 && !trailing_comma) {
          ty->kind = NodeKind::TypeParen;
          // `(Trait) + Send`: a bare trait object whose first bound is parenthesised.
          const Node* inner = ty->children[1].node.get();
          if (allow_plus && p.peek_punct("+") && inner->kind == NodeKind::TypePath &&
              !inner->child(NodeKind::QSelf)) {
            return continue_bare_trait_object(p, std::move(ty));
          }
        }
        return ty;
      }
      case Delimiter::Bracket: {
        NodePtr ty = make_node(NodeKind::TypeSlice);
        LW_TRY_STATUS(p.group(Delimiter::Bracket, *ty, [&](Parser& sub) -> Status {
          LW_TRY(NodePtr elem, parse_type(sub));
          ty->add(std::move(elem));
          if (sub.eat_punct(";", *ty)) {
            ty->kind = NodeKind::TypeArray;
            LW_TRY(NodePtr len, parse_expr(sub));
            ty->add(std::move(len));
          }
          return ok_status();
        }));
        return ty;
      }
      case Delimiter::Brace:
        return p.error("expected type");
    }
  }

  if (t->is_punct('!')) {
    NodePtr ty = make_node(NodeKind::TypeNever);
    p.bump(*ty);
    return ty;
  }
  if (t->is_punct('&')) {
    NodePtr ty = make_node(NodeKind::TypeRef);
    p.bump(*ty);
    if (p.peek_lifetime()) {
      LW_TRY(NodePtr lt, parse_lifetime(p));
      ty->add(std::move(lt));
    }
    if (p.peek_keyword("pin") && (p.peek_keyword("mut", 1) || p.peek_keyword("const", 1))) {
      p.bump(*ty);  // `&pin mut T`, `&pin const T`
      p.bump(*ty);
    } else {
      p.eat_keyword("mut", *ty);
    }
    LW_TRY(NodePtr inner, parse_type_no_bounds(p));
    ty->add(std::move(inner));
    return ty;
  }
  if (t->is_punct('*')) {
    NodePtr ty = make_node(NodeKind::TypePtr);
    p.bump(*ty);
    if (!p.eat_keyword("const", *ty) && !p.eat_keyword("mut", *ty)) {
      Lookahead la = p.lookahead();
      la.keyword("const");
      la.keyword("mut");
      return la.error();
    }
    LW_TRY(NodePtr inner, parse_type_no_bounds(p));
    ty->add(std::move(inner));
    return ty;
  }
  if (t->is_punct('<')) return parse_qpath(p, PathStyle::Type, NodeKind::TypePath);
  if (t->is_punct('?') || t->is_punct('~') || p.peek_lifetime()) {
    // Bare bounds starting with a modifier or a lifetime: `?Sized + A`, `'a + Trait`.
    NodePtr obj = make_node(NodeKind::TypeTraitObject);
    LW_TRY_STATUS(parse_type_bounds(p, *obj, allow_plus));
    return obj;
  }

  if (t->is_ident() && !t->raw) {
    const Symbol kw = t->text;
    if (kw == "_") {
      NodePtr ty = make_node(NodeKind::TypeInfer);
      p.bump(*ty);
      return ty;
    }
    if (kw == "fn" || kw == "unsafe" || kw == "extern" ||
        (kw == "safe" && (p.peek_keyword("fn", 1) || p.peek_keyword("extern", 1)))) {
      return parse_bare_fn(p);
    }
    if (kw == "for") {
      // `for<'a> fn(..)` or the bare trait object `for<'a> Trait<'a>`.
      TokenCursor save = p.position();
      LW_TRY(NodePtr bl, parse_bound_lifetimes(p));
      bool bare_fn = p.peek_keyword("fn") || p.peek_keyword("unsafe") ||
                     p.peek_keyword("extern") || p.peek_keyword("safe");
      p.reset(save);
      if (bare_fn) return parse_bare_fn(p);
      NodePtr obj = make_node(NodeKind::TypeTraitObject);
      LW_TRY_STATUS(parse_type_bounds(p, *obj, allow_plus));
      return obj;
    }
    if (kw == "impl") {
      NodePtr ty = make_node(NodeKind::TypeImplTrait);
      p.bump(*ty);
      LW_TRY_STATUS(parse_type_bounds(p, *ty, allow_plus));
      return ty;
    }
    if (kw == "dyn" && peek_dyn_keyword(p)) {
      NodePtr ty = make_node(NodeKind::TypeTraitObject);
      p.bump(*ty);
      LW_TRY_STATUS(parse_type_bounds(p, *ty, allow_plus));
      return ty;
    }
  }

  if (peek_path_start(p)) {
    LW_TRY(NodePtr ty, parse_qpath(p, PathStyle::Type, NodeKind::TypePath));
    if (p.peek_punct("!") && p.peek(1) && p.peek(1)->is_open()) {
      NodePtr path = std::move(ty->children[0].node);
      NodePtr mac = make_node(NodeKind::TypeMacro);
      LW_TRY(NodePtr call, parse_macro_call_after_path(p, std::move(path)));
      mac->add(std::move(call));
      return mac;
    }
    if (allow_plus && p.peek_punct("+") && !ty->child(NodeKind::QSelf)) {
      return continue_bare_trait_object(p, std::move(ty));
    }
    return ty;
  }
  return p.error("expected type");
}

}  // namespace

bool peek_type_start(const Parser& p) {
  const Token* t = p.peek();
  if (!t) return false;
  if (t->is_open()) return t->delim != Delimiter::Brace;
  if (t->is_punct()) {
    switch (t->ch) {
      case '!': case '&': case '*': case '<': case '?': case '~':
        return true;
      case '\'':
        return p.peek_lifetime();
      case ':':
        return p.peek_punct("::");
      default:
        return false;
    }
  }
  if (!t->is_ident()) return false;
  if (!t->raw) {
    const Symbol kw = t->text;
    if (kw == "_" || kw == "fn" || kw == "unsafe" || kw == "extern" || kw == "for" ||
        kw == "impl" || kw == "dyn") {
      return true;
    }
  }
  return peek_path_segment(p);
}

Expected<NodePtr> parse_type(Parser& p) { return parse_type_impl(p, true); }
Expected<NodePtr> parse_type_no_bounds(Parser& p) { return parse_type_impl(p, false); }

Expected<NodePtr> parse_return_type(Parser& p, bool bounds) {
  if (!p.peek_punct("->")) return NodePtr();
  NodePtr ret = make_node(NodeKind::ReturnType);
  p.bump(*ret);
  p.bump(*ret);
  LW_TRY(NodePtr ty, bounds ? parse_type(p) : parse_type_no_bounds(p));
  ret->add(std::move(ty));
  return ret;
}

Status parse_bound(Parser& p, Node& into) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  if (p.peek_lifetime()) {
    LW_TRY(NodePtr lt, parse_lifetime(p));
    into.add(std::move(lt));
    return ok_status();
  }
  if (p.peek_keyword("use") && p.peek_punct("<", 1)) {
    LW_TRY(NodePtr pc, parse_precise_capture(p));
    into.add(std::move(pc));
    return ok_status();
  }
  NodePtr b = make_node(NodeKind::TraitBound);
  if (p.peek_group(Delimiter::Parenthesis) || p.peek_group(Delimiter::None)) {
    // `(Trait)`, or a bound passed through a macro in an invisible group.
    Delimiter d = p.peek()->delim;
    LW_TRY_STATUS(p.group(d, *b, [&](Parser& sub) -> Status {
      return parse_trait_bound_inner(sub, *b);
    }));
  } else {
    LW_TRY_STATUS(parse_trait_bound_inner(p, *b));
  }
  into.add(std::move(b));
  return ok_status();
}

Status parse_bounds(Parser& p, Node& into) {
  if (!peek_bound_start(p)) return ok_status();
  for (;;) {
    LW_TRY_STATUS(parse_bound(p, into));
    if (!p.peek_punct("+")) return ok_status();
    p.bump(into);
    if (!peek_bound_start(p)) return ok_status();
  }
}

Expected<NodePtr> parse_abi(Parser& p) {
  NodePtr abi = make_node(NodeKind::Abi);
  LW_TRY_STATUS(p.expect_keyword("extern", *abi));
  if (peek_abi_string(p)) p.bump(*abi);
  return abi;
}

bool peek_abi_string(const Parser& p, size_t n) {
  if (p.peek_lit_str(n)) return true;
  return p.peek_grouped(
      [](const Token& t) {
        return t.is_literal() && (t.lit == LitKind::Str || t.lit == LitKind::StrRaw);
      },
      n);
}

}  // namespace lw::syn
