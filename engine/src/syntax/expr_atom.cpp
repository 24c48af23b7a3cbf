// The atoms of the expression grammar, and the dispatch on the first token.
//
//   ExprLit      literal | `true` | `false`
//   ExprPath     QSelf? Path                         `x`, `Vec::<u8>::new`, `<T as Tr>::f`
//   ExprMacro    MacroCall                           `m!(..)`, `m![..]`, `m!{..}`
//   ExprStruct   QSelf? Path `{` FieldValue, ... (`..` expr?)? `}`
//   FieldValue   attrs (ident | integer) (`:` expr)?  (shorthand `S { x }`)
//   ExprTuple    `(` `)` | `(` expr `,` `)` | `(` expr, expr, ... `)`
//   ExprParen    `(` expr `)`
//   ExprArray    `[` expr, ... `]`
//   ExprRepeat   `[` expr `;` expr `]`
//   ExprGroup    an invisible group around an expression
//   ExprInfer    `_`
//   ExprBuiltin  `builtin` `#` ident TokenTrees
#include "syntax/expr_readers.h"

namespace lw::syn::exprs {

namespace {

Expected<NodeId> parse_paren_or_tuple(Parser& p) {
  Marker m = p.start();
  size_t elems = 0;
  bool trailing_comma = false;
  LW_TRY_STATUS(p.group(Delimiter::Parenthesis, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_expr(sub));
      ++elems;
      trailing_comma = false;
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
      trailing_comma = true;
    }
    return ok_status();
  }));
  return p.finish(m, elems == 1 && !trailing_comma ? NodeKind::ExprParen : NodeKind::ExprTuple);
}

