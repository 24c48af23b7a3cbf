// Attributes and visibility.
//
// Attribute = `#` `!`? `[` Meta `]`. The meta's path is any run of identifiers joined by `::`
// (keywords included: `#[unsafe(no_mangle)]` is the path `unsafe` with a group); its arguments
// are a delimited group kept as opaque TokenTrees, or `=` and an expression. A meta passed
// through a macro (`#[$m]`) is an invisible group: the Meta node holds its delimiters around
// the meta's own children, and arguments may follow a path passed that way (`#[$p(..)]`).
#include "syntax/grammar.h"

namespace lw::syn {

namespace {

bool peek_attr(const Parser& p, bool inner) {
  if (!p.peek_punct("#")) return false;
  if (inner) return p.peek_punct("!", 1) && p.peek_group(Delimiter::Bracket, 2);
  return p.peek_group(Delimiter::Bracket, 1);
}

Status parse_attrs(Parser& p, bool inner) {
  while (peek_attr(p, inner)) {
    Marker attr = p.start();
    p.bump();             // #
    if (inner) p.bump();  // !
    LW_TRY_STATUS(p.group(Delimiter::Bracket, [&](Parser& sub) -> Status {
      LW_TRY_STATUS(parse_meta(sub));
      return ok_status();
    }));
    p.finish(attr, NodeKind::Attribute);
  }
  return ok_status();
}

// The argument of a visibility group that makes it a visibility: `crate`, `self`, `super`
// alone, or `in` and a path.
bool paren_is_visibility(const Parser& p) {
  const Token* open = p.peek();
  if (!open || !open->is_open(Delimiter::Parenthesis) || open->match < 2) return false;
  const Token& first = open[1];
  if (first.is_ident("in")) return true;
  if (open->match != 2) return false;  // exactly one token inside
  return first.is_ident("crate") || first.is_ident("self") || first.is_ident("super");
}

}  // namespace

bool is_visibility_group(const Token& g) {
  const Token* t = &g + 1;
  uint32_t n = g.match;  // the content is t[0] .. t[n - 2]
  if (n == 1) return true;
  if (t->is_ident("crate")) return n == 2;
  if (!t->is_ident("pub")) return false;
  if (n == 2) return true;
  return t[1].is_open(Delimiter::Parenthesis) && t[1].match + 3 == n;
}

bool peek_outer_attr(const Parser& p) { return peek_attr(p, false); }
bool peek_inner_attr(const Parser& p) { return peek_attr(p, true); }

Status parse_outer_attrs(Parser& p) { return parse_attrs(p, false); }
Status parse_inner_attrs(Parser& p) { return parse_attrs(p, true); }

Expected<NodeId> parse_meta(Parser& p) {
  Marker meta = p.start();
  if (p.peek_group(Delimiter::None)) {
    // A meta or a path passed through a macro (`#[$m]` for a `$m:meta`, `#[$p(..)]` for a
    // `$p:path`): the group's content in its invisible delimiters, then any arguments.
    LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
      LW_TRY(NodeId inner, parse_meta(sub));
      sub.dissolve(inner);  // its children are the outer meta's
      return ok_status();
    }));
  } else {
    Marker path = p.start();
    p.eat_punct("::");
    for (;;) {
      Marker seg = p.start();
      LW_TRY_STATUS(p.expect_any_ident());
      p.finish(seg, NodeKind::PathSegment);
      if (!(p.peek_punct("::") && p.peek_any_ident(2))) break;
      p.bump();
      p.bump();
    }
    p.finish(path, NodeKind::Path);
  }
  const Token* t = p.peek();
  if (t && t->is_open() && t->delim != Delimiter::None) {
    LW_TRY_STATUS(p.token_trees());
  } else if (p.peek_punct("=")) {
    p.bump();
    // `#[doc = "..."]` is by far the most common form: a lone literal needs no expression
    // parser.
    if (p.peek_literal() && !p.peek(1)) {
      Marker lit = p.start();
      p.bump();
      p.finish(lit, NodeKind::ExprLit);
    } else {
      LW_TRY_STATUS(parse_expr(p));
    }
  }
  return p.finish(meta, NodeKind::Meta);
}

Expected<NodeId> parse_visibility(Parser& p) {
  Marker vis = p.start();
  if (const Token* g = p.peek(); g && g->is_open(Delimiter::None) && is_visibility_group(*g)) {
    // A visibility passed through a macro: `$vis`, possibly empty.
    LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
      LW_TRY(NodeId inner, parse_visibility(sub));
      sub.dissolve(inner);  // its children are the outer visibility's
      return ok_status();
    }));
    return p.finish(vis, NodeKind::Visibility);
  }
  if (p.peek_keyword("pub")) {
    p.bump();
    if (paren_is_visibility(p)) {
      LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) -> Status {
        if (sub.eat_keyword("in")) {
          LW_TRY_STATUS(parse_path(sub, PathStyle::Mod));
        } else {
          sub.bump();
        }
        return ok_status();
      }));
    }
  } else if (p.peek_keyword("crate") && !p.peek_punct("::", 1)) {
    // `crate fn f()`: the crate visibility of older code.
    p.bump();
  }
  return p.finish(vis, NodeKind::Visibility);
}

}  // namespace lw::syn
