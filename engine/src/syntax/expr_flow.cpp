// Block and control-flow expressions.
//
//   ExprBlock     Label? Block
//   ExprUnsafe    `unsafe` Block;  ExprConst `const` Block;  ExprTryBlock `try` Block
//   ExprAsync     `async` `move`? Block
//   ExprGen       `gen` `move`? Block | `async` `gen` `move`? Block
//   Label         Lifetime `:`
//   ExprIf        `if` cond Block (`else` (ExprIf | ExprBlock))?
//   ExprMatch     `match` scrutinee `{` inner-attrs Arm* `}`
//                 (postfix: scrutinee `.` `match` `{` inner-attrs Arm* `}`)
//   Arm           attrs pattern (`if` guard)? `=>` expr `,`?   (`,` optional after a
//                 block-like body and after the last arm)
//   ExprWhile     Label? `while` cond Block
//   ExprLoop      Label? `loop` Block
//   ExprFor       Label? `for` pattern `in` expr Block
//   ExprLet       `let` pattern `=` expr                      (in conditions and guards)
//   ExprReturn    `return` expr?;  ExprYield `yield` expr?;  ExprBecome `become` expr
//   ExprBreak     `break` Lifetime? expr?;  ExprContinue `continue` Lifetime?
//
// Conditions, scrutinees and iterators take no struct literal at their top (`if x {}` is the
// path `x` and a block); conditions and guards take `let` and let chains
// (`if let Some(x) = a && b {}` is `(let Some(x) = a) && b`), the `let`s only at the top or
// joined by `&&`: not under `||`, `!`, a range or an assignment, nor in parentheses.
#include "syntax/expr_readers.h"

namespace lw::syn::exprs {

namespace {

Status add_block(Parser& p, Node& into) {
  LW_TRY(NodePtr block, parse_block(p));
  into.add(std::move(block));
  return ok_status();
}

Expected<NodePtr> parse_label(Parser& p) {
  NodePtr label = make_node(NodeKind::Label);
  LW_TRY(NodePtr lt, parse_lifetime(p));
  label->add(std::move(lt));
  LW_TRY_STATUS(p.expect_punct(":", *label));
  return label;
}

Expected<NodePtr> start_node(Parser& p, NodeKind k, NodePtr label) {
  NodePtr n = make_node(k);
  if (label) n->add(std::move(label));
  p.bump(*n);  // the keyword
  return n;
}

// The value of `return`, `break` or `yield`, when one follows.
Status add_jump_value(Parser& p, unsigned r, Node& into) {
  if (!peek_expr_start(p)) return ok_status();
  if ((r & kNoStruct) && p.peek_group(Delimiter::Brace)) return ok_status();
  LW_TRY(NodePtr value, parse_expr(p));
  into.add(std::move(value));
  return ok_status();
}

}  // namespace

Expected<NodePtr> parse_block_expr(Parser& p) {
  NodePtr n = make_node(NodeKind::ExprBlock);
  LW_TRY_STATUS(add_block(p, *n));
  return n;
}

Expected<NodePtr> parse_keyword_block(Parser& p, NodeKind kind, size_t keywords) {
  NodePtr n = make_node(kind);
  for (size_t i = 0; i < keywords; ++i) p.bump(*n);
  LW_TRY_STATUS(add_block(p, *n));
  return n;
}

Expected<NodePtr> parse_labeled(Parser& p) {
  LW_TRY(NodePtr label, parse_label(p));
  if (p.peek_keyword("loop")) return parse_loop(p, std::move(label));
  if (p.peek_keyword("while")) return parse_while(p, std::move(label));
  if (p.peek_keyword("for")) return parse_for(p, std::move(label));
  if (p.peek_block()) {
    NodePtr n = make_node(NodeKind::ExprBlock);
    n->add(std::move(label));
    LW_TRY_STATUS(add_block(p, *n));
    return n;
  }
  Lookahead la = p.lookahead();
  la.keyword("loop");
  la.keyword("while");
  la.keyword("for");
  la.group(Delimiter::Brace);
  return la.error();
}

Expected<NodePtr> parse_if(Parser& p) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  LW_TRY(NodePtr n, start_node(p, NodeKind::ExprIf, nullptr));
  LW_TRY(NodePtr cond, parse_expr_with(p, kNoStruct | kAllowLet));
  n->add(std::move(cond));
  LW_TRY_STATUS(add_block(p, *n));
  if (p.eat_keyword("else", *n)) {
    if (p.peek_keyword("if")) {
      LW_TRY(NodePtr next, parse_if(p));
      n->add(std::move(next));
    } else if (p.peek_block()) {
      LW_TRY(NodePtr block, parse_block_expr(p));
      n->add(std::move(block));
    } else {
      Lookahead la = p.lookahead();
      la.keyword("if");
      la.group(Delimiter::Brace);
      return la.error();
    }
  }
  return n;
}

Expected<NodePtr> parse_match(Parser& p) {
  LW_TRY(NodePtr n, start_node(p, NodeKind::ExprMatch, nullptr));
  LW_TRY(NodePtr scrutinee, parse_expr_with(p, kNoStruct));
  n->add(std::move(scrutinee));
  LW_TRY_STATUS(parse_match_arms(p, *n));
  return n;
}

