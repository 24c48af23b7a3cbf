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

Expected<NodeId> parse_label(Parser& p) {
  Marker m = p.start();
  LW_TRY_STATUS(parse_lifetime(p));
  LW_TRY_STATUS(p.expect_punct(":"));
  return p.finish(m, NodeKind::Label);
}

// The value of `return`, `break` or `yield`, when one follows.
Status add_jump_value(Parser& p, unsigned r) {
  if (!peek_expr_start(p)) return ok_status();
  if ((r & kNoStruct) && p.peek_group(Delimiter::Brace)) return ok_status();
  LW_TRY_STATUS(parse_expr(p));
  return ok_status();
}

}  // namespace

Expected<NodeId> parse_block_expr(Parser& p) {
  Marker m = p.start();
  LW_TRY_STATUS(parse_block(p));
  return p.finish(m, NodeKind::ExprBlock);
}

Expected<NodeId> parse_keyword_block(Parser& p, NodeKind kind, size_t keywords) {
  Marker m = p.start();
  for (size_t i = 0; i < keywords; ++i) p.bump();
  LW_TRY_STATUS(parse_block(p));
  return p.finish(m, kind);
}

Expected<NodeId> parse_labeled(Parser& p) {
  // The labelled expression begins with its Label.
  Marker m = p.start();
  LW_TRY_STATUS(parse_label(p));
  if (p.peek_keyword("loop")) return parse_loop(p, m);
  if (p.peek_keyword("while")) return parse_while(p, m);
  if (p.peek_keyword("for")) return parse_for(p, m);
  if (p.peek_block()) {
    LW_TRY_STATUS(parse_block(p));
    return p.finish(m, NodeKind::ExprBlock);
  }
  Lookahead la = p.lookahead();
  la.keyword("loop");
  la.keyword("while");
  la.keyword("for");
  la.group(Delimiter::Brace);
  return la.error();
}

Expected<NodeId> parse_if(Parser& p) {
  Parser::DepthGuard guard(p);
  if (!guard.ok()) return p.too_deep();
  Marker m = p.start();
  p.bump();  // if
  LW_TRY_STATUS(parse_expr_with(p, kNoStruct | kAllowLet));
  LW_TRY_STATUS(parse_block(p));
  if (p.eat_keyword("else")) {
    if (p.peek_keyword("if")) {
      LW_TRY_STATUS(parse_if(p));
    } else if (p.peek_block()) {
      LW_TRY_STATUS(parse_block_expr(p));
    } else {
      Lookahead la = p.lookahead();
      la.keyword("if");
      la.group(Delimiter::Brace);
      return la.error();
    }
  }
  return p.finish(m, NodeKind::ExprIf);
}

Expected<NodeId> parse_match(Parser& p) {
  Marker m = p.start();
  p.bump();  // match
  LW_TRY_STATUS(parse_expr_with(p, kNoStruct));
  LW_TRY_STATUS(parse_match_arms(p));
  return p.finish(m, NodeKind::ExprMatch);
}

Status parse_match_arms(Parser& p) {
  return p.group(Delimiter::Brace, [&](Parser& sub) -> Status {
    LW_TRY_STATUS(parse_inner_attrs(sub));
    while (!sub.eof()) {
      Marker arm = sub.start();
      LW_TRY_STATUS(parse_outer_attrs(sub));
      LW_TRY_STATUS(parse_pat(sub));
      if (sub.eat_keyword("if")) {
        LW_TRY_STATUS(parse_expr_with(sub, kAllowLet));
      }
      LW_TRY_STATUS(sub.expect_punct("=>"));
      LW_TRY(NodeId body, parse_expr_with(sub, kStmt));
      bool comma_needed = !is_block_like(sub.node(body));
      if (!sub.eat_punct(",") && comma_needed && !sub.eof()) {
        return sub.error("expected `,`");
      }
      sub.finish(arm, NodeKind::Arm);
    }
    return ok_status();
  });
}

Expected<NodeId> parse_while(Parser& p, Marker start) {
  p.bump();  // while
  LW_TRY_STATUS(parse_expr_with(p, kNoStruct | kAllowLet));
  LW_TRY_STATUS(parse_block(p));
  return p.finish(start, NodeKind::ExprWhile);
}

Expected<NodeId> parse_loop(Parser& p, Marker start) {
  p.bump();  // loop
  LW_TRY_STATUS(parse_block(p));
  return p.finish(start, NodeKind::ExprLoop);
}

Expected<NodeId> parse_for(Parser& p, Marker start) {
  p.bump();  // for
  LW_TRY_STATUS(parse_pat(p));
  LW_TRY_STATUS(p.expect_keyword("in"));
  LW_TRY_STATUS(parse_expr_with(p, kNoStruct));
  LW_TRY_STATUS(parse_block(p));
  return p.finish(start, NodeKind::ExprFor);
}

Expected<NodeId> parse_jump(Parser& p, unsigned r) {
  const Symbol kw = p.peek()->text;
  Marker m = p.start();
  p.bump();  // the keyword
  if (kw == "return") {
    LW_TRY_STATUS(add_jump_value(p, kNone));
    return p.finish(m, NodeKind::ExprReturn);
  }
  if (kw == "yield") {
    LW_TRY_STATUS(add_jump_value(p, kNone));
    return p.finish(m, NodeKind::ExprYield);
  }
  if (kw == "become") {
    LW_TRY_STATUS(parse_expr(p));
    return p.finish(m, NodeKind::ExprBecome);
  }
  if (kw == "continue") {
    if (p.peek_lifetime()) {
      LW_TRY_STATUS(parse_lifetime(p));
    } else if (p.peek_any_ident()) {
      return p.error("expected a label, found an identifier");  // `continue 'a` without `'`
    }
    return p.finish(m, NodeKind::ExprContinue);
  }
  // break
  if (p.peek_lifetime()) {
    LW_TRY_STATUS(parse_lifetime(p));
    if (p.peek_punct(":") && !p.peek_punct("::")) {
      // `break 'a: loop {}` would read as a label; the compiler wants `break ('a: loop {})`.
      return p.error(
          "parentheses are required around this expression to avoid confusion with a labeled "
          "break expression");
    }
  }
  LW_TRY_STATUS(add_jump_value(p, r));
  return p.finish(m, NodeKind::ExprBreak);
}

Expected<NodeId> parse_let(Parser& p, unsigned r) {
  if (!(r & kAllowLet)) return p.error("expected an expression, found `let` statement");
  Marker m = p.start();
  p.bump();  // let
  LW_TRY_STATUS(parse_pat(p));
  if (!p.peek_punct("=") || p.peek_punct("==")) return p.error("expected `=`");
  p.bump();
  unsigned scrutinee_r = (r | kNoStruct) & ~(kStmt | kAllowLet);
  LW_TRY_STATUS(parse_assoc(p, scrutinee_r, kCompare, p.start()));
  return p.finish(m, NodeKind::ExprLet);
}

}  // namespace lw::syn::exprs
