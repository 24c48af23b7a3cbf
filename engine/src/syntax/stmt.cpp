// Blocks and statements.
//
//   Block       `{` inner-attrs statement* `}`
//   StmtLet     attrs `let` pattern (`:` type)? (`=` expr (`else` Block)?)? `;`
//               (alternatives in parentheses only: `let (A | B) = x;`)
//   StmtItem    an item (its attributes inside it)
//   StmtMacro   attrs MacroCall `;`?
//   StmtExpr    expr `;`?     (the attributes on the expression's first operand)
//   StmtEmpty   `;`
//
// An expression statement needs its `;` unless it is block-like (`if`, `match`, loops,
// blocks) or the last statement of the block. A block-like expression at the start of a
// statement ends it: `match x {} - 1` is two statements, while `{ x }.f()` continues through
// `.` and `?`.
//
// A macro invocation at the start of a statement is a statement of its own when its body is
// braced (unless `.` or `?` follows) or when `;` or the end of the block follows; otherwise it
// is the first operand of an expression: `m!(x).f();`, `m![1] + 2`.
#include <string>
#include <vector>

#include "syntax/expr_readers.h"

namespace lw::syn {

namespace {

using exprs::kStmt;

// `;` where a statement needs one, or the statement stands without one: the StmtExpr of the
// finished expression `e`.
Expected<NodeId> finish_expr_stmt(Parser& p, NodeId e) {
  Marker m = p.start_at(e);
  if (!p.eat_punct(";") && !p.eof() && !exprs::is_block_like(p.node(e))) {
    return p.error("expected `;`");
  }
  return p.finish(m, NodeKind::StmtExpr);
}

// Whether the last token of `e` ends an expression in `}` (its last operand, a closure's
// body, ...): `if a { b } else { c }`, `x + S {}`, `|| {}`, `m! {}`.
bool trailing_brace(const PendingNode& start) {
  PendingNode e = start;
  for (;;) {
    switch (e.kind()) {
      case NodeKind::ExprRef: case NodeKind::ExprAssign: case NodeKind::ExprBinary:
      case NodeKind::ExprBreak: case NodeKind::ExprLet: case NodeKind::ExprRange:
      case NodeKind::ExprReturn: case NodeKind::ExprUnary: case NodeKind::ExprYield:
      case NodeKind::ExprBecome: case NodeKind::ExprClosure: case NodeKind::ExprBox: {
        const std::vector<PendingNode::Item> items = e.items();
        if (items.empty()) return false;
        const PendingNode::Item& last = items.back();
        if (last.node == kNoNode || !is_expr_kind(e.node(last.node).kind())) return false;
        e = e.node(last.node);
        continue;
      }
      case NodeKind::ExprAsync: case NodeKind::ExprGen: case NodeKind::ExprBlock:
      case NodeKind::ExprFor: case NodeKind::ExprIf: case NodeKind::ExprLoop:
      case NodeKind::ExprMatch: case NodeKind::ExprStruct: case NodeKind::ExprTryBlock:
      case NodeKind::ExprWhile: case NodeKind::ExprConst: case NodeKind::ExprUnsafe:
        return true;
      case NodeKind::ExprMacro:
      case NodeKind::ExprCast: {
        if (e.empty()) return false;
        const Token& t = e.end()[-1];
        return t.is_close() && t.delim == Delimiter::Brace;
      }
      default:
        return false;
    }
  }
}

// What the compiler refuses as the initializer of `let ... else`: a lazy boolean
// (`let x = a || b else {}`) and an initializer ending in `}` (`let x = if a {} else {}
// else {}`), both of which would read differently.
Status check_let_else_init(Parser& p, const PendingNode& init) {
  if (char op = exprs::lazy_bool_op(init)) {
    const Token* at = init.token_punct(op);
    return p.error_at(*at, std::string("a `") + op + op +
                               "` expression cannot be directly assigned in `let...else`");
  }
  if (trailing_brace(init)) {
    return p.error_at(init.end()[-1],
                      "right curly brace `}` before `else` in a `let...else` statement not "
                      "allowed");
  }
  return ok_status();
}

// The statement begins at `attrs`, where its attributes begin. `in_group`: the statements of
// an invisible group, where the last `let` may leave its `;` to follow the group (`$s;` for a
// `$s:stmt` that was `let x = 1`).
Expected<NodeId> parse_let_stmt(Parser& p, Marker attrs, bool in_group) {
  p.bump();  // let
  LW_TRY(NodeId pat, parse_pat(p));
  if (p.node(pat).kind() == NodeKind::PatOr) {
    return p.error_at(*p.node(pat).begin(),
                      "`let` bindings require top-level or-patterns in parentheses");
  }
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump();
    LW_TRY_STATUS(parse_type(p));
  }
  if (p.peek_punct("=") && !p.peek_punct("==") && !p.peek_punct("=>")) {
    p.bump();
    LW_TRY(NodeId init, parse_expr(p));
    if (p.peek_keyword("else")) LW_TRY_STATUS(check_let_else_init(p, p.node(init)));
    if (p.eat_keyword("else")) {
      LW_TRY_STATUS(parse_block(p));
    }
  }
  if (!p.eat_punct(";") && !(in_group && p.eof())) return p.error("expected `;`");
  return p.finish(attrs, NodeKind::StmtLet);
}

Expected<NodeId> parse_macro_stmt(Parser& p, Marker attrs) {
  LW_TRY(NodeId path, exprs::parse_macro_path(p));
  LW_TRY(NodeId call, parse_macro_call_after_path(p, path));
  // The body, the call's last child: the record just before it.
  const PendingNode body = p.node(call - 1);
  bool braced = !body.empty() && body.begin()->is_open(Delimiter::Brace);
  bool continues = p.peek_punct("?") || (p.peek_punct(".") && !p.peek_punct(".."));
  if ((braced && !continues) || p.peek_punct(";") || p.eof()) {
    // The attributes, the call, its `;`.
    p.eat_punct(";");
    return p.finish(attrs, NodeKind::StmtMacro);
  }
  Marker em = p.start_at(call);
  NodeId e = p.finish(em, NodeKind::ExprMacro);
  LW_TRY(NodeId post, exprs::parse_postfix(p, kStmt, e, attrs));
  LW_TRY(NodeId full, exprs::parse_assoc_rest(p, kStmt, exprs::kAnyPrec, post));
  if (p.node(full).kind() == NodeKind::ExprRange) {
    // The compiler reads the operators after a macro statement twice over, so a range there
    // goes on: `m!(a).. + b` is `(m!(a)..) + b`.
    LW_TRY(NodeId more, exprs::parse_assoc_rest(p, kStmt, exprs::kAnyPrec, full));
    full = more;
  }
  return finish_expr_stmt(p, full);
}

// An invisible group that holds statements or an item rather than an expression (what a
// macro substitutes for `$s:stmt` or `$i:item`, or nothing for an empty repetition): an
// ExprGroup of those statements. A group that is a visibility (`$v:vis`, empty or `pub`)
// before an item belongs to the item.
bool peek_stmt_group(const Parser& p) {
  const Token* t = p.peek();
  if (!t || !t->is_open(Delimiter::None)) return false;
  if (t->match == 1) {
    Parser after = p;
    after.bump();
    return !peek_item_start(after, ItemContext::Block);
  }
  if (peek_item_start(p, ItemContext::Block)) return false;
  // A parser of the group's content, only to look: it reads nothing, builds nothing.
  Parser inner(TokenCursor(t + 1, t + t->match), t[t->match], p.state());
  return inner.peek_keyword("let") || inner.peek_punct(";") || peek_outer_attr(inner) ||
         peek_item_start(inner, ItemContext::Block);
}

Status parse_stmts_in(Parser& p, bool in_group);

// The group's ExprGroup begins at `attrs`, with the attributes before it.
Expected<NodeId> parse_stmt_group(Parser& p, Marker attrs) {
  LW_TRY_STATUS(
      p.group(Delimiter::None, [&](Parser& sub) { return parse_stmts_in(sub, true); }));
  NodeId g = p.finish(attrs, NodeKind::ExprGroup);
  Marker s = p.start_at(g);
  p.eat_punct(";");
  return p.finish(s, NodeKind::StmtExpr);
}

Expected<NodeId> parse_stmt(Parser& p, bool in_group) {
  if (p.peek_punct(";")) {
    Marker m = p.start();
    p.bump();
    return p.finish(m, NodeKind::StmtEmpty);
  }
  Marker attrs = p.start();
  LW_TRY_STATUS(parse_outer_attrs(p));
  if (p.peek_keyword("let")) return parse_let_stmt(p, attrs, in_group);
  if (peek_stmt_group(p)) return parse_stmt_group(p, attrs);
  if (peek_item_start(p, ItemContext::Block)) {
    LW_TRY(NodeId item, parse_item_after_attrs(p, ItemContext::Block, attrs));
    Marker m = p.start_at(item);
    return p.finish(m, NodeKind::StmtItem);
  }
  if (exprs::peek_macro_call(p)) return parse_macro_stmt(p, attrs);
  LW_TRY(NodeId e, exprs::parse_assoc(p, kStmt, exprs::kAnyPrec, attrs));
  return finish_expr_stmt(p, e);
}

Status parse_stmts_in(Parser& p, bool in_group) {
  while (!p.eof()) {
    LW_TRY_STATUS(parse_stmt(p, in_group));
  }
  return ok_status();
}

// The braces of a block and what they hold, in the node being read; a block passed through a
// macro (`$b:block`) keeps its invisible delimiters around the braces.
Status read_block(Parser& p) {
  if (p.peek_group(Delimiter::None) && p.peek_block()) {
    return p.group(Delimiter::None, [&](Parser& sub) { return read_block(sub); });
  }
  return p.group(Delimiter::Brace, [&](Parser& sub) -> Status {
    LW_TRY_STATUS(parse_inner_attrs(sub));
    return parse_stmts(sub);
  });
}

}  // namespace

Expected<NodeId> parse_block(Parser& p) {
  Marker m = p.start();
  LW_TRY_STATUS(read_block(p));
  return p.finish(m, NodeKind::Block);
}

Status parse_stmts(Parser& p) { return parse_stmts_in(p, false); }

}  // namespace lw::syn