Status parse_match_arms(Parser& p, Node& match) {
  Node* n = &match;
  return p.group(Delimiter::Brace, *n, [&](Parser& sub) -> Status {
    LW_TRY_STATUS(parse_inner_attrs(sub, *n));
    while (!sub.eof()) {
      NodePtr arm = make_node(NodeKind::Arm);
      LW_TRY_STATUS(parse_outer_attrs(sub, *arm));
      LW_TRY(NodePtr pat, parse_pat(sub));
      arm->add(std::move(pat));
      if (sub.eat_keyword("if", *arm)) {
        LW_TRY(NodePtr guard, parse_expr_with(sub, kAllowLet));
        arm->add(std::move(guard));
      }
      LW_TRY_STATUS(sub.expect_punct("=>", *arm));
      LW_TRY(NodePtr body, parse_expr_with(sub, kStmt));
      bool comma_needed = !is_block_like(*body);
      arm->add(std::move(body));
      if (!sub.eat_punct(",", *arm) && comma_needed && !sub.eof()) {
        return sub.error("expected `,`");
      }
      n->add(std::move(arm));
    }
    return ok_status();
  });
}

Expected<NodePtr> parse_while(Parser& p, NodePtr label) {
  LW_TRY(NodePtr n, start_node(p, NodeKind::ExprWhile, std::move(label)));
  LW_TRY(NodePtr cond, parse_expr_with(p, kNoStruct | kAllowLet));
  n->add(std::move(cond));
  LW_TRY_STATUS(add_block(p, *n));
  return n;
}

Expected<NodePtr> parse_loop(Parser& p, NodePtr label) {
  LW_TRY(NodePtr n, start_node(p, NodeKind::ExprLoop, std::move(label)));
  LW_TRY_STATUS(add_block(p, *n));
  return n;
}

Expected<NodePtr> parse_for(Parser& p, NodePtr label) {
  LW_TRY(NodePtr n, start_node(p, NodeKind::ExprFor, std::move(label)));
  LW_TRY(NodePtr pat, parse_pat(p));
  n->add(std::move(pat));
  LW_TRY_STATUS(p.expect_keyword("in", *n));
  LW_TRY(NodePtr iter, parse_expr_with(p, kNoStruct));
  n->add(std::move(iter));
  LW_TRY_STATUS(add_block(p, *n));
  return n;
}

Expected<NodePtr> parse_jump(Parser& p, unsigned r) {
  const Symbol kw = p.peek()->text;
  if (kw == "return") {
    LW_TRY(NodePtr n, start_node(p, NodeKind::ExprReturn, nullptr));
    LW_TRY_STATUS(add_jump_value(p, kNone, *n));
    return n;
  }
  if (kw == "yield") {
    LW_TRY(NodePtr n, start_node(p, NodeKind::ExprYield, nullptr));
    LW_TRY_STATUS(add_jump_value(p, kNone, *n));
    return n;
  }
  if (kw == "become") {
    LW_TRY(NodePtr n, start_node(p, NodeKind::ExprBecome, nullptr));
    LW_TRY(NodePtr value, parse_expr(p));
    n->add(std::move(value));
    return n;
  }
  if (kw == "continue") {
    LW_TRY(NodePtr n, start_node(p, NodeKind::ExprContinue, nullptr));
    if (p.peek_lifetime()) {
      LW_TRY(NodePtr lt, parse_lifetime(p));
      n->add(std::move(lt));
    } else if (p.peek_any_ident()) {
      return p.error("expected a label, found an identifier");  // `continue 'a` without `'`
    }
    return n;
  }
  LW_TRY(NodePtr n, start_node(p, NodeKind::ExprBreak, nullptr));
  if (p.peek_lifetime()) {
    LW_TRY(NodePtr lt, parse_lifetime(p));
    n->add(std::move(lt));
    if (p.peek_punct(":") && !p.peek_punct("::")) {
      // `break 'a: loop {}` would read as a label; the compiler wants `break ('a: loop {})`.
      return p.error(
          "parentheses are required around this expression to avoid confusion with a labeled "
          "break expression");
    }
  }
  LW_TRY_STATUS(add_jump_value(p, r, *n));
  return n;
}

Expected<NodePtr> parse_let(Parser& p, unsigned r) {
  if (!(r & kAllowLet)) return p.error("expected an expression, found `let` statement");
  LW_TRY(NodePtr n, start_node(p, NodeKind::ExprLet, nullptr));
  LW_TRY(NodePtr pat, parse_pat(p));
  n->add(std::move(pat));
  if (!p.peek_punct("=") || p.peek_punct("==")) return p.error("expected `=`");
  p.bump(*n);
  unsigned scrutinee_r = (r | kNoStruct) & ~(kStmt | kAllowLet);
  LW_TRY(NodePtr scrutinee, parse_assoc(p, scrutinee_r, kCompare, Node(NodeKind::Attribute)));
  n->add(std::move(scrutinee));
  return n;
}

}  // namespace lw::syn::exprs
