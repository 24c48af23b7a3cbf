// Patterns.
//
//   PatOr           `|`? pat (`|` pat)*           (only where alternatives are allowed)
//   PatIdent        `ref`? `mut`? ident (`@` pat)?
//   PatWild         `_'
//   PatRest         `..`                           (also `..` in a struct pattern, with attrs)
//   PatLit          `-`? literal | `true` | `false`
//   PatRange        start? (`..` | `..=` | `...`) end?   start/end: PatLit, PatPath, PatConst
//   PatPath         QSelf? Path
//   PatTupleStruct  QSelf? Path `(` pat, ... `)`
//   PatStruct       QSelf? Path `{` PatField, ... PatRest? `}`
//   PatField        attrs (ident | integer) `:` pat | attrs `box`? PatIdent (shorthand)
//   PatTuple        `(` `)` | `(` pat `,` `)` | `(` pat, pat, ... `)` | `(..)`
//   PatParen        `(` pat `)`
//   PatSlice        `[` pat, ... `]`
//   PatRef          `&` `mut`? pat                 (`&&x` is two nested PatRef nodes)
//   PatBox          `box` pat
//   PatConst        `const` Block
//   PatMacro        MacroCall                      (`deref!(x)` too)
//   PatGroup        an invisible group around a pattern (also a range's start or end)
//
// An identifier is a binding unless a path, a macro, a struct or tuple-struct pattern or a
// range continues it (`A::B`, `m!()`, `S { .. }`, `T(..)`, `a..=b`).
#include "syntax/expr_readers.h"

namespace lw::syn {

namespace {

Expected<NodePtr> parse_pat_impl(Parser& p, bool allow_range);

bool peek_or_bar(const Parser& p) { return p.peek_punct("|") && !p.peek_punct("||"); }

// A range operator at token `n`: its length, or 0.
int range_op_at(const Parser& p, size_t n) {
  if (!p.peek_punct("..", n)) return 0;
  return p.peek_punct("...", n) || p.peek_punct("..=", n) ? 3 : 2;
}

bool peek_inline_const(const Parser& p, size_t n) {
  return p.peek_keyword("const", n) && p.peek_group(Delimiter::Brace, n + 1);
}

// Whether the end of a range pattern starts at token `n`.
bool range_end_at(const Parser& p, size_t n) {
  const Token* t = p.peek(n);
  if (!t) return false;
  if (t->is_literal() || t->is_punct('-') || t->is_punct('<')) return true;
  if (t->is_open(Delimiter::None)) return true;  // `$lo..=$hi`
  if (t->is_ident("true") || t->is_ident("false")) return true;
  if (peek_inline_const(p, n)) return true;
  if (p.peek_punct("::", n)) return true;
  return peek_path_segment(p, n);
}

Expected<NodePtr> parse_lit_pat(Parser& p) {
  NodePtr lit = make_node(NodeKind::PatLit);
  if (p.eat_punct("-", *lit)) {
    if (!p.peek_literal()) return p.error("expected literal");
  }
  p.bump(*lit);
  return lit;
}

Expected<NodePtr> parse_const_pat(Parser& p) {
  NodePtr c = make_node(NodeKind::PatConst);
  p.bump(*c);  // const
  LW_TRY(NodePtr block, parse_block(p));
  c->add(std::move(block));
  return c;
}

// The end of a range pattern.
Expected<NodePtr> parse_range_end(Parser& p) {
  if (p.peek_group(Delimiter::None)) {
    NodePtr g = make_node(NodeKind::PatGroup);
    LW_TRY_STATUS(p.group(Delimiter::None, *g, [&](Parser& sub) -> Status {
      LW_TRY(NodePtr end, parse_range_end(sub));
      g->add(std::move(end));
      return ok_status();
    }));
    return g;
  }
  if (peek_inline_const(p, 0)) return parse_const_pat(p);
  const Token* t = p.peek();
  if (t && (t->is_literal() || t->is_punct('-') || t->is_ident("true") ||
            t->is_ident("false"))) {
    return parse_lit_pat(p);
  }
  return parse_qpath(p, PathStyle::Expr, NodeKind::PatPath);
}

// After a possible range start `start`: the range, or `start` itself.
Expected<NodePtr> maybe_range(Parser& p, NodePtr start, bool allow_range) {
  int len = range_op_at(p, 0);
  if (len == 0 || !allow_range) return start;
  NodePtr range = exprs::wrap(NodeKind::PatRange, std::move(start));
  bool inclusive = len == 3;
  for (int i = 0; i < len; ++i) p.bump(*range);
  if (range_end_at(p, 0)) {
    LW_TRY(NodePtr end, parse_range_end(p));
    range->add(std::move(end));
  } else if (inclusive) {
    return p.error("inclusive range with no end");
  }
  return range;
}

// A sequence of patterns with alternatives, separated by commas, inside a group.
Status parse_pat_list(Parser& p, Node& into, size_t& count, bool& trailing_comma) {
  while (!p.eof()) {
    LW_TRY(NodePtr pat, parse_pat(p));
    into.add(std::move(pat));
    ++count;
    trailing_comma = false;
    if (p.eof()) break;
    LW_TRY_STATUS(p.expect_punct(",", into));
    trailing_comma = true;
  }
  return ok_status();
}

Expected<NodePtr> parse_tuple_pat(Parser& p) {
  NodePtr n = make_node(NodeKind::PatTuple);
  size_t count = 0;
  bool trailing = false;
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, *n, [&](Parser& sub) {
    return parse_pat_list(sub, *n, count, trailing);
  }));
  if (count == 1 && !trailing && n->children[1].node->kind != NodeKind::PatRest) {
    n->kind = NodeKind::PatParen;
  }
  return n;
}