Expected<NodeId> parse_array(Parser& p) {
  Marker m = p.start();
  NodeKind kind = NodeKind::ExprArray;
  LW_TRY_STATUS(p.group(Delimiter::Bracket, [&](Parser& sub) -> Status {
    bool first = true;
    while (!sub.eof()) {
      LW_TRY_STATUS(parse_expr(sub));
      if (sub.eof()) break;
      if (first && sub.peek_punct(";")) {
        kind = NodeKind::ExprRepeat;
        sub.bump();
        LW_TRY_STATUS(parse_expr(sub));
        return ok_status();
      }
      first = false;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  }));
  return p.finish(m, kind);
}

Expected<NodeId> parse_group(Parser& p) {
  Marker m = p.start();
  LW_TRY_STATUS(p.group(Delimiter::None, [&](Parser& sub) -> Status {
    LW_TRY_STATUS(parse_expr(sub));
    return ok_status();
  }));
  return p.finish(m, NodeKind::ExprGroup);
}

// The fields of a struct literal, children of the node being read (which holds its path).
Status parse_struct_fields(Parser& p) {
  return p.group(Delimiter::Brace, [&](Parser& sub) -> Status {
    while (!sub.eof()) {
      if (sub.peek_punct("..")) {
        sub.bump();
        sub.bump();
        if (!sub.eof()) {
          LW_TRY_STATUS(parse_expr(sub));
        }
        return ok_status();
      }
      Marker fv = sub.start();
      LW_TRY_STATUS(parse_outer_attrs(sub));
      const Token* t = sub.peek();
      bool named = sub.peek_ident();
      if (t && t->is_literal() && t->lit == LitKind::Integer) {
        sub.bump();
        LW_TRY_STATUS(sub.expect_punct(":"));
        LW_TRY_STATUS(parse_expr(sub));
      } else {
        if (!named) {
          LW_TRY_STATUS(sub.expect_ident());  // gives the error
        }
        sub.bump();
        if (sub.peek_punct(":") && !sub.peek_punct("::")) {
          sub.bump();
          LW_TRY_STATUS(parse_expr(sub));
        }
      }
      sub.finish(fv, NodeKind::FieldValue);
      if (sub.eof()) break;
      LW_TRY_STATUS(sub.expect_punct(","));
    }
    return ok_status();
  });
}

bool peek_macro_bang(const Parser& p) {
  if (!p.peek_punct("!")) return false;
  const Token* g = p.peek(1);
  return g && g->is_open() && g->delim != Delimiter::None;
}

// A path, then a macro invocation or a struct literal when they follow.
Expected<NodeId> parse_path_expr(Parser& p, unsigned r) {
  LW_TRY(NodeId path, parse_qpath(p, PathStyle::Expr, NodeKind::ExprPath));
  // The ExprPath holds QSelf? Path: the Path is its last child, the record just before it,
  // and a QSelf stands before the Path's first token.
  const NodeId inner = path - 1;
  const bool qualified = p.node(inner).begin() != p.node(path).begin();
  if (!qualified && peek_macro_bang(p)) {
    // The ExprPath holds the Path alone: the Path is the macro's, the ExprPath goes.
    p.dissolve(path);
    LW_TRY(NodeId call, parse_macro_call_after_path(p, inner));
    Marker m = p.start_at(call);
    return p.finish(m, NodeKind::ExprMacro);
  }
  if (!(r & kNoStruct) && p.peek_group(Delimiter::Brace)) {
    // The struct literal takes the ExprPath's place and its children (QSelf? Path).
    Marker m = p.start_at(path);
    p.dissolve(path);
    LW_TRY_STATUS(parse_struct_fields(p));
    return p.finish(m, NodeKind::ExprStruct);
  }
  return path;
}

Expected<NodeId> parse_builtin(Parser& p) {
  Marker m = p.start();
  p.bump();  // builtin
  p.bump();  // #
  LW_TRY_STATUS(p.expect_ident());
  if (!p.peek_group(Delimiter::Parenthesis)) return p.error("expected parentheses");
  LW_TRY_STATUS(p.token_trees());
  return p.finish(m, NodeKind::ExprBuiltin);
}

Expected<NodeId> single_token(Parser& p, NodeKind k) {
  Marker m = p.start();
  p.bump();
  return p.finish(m, k);
}

bool peek_closure_bar(const Parser& p, size_t n) { return p.peek_punct("|", n); }

// Whether the `{` group at token `n` is the block of the `async` or `try` before it. In a
// condition it is only when the condition's own block follows (`match async {} { .. }`);
// otherwise the word is the 2015 identifier and the group the body: `if try { .. }`,
// `match async { .. }`.
bool peek_keyword_block(const Parser& p, unsigned r, size_t n) {
  if (!p.peek_block(n)) return false;
  return !(r & kNoStruct) || p.peek_block(n + 1);
}

// The keywords that start an expression, by their text.
Expected<NodeId> parse_keyword_expr(Parser& p, unsigned r, Symbol kw) {
  if (kw == "true" || kw == "false") return single_token(p, NodeKind::ExprLit);
  if (kw == "_") return single_token(p, NodeKind::ExprInfer);
  if (kw == "if") return parse_if(p);
  if (kw == "match") return parse_match(p);
  if (kw == "while") return parse_while(p, p.start());
  if (kw == "loop") return parse_loop(p, p.start());
  if (kw == "for") {
    if (p.peek_punct("<", 1)) return parse_closure(p, r);
    return parse_for(p, p.start());
  }
  if (kw == "return" || kw == "break" || kw == "continue" || kw == "yield" || kw == "become") {
    return parse_jump(p, r);
  }
  if (kw == "let") return parse_let(p, r);
  if (kw == "unsafe") {
    if (p.peek_block(1)) return parse_keyword_block(p, NodeKind::ExprUnsafe, 1);
  } else if (kw == "const") {
    if (p.peek_block(1)) return parse_keyword_block(p, NodeKind::ExprConst, 1);
    return parse_closure(p, r);
  } else if (kw == "try") {
    if (peek_keyword_block(p, r, 1)) return parse_keyword_block(p, NodeKind::ExprTryBlock, 1);
  } else if (kw == "async") {
    size_t n = 1;
    NodeKind k = NodeKind::ExprAsync;
    if (p.peek_keyword("gen", n)) {
      k = NodeKind::ExprGen;
      ++n;
    }
    size_t bar = n;  // where a closure's `|` stands after `move` or `use`
    if (p.peek_keyword("move", n)) ++n;
    if (n == 1 ? peek_keyword_block(p, r, 1) : p.peek_block(n)) {
      return parse_keyword_block(p, k, n);
    }
    if (p.peek_keyword("move", bar) || p.peek_keyword("use", bar)) ++bar;
    if (peek_closure_bar(p, bar)) return parse_closure(p, r);
  } else if (kw == "static" || kw == "move") {
    return parse_closure(p, r);
  } else if (kw == "use") {
    if (peek_closure_bar(p, 1)) return parse_closure(p, r);
  } else if (kw == "self" || kw == "Self" || kw == "super" || kw == "crate") {
    return parse_path_expr(p, r);
  }
  // `async`, `await`, `dyn`, `try` where their construct cannot stand: 2015 identifiers
  // (`try!(..)`, `async + 1`, `dyn::f()`).
  if (is_edition_keyword(kw)) return parse_path_expr(p, r);
  return p.error("expected an expression");
}

}  // namespace

