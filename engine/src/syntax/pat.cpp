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
#include "syntax/grammar.h"

namespace lw::syn {

namespace {

Expected<NodeId> parse_pat_impl(Parser& p, bool allow_range);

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

Expected<NodeId> parse_lit_pat(Parser& p) {
  Marker lit = p.start();
  if (p.eat_punct("-")) {
    if (!p.peek_literal()) return p.error("expected literal");
  }
  p.bump();
  return p.finish(lit, NodeKind::PatLit);
}

Expected<NodeId> parse_const_pat(Parser& p) {
  Marker c = p.start();
  p.bump();  // const
  LW_TRY_STATUS(parse_block(p));
  return p.finish(c, NodeKind::PatConst);
}

// The end of a range pattern.
Expected<NodeId> parse_range_end(Parser& p) {
  if (p.peek_group(Delimiter::None)) {
    Marker g = p.start();
    LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
      LW_TRY_STATUS(parse_range_end(sub));
      return ok_status();
    }));
    return p.finish(g, NodeKind::PatGroup);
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
Expected<NodeId> maybe_range(Parser& p, NodeId start, bool allow_range) {
  int len = range_op_at(p, 0);
  if (len == 0 || !allow_range) return start;
  Marker range = p.start_at(start);
  bool inclusive = len == 3;
  for (int i = 0; i < len; ++i) p.bump();
  if (range_end_at(p, 0)) {
    LW_TRY_STATUS(parse_range_end(p));
  } else if (inclusive) {
    return p.error("inclusive range with no end");
  }
  return p.finish(range, NodeKind::PatRange);
}

// What a list of patterns held.
struct PatList {
  size_t count = 0;
  bool trailing_comma = false;
  NodeId first = kNoNode;
};

// A sequence of patterns with alternatives, separated by commas, inside a group, as children
// of the node being read.
Status parse_pat_list(Parser& p, PatList& list) {
  while (!p.eof()) {
    LW_TRY(NodeId pat, parse_pat(p));
    if (list.count == 0) list.first = pat;
    ++list.count;
    list.trailing_comma = false;
    if (p.eof()) break;
    LW_TRY_STATUS(p.expect_punct(","));
    list.trailing_comma = true;
  }
  return ok_status();
}

Expected<NodeId> parse_tuple_pat(Parser& p) {
  Marker n = p.start();
  PatList list;
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) {
    return parse_pat_list(sub, list);
  }));
  if (list.count == 1 && !list.trailing_comma &&
      p.node(list.first).kind() != NodeKind::PatRest) {
    return p.finish(n, NodeKind::PatParen);
  }
  return p.finish(n, NodeKind::PatTuple);
}

Expected<NodeId> parse_ident_pat(Parser& p) {
  Marker n = p.start();
  bool by_ref = p.eat_keyword("ref");
  bool by_mut = p.eat_keyword("mut");
  if (by_ref || by_mut) {
    LW_TRY_STATUS(p.expect_ident());
  } else {
    p.bump();
  }
  if (p.peek_punct("@")) {
    p.bump();
    LW_TRY_STATUS(parse_pat_no_top_alt(p));
  }
  return p.finish(n, NodeKind::PatIdent);
}

// The braced fields of a struct pattern, as children of the node being read.
Status parse_struct_pat_fields(Parser& p) {
  return p.group(Delimiter::Brace, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      Marker field = sub.start();
      LW_TRY_STATUS(parse_outer_attrs(sub));
      if (sub.peek_punct("..")) {
        sub.bump();
        sub.bump();
        sub.finish(field, NodeKind::PatRest);
        return ok_status();
      }
      const Token* t = sub.peek();
      bool member = (t && t->is_literal() && t->lit == LitKind::Integer) || sub.peek_ident();
      if (member && sub.peek_punct(":", 1) && !sub.peek_punct("::", 1)) {
        sub.bump();
        sub.bump();
        LW_TRY_STATUS(parse_pat(sub));
      } else if (sub.peek_keyword("box")) {
        Marker b = sub.start();
        sub.bump();
        LW_TRY_STATUS(parse_ident_pat(sub));
        sub.finish(b, NodeKind::PatBox);
      } else {
        if (!sub.peek_keyword("ref") && !sub.peek_keyword("mut") && !sub.peek_ident()) {
          LW_TRY_STATUS(sub.expect_ident());  // gives the error
        }
        LW_TRY_STATUS(parse_ident_pat(sub));
      }
      sub.finish(field, NodeKind::PatField);
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  });
}