Expected<NodePtr> parse_ident_pat(Parser& p) {
  NodePtr n = make_node(NodeKind::PatIdent);
  bool by_ref = p.eat_keyword("ref", *n);
  bool by_mut = p.eat_keyword("mut", *n);
  if (by_ref || by_mut) {
    LW_TRY_STATUS(p.expect_ident(*n));
  } else {
    p.bump(*n);
  }
  if (p.peek_punct("@")) {
    p.bump(*n);
    LW_TRY(NodePtr sub, parse_pat_no_top_alt(p));
    n->add(std::move(sub));
  }
  return n;
}

Status parse_struct_pat_fields(Parser& p, Node& s) {
  return p.group(Delimiter::Brace, s, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      NodePtr field = make_node(NodeKind::PatField);
      LW_TRY_STATUS(parse_outer_attrs(sub, *field));
      if (sub.peek_punct("..")) {
        field->kind = NodeKind::PatRest;
        sub.bump(*field);
        sub.bump(*field);
        s.add(std::move(field));
        return ok_status();
      }
      const Token* t = sub.peek();
      bool member = (t && t->is_literal() && t->lit == LitKind::Integer) || sub.peek_ident();
      if (member && sub.peek_punct(":", 1) && !sub.peek_punct("::", 1)) {
        sub.bump(*field);
        sub.bump(*field);
        LW_TRY(NodePtr pat, parse_pat(sub));
        field->add(std::move(pat));
      } else if (sub.peek_keyword("box")) {
        NodePtr b = make_node(NodeKind::PatBox);
        sub.bump(*b);
        LW_TRY(NodePtr ident, parse_ident_pat(sub));
        b->add(std::move(ident));
        field->add(std::move(b));
      } else {
        if (!sub.peek_keyword("ref") && !sub.peek_keyword("mut") && !sub.peek_ident()) {
          LW_TRY_STATUS(sub.expect_ident(*field));  // gives the error
        }
        LW_TRY(NodePtr ident, parse_ident_pat(sub));
        field->add(std::move(ident));
      }
      s.add(std::move(field));
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(",", s));
    }
    return ok_status();
  });
}

// A pattern that starts with a path.
Expected<NodePtr> parse_path_pat(Parser& p, bool allow_range) {
  LW_TRY(NodePtr path, parse_qpath(p, PathStyle::Expr, NodeKind::PatPath));
  bool qualified = path->child(NodeKind::QSelf) != nullptr;
  if (!qualified && p.peek_punct("!") && p.peek(1) && p.peek(1)->is_open() &&
      p.peek(1)->delim != Delimiter::None) {
    LW_TRY(NodePtr call, parse_macro_call_after_path(p, std::move(path->children[0].node)));
    return exprs::wrap(NodeKind::PatMacro, std::move(call));
  }
  if (p.peek_group(Delimiter::Brace)) {
    path->kind = NodeKind::PatStruct;
    LW_TRY_STATUS(parse_struct_pat_fields(p, *path));
    return path;
  }
  if (p.peek_group(Delimiter::Parenthesis)) {
    path->kind = NodeKind::PatTupleStruct;
    size_t count = 0;
    bool trailing = false;
    LW_TRY_STATUS(p.group(Delimiter::Parenthesis, *path, [&](Parser& sub) {
      return parse_pat_list(sub, *path, count, trailing);
    }));
    return path;
  }
  return maybe_range(p, std::move(path), allow_range);
}

// Whether the identifier at the cursor is a binding rather than the start of a path.
bool peek_binding(const Parser& p) {
  if (!p.peek_ident()) return false;
  const Token* next = p.peek(1);
  if (!next) return true;
  if (next->is_open(Delimiter::Parenthesis) || next->is_open(Delimiter::Brace)) return false;
  if (p.peek_punct("::", 1) || p.peek_punct("!", 1)) return false;
  return range_op_at(p, 1) == 0;
}

