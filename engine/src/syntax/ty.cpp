// Types and bounds.
//
// A type where bounds are allowed (`parse_type`) may be a bare trait object `A + B` (2015) and
// `impl`/`dyn` take a list of bounds; where they are not (`parse_type_no_bounds`: after `&`,
// `*const`, `as`, `->` of fn pointers) `impl A`/`dyn A` take one bound and a `+` ends the type.
#include "syntax/grammar.h"

namespace lw::syn {

namespace {

Expected<NodeId> parse_type_impl(Parser& p, bool allow_plus);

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

// Modifiers, binder and path of a trait bound, as children of the node being read.
Status parse_trait_bound_inner(Parser& p) {
  if (p.peek_keyword("for")) LW_TRY_STATUS(parse_bound_lifetimes(p));
  for (;;) {
    if (p.peek_punct("~") && p.peek_keyword("const", 1)) {  // `~const`
      p.bump();
      p.bump();
    } else if (const Token* g = p.peek();
               g && g->is_open(Delimiter::Bracket) && g->match == 2 && g[1].is_ident("const")) {
      p.bump();  // `[const]`
    } else if (p.peek_keyword("const") || (p.peek_keyword("async") && p.peek_any_ident(1))) {
      p.bump();  // `async Fn()`; a 2015 trait may be called `async`
    } else if (p.peek_punct("?") || p.peek_punct("!")) {
      p.bump();
    } else {
      break;
    }
  }
  if (p.peek_keyword("for")) LW_TRY_STATUS(parse_bound_lifetimes(p));
  LW_TRY_STATUS(parse_path(p, PathStyle::Type));
  return ok_status();
}

Expected<NodeId> parse_precise_capture(Parser& p) {
  Marker pc = p.start();
  p.bump();  // use
  LW_TRY_STATUS(p.expect_punct("<"));
  for (;;) {
    if (p.eat_punct(">")) return p.finish(pc, NodeKind::PreciseCapture);
    if (p.peek_lifetime()) {
      LW_TRY_STATUS(parse_lifetime(p));
    } else {
      LW_TRY_STATUS(p.expect_any_ident());
    }
    if (p.eat_punct(",")) continue;
    if (p.eat_punct(">")) return p.finish(pc, NodeKind::PreciseCapture);
    Lookahead la = p.lookahead();
    la.punct(",");
    la.punct(">");
    return la.error();
  }
}

// `fn(params) -> R` with its qualifiers and binder.
Expected<NodeId> parse_bare_fn(Parser& p) {
  Marker f = p.start();
  if (p.peek_keyword("for")) LW_TRY_STATUS(parse_bound_lifetimes(p));
  p.eat_keyword("unsafe");
  p.eat_keyword("safe");
  if (p.peek_keyword("extern")) LW_TRY_STATUS(parse_abi(p));
  LW_TRY_STATUS(p.expect_keyword("fn"));
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      Marker param = sub.start();
      LW_TRY_STATUS(parse_outer_attrs(sub));
      if (peek_named_fn_param(sub)) {
        sub.bump();
        sub.bump();
      }
      if (sub.peek_punct("...")) {
        sub.bump();
        sub.bump();
        sub.bump();
        sub.finish(param, NodeKind::Variadic);
      } else {
        LW_TRY_STATUS(parse_type(sub));
        sub.finish(param, NodeKind::BareParam);
      }
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  }));
  LW_TRY_STATUS(parse_return_type(p, false));
  return p.finish(f, NodeKind::TypeBareFn);
}

// `A + B + 'a` where the first bound was read as a type and made the TraitBound `first` (a
// path, or a parenthesised path): a bare trait object.
Expected<NodeId> continue_bare_trait_object(Parser& p, NodeId first) {
  Marker obj = p.start_at(first);
  while (p.peek_punct("+")) {
    p.bump();
    if (!peek_bound_start(p)) break;
    LW_TRY_STATUS(parse_bound(p));
  }
  return p.finish(obj, NodeKind::TypeTraitObject);
}

// A bound list after `impl` or `dyn`: one bound, or `+`-separated bounds when allowed.
Status parse_type_bounds(Parser& p, bool allow_plus) {
  if (!peek_bound_start(p)) return p.error("expected at least one type bound");
  if (allow_plus) return parse_bounds(p);
  return parse_bound(p);
}