// A pattern that starts with a path.
Expected<NodeId> parse_path_pat(Parser& p, bool allow_range) {
  LW_TRY(NodeId path, parse_qpath(p, PathStyle::Expr, NodeKind::PatPath));
  bool qualified = p.node(path).has_child(NodeKind::QSelf);
  if (!qualified && p.peek_punct("!") && p.peek(1) && p.peek(1)->is_open() &&
      p.peek(1)->delim != Delimiter::None) {
    // The PatPath gives way to the macro call, which starts with its Path.
    NodeId inner = p.node(path).children().front();
    p.dissolve(path);
    LW_TRY(NodeId call, parse_macro_call_after_path(p, inner));
    return p.finish(p.start_at(call), NodeKind::PatMacro);
  }
  // A struct or tuple-struct pattern holds the PatPath's QSelf and Path and goes on with the
  // fields.
  if (p.peek_group(Delimiter::Brace)) {
    Marker s = p.start_at(path);
    p.dissolve(path);
    LW_TRY_STATUS(parse_struct_pat_fields(p));
    return p.finish(s, NodeKind::PatStruct);
  }
  if (p.peek_group(Delimiter::Parenthesis)) {
    Marker s = p.start_at(path);
    p.dissolve(path);
    PatList list;
    LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) {
      return parse_pat_list(sub, list);
    }));
    return p.finish(s, NodeKind::PatTupleStruct);
  }
  return maybe_range(p, path, allow_range);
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

Expected<NodeId> parse_pat_impl(Parser& p, bool allow_range) {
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
        Marker g = p.start();
        LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
          LW_TRY_STATUS(parse_pat(sub));
          return ok_status();
        }));
        return maybe_range(p, p.finish(g, NodeKind::PatGroup), allow_range);  // `$lo..=$hi`
      }
      case Delimiter::Parenthesis: return parse_tuple_pat(p);
      case Delimiter::Bracket: {
        Marker n = p.start();
        PatList list;
        LW_TRY_STATUS(p.group(Delimiter::Bracket, [&](Parser& sub) {
          return parse_pat_list(sub, list);
        }));
        return p.finish(n, NodeKind::PatSlice);
      }
      case Delimiter::Brace: return p.error("expected pattern");
    }
  }
  if (t->is_literal() || t->is_punct('-') || t->is_ident("true") || t->is_ident("false")) {
    LW_TRY(NodeId lit, parse_lit_pat(p));
    return maybe_range(p, lit, allow_range);
  }
  if (t->is_punct('&')) {
    Marker n = p.start();
    bool doubled = t->spacing == Spacing::Joint && p.peek_punct("&", 1);
    p.bump();
    if (!doubled) p.eat_keyword("mut");
    LW_TRY_STATUS(parse_pat_impl(p, false));
    return p.finish(n, NodeKind::PatRef);
  }
  if (t->is_punct('.')) {
    int len = range_op_at(p, 0);
    if (len == 2 && !range_end_at(p, 2)) {
      Marker rest = p.start();
      p.bump();
      p.bump();
      return p.finish(rest, NodeKind::PatRest);
    }
    if (len != 0 && !p.peek_punct("...")) {  // `..=X`, `..X`
      Marker range = p.start();
      for (int i = 0; i < len; ++i) p.bump();
      if (!range_end_at(p, 0)) return p.error("expected pattern range end");
      LW_TRY_STATUS(parse_range_end(p));
      return p.finish(range, NodeKind::PatRange);
    }
    return p.error("expected pattern");
  }
  if (t->is_ident() && !t->raw) {
    const Symbol kw = t->text;
    if (kw == "_") {
      Marker n = p.start();
      p.bump();
      return p.finish(n, NodeKind::PatWild);
    }
    if (kw == "ref" || kw == "mut") return parse_ident_pat(p);
    if (kw == "box") {
      Marker n = p.start();
      p.bump();
      LW_TRY_STATUS(parse_pat_impl(p, false));
      return p.finish(n, NodeKind::PatBox);
    }
    if (peek_inline_const(p, 0)) {
      LW_TRY(NodeId c, parse_const_pat(p));
      return maybe_range(p, c, allow_range);
    }
  }
  if (peek_binding(p)) return parse_ident_pat(p);
  if (peek_path_start(p)) return parse_path_pat(p, allow_range);
  return p.error("expected pattern");
}

}  // namespace

Expected<NodeId> parse_pat_no_top_alt(Parser& p) { return parse_pat_impl(p, true); }

Expected<NodeId> parse_pat(Parser& p) {
  Marker alts = p.start();
  bool leading_bar = peek_or_bar(p);
  if (leading_bar) p.bump();
  LW_TRY(NodeId first, parse_pat_no_top_alt(p));
  if (!leading_bar && !peek_or_bar(p)) return first;
  while (peek_or_bar(p)) {
    p.bump();
    LW_TRY_STATUS(parse_pat_no_top_alt(p));
  }
  return p.finish(alts, NodeKind::PatOr);
}

}  // namespace lw::syn