Expected<NodePtr> parse_pat_impl(Parser& p, bool allow_range) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  const Token* t = p.peek();
  if (!t) return p.error("expected pattern");

  if (t->is_open()) {
    switch (t->delim) {
      case Delimiter::None: {
        const Token* next = p.peek(1);
        if (next && (next->is_open(Delimiter::Parenthesis) || next->is_open(Delimiter::Brace)) &&
            peek_path_group(p)) {
          return parse_path_pat(p, allow_range);  // `$p(x)`, `$p { x }`
        }
        NodePtr g = make_node(NodeKind::PatGroup);
        LW_TRY_STATUS(p.group(Delimiter::None, *g, [&](Parser& sub) -> Status {
          LW_TRY(NodePtr pat, parse_pat(sub));
          g->add(std::move(pat));
          return ok_status();
        }));
        return maybe_range(p, std::move(g), allow_range);  // `$lo..=$hi`
      }
      case Delimiter::Parenthesis: return parse_tuple_pat(p);
      case Delimiter::Bracket: {
        NodePtr n = make_node(NodeKind::PatSlice);
        size_t count = 0;
        bool trailing = false;
        LW_TRY_STATUS(p.group(Delimiter::Bracket, *n, [&](Parser& sub) {
          return parse_pat_list(sub, *n, count, trailing);
        }));
        return n;
      }
      case Delimiter::Brace: return p.error("expected pattern");
    }
  }
  if (t->is_literal() || t->is_punct('-') || t->is_ident("true") || t->is_ident("false")) {
    LW_TRY(NodePtr lit, parse_lit_pat(p));
    return maybe_range(p, std::move(lit), allow_range);
  }
  if (t->is_punct('&')) {
    NodePtr n = make_node(NodeKind::PatRef);
    bool doubled = t->spacing == Spacing::Joint && p.peek_punct("&", 1);
    p.bump(*n);
    if (!doubled) p.eat_keyword("mut", *n);
    LW_TRY(NodePtr sub, parse_pat_impl(p, false));
    n->add(std::move(sub));
    return n;
  }
  if (t->is_punct('.')) {
    int len = range_op_at(p, 0);
    if (len == 2 && !range_end_at(p, 2)) {
      NodePtr rest = make_node(NodeKind::PatRest);
      p.bump(*rest);
      p.bump(*rest);
      return rest;
    }
    if (len != 0 && !p.peek_punct("...")) {  // `..=X`, `..X`
      NodePtr range = make_node(NodeKind::PatRange);
      for (int i = 0; i < len; ++i) p.bump(*range);
      if (!range_end_at(p, 0)) return p.error("expected pattern range end");
      LW_TRY(NodePtr end, parse_range_end(p));
      range->add(std::move(end));
      return range;
    }
    return p.error("expected pattern");
  }
  if (t->is_ident() && !t->raw) {
    const Symbol kw = t->text;
    if (kw == "_") {
      NodePtr n = make_node(NodeKind::PatWild);
      p.bump(*n);
      return n;
    }
    if (kw == "ref" || kw == "mut") return parse_ident_pat(p);
    if (kw == "box") {
      NodePtr n = make_node(NodeKind::PatBox);
      p.bump(*n);
      LW_TRY(NodePtr sub, parse_pat_impl(p, false));
      n->add(std::move(sub));
      return n;
    }
    if (peek_inline_const(p, 0)) {
      LW_TRY(NodePtr c, parse_const_pat(p));
      return maybe_range(p, std::move(c), allow_range);
    }
  }
  if (peek_binding(p)) return parse_ident_pat(p);
  if (peek_path_start(p)) return parse_path_pat(p, allow_range);
  return p.error("expected pattern");
}

}  // namespace

Expected<NodePtr> parse_pat_no_top_alt(Parser& p) { return parse_pat_impl(p, true); }

Expected<NodePtr> parse_pat(Parser& p) {
  NodePtr alts;
  if (peek_or_bar(p)) {
    alts = make_node(NodeKind::PatOr);
    p.bump(*alts);
  }
  LW_TRY(NodePtr first, parse_pat_no_top_alt(p));
  if (!alts && !peek_or_bar(p)) return first;
  if (!alts) alts = make_node(NodeKind::PatOr);
  alts->add(std::move(first));
  while (peek_or_bar(p)) {
    p.bump(*alts);
    LW_TRY(NodePtr next, parse_pat_no_top_alt(p));
    alts->add(std::move(next));
  }
  return alts;
}

}  // namespace lw::syn