bool peek_macro_call(const Parser& p) {
  size_t n = 0;
  if (p.peek_punct("::")) n = 2;
  for (;;) {
    if (!peek_path_segment(p, n)) return false;
    ++n;
    if (!p.peek_punct("::", n)) break;
    n += 2;
  }
  if (!p.peek_punct("!", n)) return false;
  const Token* g = p.peek(n + 1);
  return g && g->is_open() && g->delim != Delimiter::None;
}

Expected<NodeId> parse_macro_path(Parser& p) { return parse_path(p, PathStyle::Mod); }

Expected<NodeId> parse_bottom(Parser& p, unsigned r) {
  const Token* t = p.peek();
  if (!t) return p.error("expected an expression");
  switch (t->kind) {
    case TokenKind::Literal:
      return single_token(p, NodeKind::ExprLit);
    case TokenKind::Open:
      switch (t->delim) {
        case Delimiter::Parenthesis: return parse_paren_or_tuple(p);
        case Delimiter::Bracket: return parse_array(p);
        case Delimiter::Brace: return parse_block_expr(p);
        case Delimiter::None:
          if (p.peek_lifetime()) return parse_labeled(p);  // `$label: loop {}`
          if (!(r & kNoStruct) && p.peek_group(Delimiter::Brace, 1) && peek_path_group(p)) {
            return parse_path_expr(p, r);  // `$p { x: 1 }`
          }
          return parse_group(p);
      }
      break;
    case TokenKind::Punct:
      if (t->ch == '|') return parse_closure(p, r);
      if (t->ch == '\'' && p.peek_lifetime()) return parse_labeled(p);
      if (peek_path_start(p)) return parse_path_expr(p, r);
      break;
    case TokenKind::Ident:
      if (!t->raw) {
        if (t->text == "builtin" && p.peek_punct("#", 1)) return parse_builtin(p);
        if (t->text == "gen") {
          // A `gen` block (from the 2024 edition on); in a condition `gen {` keeps its older
          // reading, the identifier `gen` before the block.
          if (p.peek_keyword("move", 1) && p.peek_group(Delimiter::Brace, 2)) {
            return parse_keyword_block(p, NodeKind::ExprGen, 2);
          }
          if (!(r & kNoStruct) && p.peek_group(Delimiter::Brace, 1)) {
            return parse_keyword_block(p, NodeKind::ExprGen, 1);
          }
        }
        if (is_keyword(t->text)) return parse_keyword_expr(p, r, t->text);
      }
      return parse_path_expr(p, r);
    case TokenKind::Close:
      break;
  }
  return p.error("expected an expression");
}

}  // namespace lw::syn::exprs
