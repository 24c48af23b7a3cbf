// The readers of the expression grammar, shared by expr.cpp (operators and precedence),
// expr_postfix.cpp, expr_atom.cpp, expr_flow.cpp, expr_closure.cpp and stmt.cpp.
//
// An expression is read in three layers, loosest first:
//   assoc    binary operators, casts, ranges and assignments by precedence (a loop that
//            recurses only for the right operand of a tighter or right-associative operator)
//   prefix   unary operators, borrows and `box` over a postfix expression
//   postfix  an atom followed by `?`, `.field`, `.method()`, `.await`, calls and indexing
// and the atoms ("bottom": literals, paths, blocks, control flow, closures, jumps, ...).
#pragma once

#include "syntax/grammar.h"

namespace lw::syn::exprs {

// What the context of an expression forbids or allows, as bits.
enum Restriction : unsigned {
  kNone = 0,
  // A statement: a block-like expression at its start ends it, so `match x {} - 1` is two
  // statements and `{ x } [0]` is a block and an array; `.` and `?` still continue it.
  kStmt = 1,
  // `path {` is not a struct literal: the conditions of `if` and `while`, the scrutinee of
  // `match`, the iterator of `for`.
  kNoStruct = 2,
  // `let` expressions are allowed (conditions, let chains, match guards).
  kAllowLet = 4,
};

// Binding power of the operators, loosest first. An operator applies when its level is at
// least the reader's minimum.
enum Prec : int {
  kAnyPrec = 0,
  kAssign,   // = += -= ... (right-associative)
  kRange,    // .. ..= (the right operand is optional; no chaining)
  kOr,       // ||
  kAnd,      // &&
  kCompare,  // == != < > <= >= (no chaining)
  kBitOr,    // |
  kBitXor,   // ^
  kBitAnd,   // &
  kShift,    // << >>
  kSum,      // + -
  kProduct,  // * / %
  kCast,     // as
};

// Outer attributes, then a whole expression.
Expected<NodeId> parse_expr_with(Parser& p, unsigned r);
// Operators from precedence `min_prec` on; the attributes read since the marker `attrs` go to
// the first operand (`p.start()` for none).
Expected<NodeId> parse_assoc(Parser& p, unsigned r, int min_prec, Marker attrs);
// Continues after the left operand `lhs` was read.
Expected<NodeId> parse_assoc_rest(Parser& p, unsigned r, int min_prec, NodeId lhs);
// A unary-level expression; the attributes read since `attrs` go to its node.
Expected<NodeId> parse_prefix(Parser& p, unsigned r, Marker attrs);
// Postfix operators after `e`; the attributes read since `attrs` go to the resulting node.
Expected<NodeId> parse_postfix(Parser& p, unsigned r, NodeId e, Marker attrs);
// An atom (expr_atom.cpp).
Expected<NodeId> parse_bottom(Parser& p, unsigned r);

// Atoms of expr_flow.cpp: blocks and their labels, `if`, `match`, loops, jumps, `let`.
Expected<NodeId> parse_block_expr(Parser& p);                 // `{ ... }` as ExprBlock
Expected<NodeId> parse_labeled(Parser& p);                    // `'a: loop|while|for|{`
Expected<NodeId> parse_if(Parser& p);
Expected<NodeId> parse_match(Parser& p);
// The braced arms of a match, as children of the node being read (also for the postfix
// `x.match { }`).
Status parse_match_arms(Parser& p);
Expected<NodeId> parse_while(Parser& p, Marker start);
Expected<NodeId> parse_loop(Parser& p, Marker start);
Expected<NodeId> parse_for(Parser& p, Marker start);
Expected<NodeId> parse_jump(Parser& p, unsigned r);           // return break continue yield become
Expected<NodeId> parse_let(Parser& p, unsigned r);
// `kw {` blocks: `unsafe`, `const`, `try`, `async move?`, `gen move?`, `async gen move?`.
Expected<NodeId> parse_keyword_block(Parser& p, NodeKind kind, size_t keywords);

// Closures (expr_closure.cpp), from their first qualifier (`for<..>`, `const`, `static`,
// `async`, `move`, `use`) or `|`.
Expected<NodeId> parse_closure(Parser& p, unsigned r);

// Whether the expression kind ends a statement without `;`: `if`, `match`, loops, blocks
// (labelled, `unsafe`, `const`, `try`).
bool is_block_like(const PendingNode& e);

// `&` for an `&&` node, `|` for an `||` node, else 0.
char lazy_bool_op(const PendingNode& n);

// Whether a macro invocation `path ! (...)` starts at the cursor (a path of plain segments).
bool peek_macro_call(const Parser& p);
// The path of a macro invocation (`try!` of 2015 too: `try` is a path segment).
Expected<NodeId> parse_macro_path(Parser& p);

}  // namespace lw::syn::exprs
