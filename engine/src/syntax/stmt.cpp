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
#include "syntax/expr_readers.h"

namespace lw::syn {

namespace {

using exprs::kStmt;

// `;` where a statement needs one, or the statement stands without one.
Status finish_expr_stmt(Parser& p, Node& stmt) {
  if (p.eat_punct(";", stmt)) return ok_status();
  const Node& e = *stmt.children.back().node;
  if (p.eof() || exprs::is_block_like(e)) return ok_status();
  return p.error("expected `;`");
}

// The expression whose last token ends `e` (its last operand, a closure's body, ...), when
// that token is a `}`: `if a { b } else { c }`, `x + S {}`, `|| {}`, `m! {}`; or null.
const Node* trailing_brace(const Node* e) {
  for (;;) {
    switch (e->kind) {
      case NodeKind::ExprRef: case NodeKind::ExprAssign: case NodeKind::ExprBinary:
      case NodeKind::ExprBreak: case NodeKind::ExprLet: case NodeKind::ExprRange:
      case NodeKind::ExprReturn: case NodeKind::ExprUnary: case NodeKind::ExprYield:
      case NodeKind::ExprBecome: case NodeKind::ExprClosure: case NodeKind::ExprBox: {
        const Element& last = e->children.back();
        if (!last.node || !is_expr_kind(last.node->kind)) return nullptr;
        e = last.node.get();
        continue;
      }
      case NodeKind::ExprAsync: case NodeKind::ExprGen: case NodeKind::ExprBlock:
      case NodeKind::ExprFor: case NodeKind::ExprIf: case NodeKind::ExprLoop:
      case NodeKind::ExprMatch: case NodeKind::ExprStruct: case NodeKind::ExprTryBlock:
      case NodeKind::ExprWhile: case NodeKind::ExprConst: case NodeKind::ExprUnsafe:
        return e;
      case NodeKind::ExprMacro:
      case NodeKind::ExprCast: {
        const Token* t = e->last_token();
        return t && t->is_close() && t->delim == Delimiter::Brace ? e : nullptr;
      }
      default:
        return nullptr;
    }
  }
}

// What the compiler refuses as the initializer of `let ... else`: a lazy boolean
// (`let x = a || b else {}`) and an initializer ending in `}` (`let x = if a {} else {}
// else {}`), both of which would read differently.
Status check_let_else_init(Parser& p, const Node& init) {
  if (char op = exprs::lazy_bool_op(init)) {
    const Token* at = init.token_punct(op);
    return p.error_at(*at, std::string("a `") + op + op +
                               "` expression cannot be directly assigned in `let...else`");
  }
  if (trailing_brace(&init)) {
    return p.error_at(*init.last_token(),
                      "right curly brace `}` before `else` in a `let...else` statement not "
                      "allowed");
  }
  return ok_status();
}

// `in_group`: the statements of an invisible group, where the last `let` may leave its `;` to
// follow the group (`$s;` for a `$s:stmt` that was `let x = 1`).
Expected<NodePtr> parse_let_stmt(Parser& p, Node attrs, bool in_group) {
  NodePtr s = make_node(NodeKind::StmtLet);
  s->children = std::move(attrs.children);
  p.bump(*s);  // let
  LW_TRY(NodePtr pat, parse_pat(p));
  if (pat->kind == NodeKind::PatOr) {
    return p.error_at(*pat->first_token(),
                      "`let` bindings require top-level or-patterns in parentheses");
  }
  s->add(std::move(pat));
  if (p.peek_punct(":") && !p.peek_punct("::")) {
    p.bump(*s);
    LW_TRY(NodePtr ty, parse_type(p));
    s->add(std::move(ty));
  }
  if (p.peek_punct("=") && !p.peek_punct("==") && !p.peek_punct("=>")) {
    p.bump(*s);
    LW_TRY(NodePtr init, parse_expr(p));
    if (p.peek_keyword("else")) LW_TRY_STATUS(check_let_else_init(p, *init));
    s->add(std::move(init));
    if (p.eat_keyword("else", *s)) {
      LW_TRY(NodePtr block, parse_block(p));
      s->add(std::move(block));
    }
  }
  if (!p.eat_punct(";", *s) && !(in_group && p.eof())) return p.error("expected `;`");
  return s;
}

Expected<NodePtr> parse_macro_stmt(Parser& p, Node attrs) {
  LW_TRY(NodePtr path, exprs::parse_macro_path(p));
  LW_TRY(NodePtr call, parse_macro_call_after_path(p, std::move(path)));
  const Token* open = call->children.back().node->first_token();
  bool braced = open && open->is_open(Delimiter::Brace);
  bool continues = p.peek_punct("?") || (p.peek_punct(".") && !p.peek_punct(".."));
  if ((braced && !continues) || p.peek_punct(";") || p.eof()) {
    NodePtr s = make_node(NodeKind::StmtMacro);
    s->children = std::move(attrs.children);
    s->add(std::move(call));
    p.eat_punct(";", *s);
    return s;
  }
  NodePtr e = exprs::wrap(NodeKind::ExprMacro, std::move(call));
  LW_TRY(NodePtr post, exprs::parse_postfix(p, kStmt, std::move(e), std::move(attrs)));
  LW_TRY(NodePtr full, exprs::parse_assoc_rest(p, kStmt, exprs::kAnyPrec, std::move(post)));
  if (full->kind == NodeKind::ExprRange) {
    // The compiler reads the operators after a macro statement twice over, so a range there
    // goes on: `m!(a).. + b` is `(m!(a)..) + b`.
    LW_TRY(NodePtr more, exprs::parse_assoc_rest(p, kStmt, exprs::kAnyPrec, std::move(full)));
    full = std::move(more);
  }
  NodePtr s = exprs::wrap(NodeKind::StmtExpr, std::move(full));
  LW_TRY_STATUS(finish_expr_stmt(p, *s));
  return s;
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
    Node skipped(NodeKind::ExprGroup);
    after.bump(skipped);
    return !peek_item_start(after, ItemContext::Block);
  }
  if (peek_item_start(p, ItemContext::Block)) return false;
  ParseState scratch;
  Parser inner(TokenCursor(t + 1, t + t->match), t[t->match], scratch);
  return inner.peek_keyword("let") || inner.peek_punct(";") || peek_outer_attr(inner) ||
         peek_item_start(inner, ItemContext::Block);
}

Status parse_stmts_in(Parser& p, Node& into, bool in_group);

Expected<NodePtr> parse_stmt_group(Parser& p, Node attrs) {
  NodePtr g = make_node(NodeKind::ExprGroup);
  g->children = std::move(attrs.children);
  LW_TRY_STATUS(
      p.group(Delimiter::None, *g, [&](Parser& sub) { return parse_stmts_in(sub, *g, true); }));
  NodePtr s = exprs::wrap(NodeKind::StmtExpr, std::move(g));
  p.eat_punct(";", *s);
  return s;
}

Expected<NodePtr> parse_stmt(Parser& p, bool in_group) {
  if (p.peek_punct(";")) {
    NodePtr s = make_node(NodeKind::StmtEmpty);
    p.bump(*s);
    return s;
  }
  Node attrs(NodeKind::Attribute);
  LW_TRY_STATUS(parse_outer_attrs(p, attrs));
  if (p.peek_keyword("let")) return parse_let_stmt(p, std::move(attrs), in_group);
  if (peek_stmt_group(p)) return parse_stmt_group(p, std::move(attrs));
  if (peek_item_start(p, ItemContext::Block)) {
    LW_TRY(NodePtr item, parse_item_after_attrs(p, ItemContext::Block, std::move(attrs)));
    return exprs::wrap(NodeKind::StmtItem, std::move(item));
  }
  if (exprs::peek_macro_call(p)) return parse_macro_stmt(p, std::move(attrs));
  LW_TRY(NodePtr e, exprs::parse_assoc(p, kStmt, exprs::kAnyPrec, std::move(attrs)));
  NodePtr s = exprs::wrap(NodeKind::StmtExpr, std::move(e));
  LW_TRY_STATUS(finish_expr_stmt(p, *s));
  return s;
}

Status parse_stmts_in(Parser& p, Node& into, bool in_group) {
  while (!p.eof()) {
    LW_TRY(NodePtr stmt, parse_stmt(p, in_group));
    into.add(std::move(stmt));
  }
  return ok_status();
}

// The braces of a block and what they hold, appended to `block`; a block passed through a
// macro (`$b:block`) keeps its invisible delimiters around the braces.
Status read_block(Parser& p, Node& block) {
  if (p.peek_group(Delimiter::None) && p.peek_block()) {
    return p.group(Delimiter::None, block, [&](Parser& sub) { return read_block(sub, block); });
  }
  return p.group(Delimiter::Brace, block, [&](Parser& sub) -> Status {
    LW_TRY_STATUS(parse_inner_attrs(sub, block));
    return parse_stmts(sub, block);
  });
}

}  // namespace

Expected<NodePtr> parse_block(Parser& p) {
  NodePtr block = make_node(NodeKind::Block);
  LW_TRY_STATUS(read_block(p, *block));
  return block;
}

Status parse_stmts(Parser& p, Node& into) { return parse_stmts_in(p, into, false); }

}  // namespace lw::syn