Expected<NodeId> parse_type_impl(Parser& p, bool allow_plus) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  const Token* t = p.peek();
  if (!t) return p.error("expected type");

  if (t->is_open()) {
    switch (t->delim) {
      case Delimiter::None: {
        Marker g = p.start();
        LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
          LW_TRY_STATUS(parse_type(sub));
          return ok_status();
        }));
        return p.finish(g, NodeKind::TypeGroup);
      }
      case Delimiter::Parenthesis: {
        Marker ty = p.start();
        bool trailing_comma = false;
        size_t elems = 0;
        NodeId first = kNoNode;
        LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) -> Status {
          while (!sub.eof()) {
            LW_TRY(NodeId elem, parse_type(sub));
            if (elems == 0) first = elem;
            ++elems;
            trailing_comma = false;
            if (sub.eof()) break;
            LW_TRY_STATUS(sub.expect_punct(","));
            trailing_comma = true;
          }
          return ok_status();
        }));
        if (elems == 1 && !trailing_comma) {
          // `(Trait) + Send`: a bare trait object whose first bound is parenthesised. The
          // parentheses and the path are the TraitBound, the TypePath between them goes.
          PendingNode inner = p.node(first);
          if (allow_plus && p.peek_punct("+") && inner.kind() == NodeKind::TypePath &&
              !inner.has_child(NodeKind::QSelf)) {
            p.dissolve(first);
            return continue_bare_trait_object(p, p.finish(ty, NodeKind::TraitBound));
          }
          return p.finish(ty, NodeKind::TypeParen);
        }
        return p.finish(ty, NodeKind::TypeTuple);
      }
      case Delimiter::Bracket: {
        Marker ty = p.start();
        NodeKind kind = NodeKind::TypeSlice;
        LW_TRY_STATUS(p.group(Delimiter::Bracket, [&](Parser& sub) -> Status {
          LW_TRY_STATUS(parse_type(sub));
          if (sub.eat_punct(";")) {
            kind = NodeKind::TypeArray;
            LW_TRY_STATUS(parse_expr(sub));
          }
          return ok_status();
        }));
        return p.finish(ty, kind);
      }
      case Delimiter::Brace:
        return p.error("expected type");
    }
  }

  if (t->is_punct('!')) {
    Marker ty = p.start();
    p.bump();
    return p.finish(ty, NodeKind::TypeNever);
  }
  if (t->is_punct('&')) {
    Marker ty = p.start();
    p.bump();
    if (p.peek_lifetime()) LW_TRY_STATUS(parse_lifetime(p));
    if (p.peek_keyword("pin") && (p.peek_keyword("mut", 1) || p.peek_keyword("const", 1))) {
      p.bump();  // `&pin mut T`, `&pin const T`
      p.bump();
    } else {
      p.eat_keyword("mut");
    }
    LW_TRY_STATUS(parse_type_no_bounds(p));
    return p.finish(ty, NodeKind::TypeRef);
  }
  if (t->is_punct('*')) {
    Marker ty = p.start();
    p.bump();
    if (!p.eat_keyword("const") && !p.eat_keyword("mut")) {
      Lookahead la = p.lookahead();
      la.keyword("const");
      la.keyword("mut");
      return la.error();
    }
    LW_TRY_STATUS(parse_type_no_bounds(p));
    return p.finish(ty, NodeKind::TypePtr);
  }
  if (t->is_punct('<')) return parse_qpath(p, PathStyle::Type, NodeKind::TypePath);
  if (t->is_punct('?') || t->is_punct('~') || p.peek_lifetime()) {
    // Bare bounds starting with a modifier or a lifetime: `?Sized + A`, `'a + Trait`.
    Marker obj = p.start();
    LW_TRY_STATUS(parse_type_bounds(p, allow_plus));
    return p.finish(obj, NodeKind::TypeTraitObject);
  }

  if (t->is_ident() && !t->raw) {
    const Symbol kw = t->text;
    if (kw == "_") {
      Marker ty = p.start();
      p.bump();
      return p.finish(ty, NodeKind::TypeInfer);
    }
    if (kw == "fn" || kw == "unsafe" || kw == "extern" ||
        (kw == "safe" && (p.peek_keyword("fn", 1) || p.peek_keyword("extern", 1)))) {
      return parse_bare_fn(p);
    }
    if (kw == "for") {
      // `for<'a> fn(..)` or the bare trait object `for<'a> Trait<'a>`.
      Parser::Position save = p.position();
      LW_TRY_STATUS(parse_bound_lifetimes(p));
      bool bare_fn = p.peek_keyword("fn") || p.peek_keyword("unsafe") ||
                     p.peek_keyword("extern") || p.peek_keyword("safe");
      p.reset(save);
      if (bare_fn) return parse_bare_fn(p);
      Marker obj = p.start();
      LW_TRY_STATUS(parse_type_bounds(p, allow_plus));
      return p.finish(obj, NodeKind::TypeTraitObject);
    }
    if (kw == "impl") {
      Marker ty = p.start();
      p.bump();
      LW_TRY_STATUS(parse_type_bounds(p, allow_plus));
      return p.finish(ty, NodeKind::TypeImplTrait);
    }
    if (kw == "dyn" && peek_dyn_keyword(p)) {
      Marker ty = p.start();
      p.bump();
      LW_TRY_STATUS(parse_type_bounds(p, allow_plus));
      return p.finish(ty, NodeKind::TypeTraitObject);
    }
  }

  if (peek_path_start(p)) {
    LW_TRY(NodeId ty, parse_qpath(p, PathStyle::Type, NodeKind::TypePath));
    if (p.peek_punct("!") && p.peek(1) && p.peek(1)->is_open()) {
      // The TypePath gives way to the macro call, which starts with its Path.
      NodeId path = p.node(ty).children().front();
      p.dissolve(ty);
      Marker mac = p.start_at(path);
      LW_TRY_STATUS(parse_macro_call_after_path(p, path));
      return p.finish(mac, NodeKind::TypeMacro);
    }
    if (allow_plus && p.peek_punct("+") && !p.node(ty).has_child(NodeKind::QSelf)) {
      p.retag(ty, NodeKind::TraitBound);  // TypePath [Path] becomes TraitBound [Path]
      return continue_bare_trait_object(p, ty);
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

Expected<NodeId> parse_type(Parser& p) { return parse_type_impl(p, true); }
Expected<NodeId> parse_type_no_bounds(Parser& p) { return parse_type_impl(p, false); }

Expected<NodeId> parse_return_type(Parser& p, bool bounds) {
  if (!p.peek_punct("->")) return kNoNode;
  Marker ret = p.start();
  p.bump();
  p.bump();
  LW_TRY_STATUS(bounds ? parse_type(p) : parse_type_no_bounds(p));
  return p.finish(ret, NodeKind::ReturnType);
}

Status parse_bound(Parser& p) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  if (p.peek_lifetime()) {
    LW_TRY_STATUS(parse_lifetime(p));
    return ok_status();
  }
  if (p.peek_keyword("use") && p.peek_punct("<", 1)) {
    LW_TRY_STATUS(parse_precise_capture(p));
    return ok_status();
  }
  Marker b = p.start();
  if (p.peek_group(Delimiter::Parenthesis) || p.peek_group(Delimiter::None)) {
    // `(Trait)`, or a bound passed through a macro in an invisible group.
    Delimiter d = p.peek()->delim;
    LW_TRY_STATUS(p.group(d, [&](Parser& sub) -> Status { return parse_trait_bound_inner(sub); }));
  } else {
    LW_TRY_STATUS(parse_trait_bound_inner(p));
  }
  p.finish(b, NodeKind::TraitBound);
  return ok_status();
}

Status parse_bounds(Parser& p) {
  if (!peek_bound_start(p)) return ok_status();
  for (;;) {
    LW_TRY_STATUS(parse_bound(p));
    if (!p.peek_punct("+")) return ok_status();
    p.bump();
    if (!peek_bound_start(p)) return ok_status();
  }
}

Expected<NodeId> parse_abi(Parser& p) {
  Marker abi = p.start();
  LW_TRY_STATUS(p.expect_keyword("extern"));
  if (peek_abi_string(p)) p.bump();
  return p.finish(abi, NodeKind::Abi);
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
