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
Expected<NodePtr> parse_expr_with(Parser& p, unsigned r);
// Operators from precedence `min_prec` on; `attrs` (already read) go to the first operand.
Expected<NodePtr> parse_assoc(Parser& p, unsigned r, int min_prec, Node attrs);
// Continues after the left operand `lhs` was read.
Expected<NodePtr> parse_assoc_rest(Parser& p, unsigned r, int min_prec, NodePtr lhs);
// A unary-level expression; `attrs` go to its node.
Expected<NodePtr> parse_prefix(Parser& p, unsigned r, Node attrs);
// Postfix operators after `e`; `attrs` go to the resulting node.
Expected<NodePtr> parse_postfix(Parser& p, unsigned r, NodePtr e, Node attrs);
// An atom (expr_atom.cpp).
Expected<NodePtr> parse_bottom(Parser& p, unsigned r);

// Atoms of expr_flow.cpp: blocks and their labels, `if`, `match`, loops, jumps, `let`.
Expected<NodePtr> parse_block_expr(Parser& p);                 // `{ ... }` as ExprBlock
Expected<NodePtr> parse_labeled(Parser& p);                    // `'a: loop|while|for|{`
Expected<NodePtr> parse_if(Parser& p);
Expected<NodePtr> parse_match(Parser& p);
// The braced arms of a match, appended to `match` (also for the postfix `x.match { }`).
Status parse_match_arms(Parser& p, Node& match);
Expected<NodePtr> parse_while(Parser& p, NodePtr label);
Expected<NodePtr> parse_loop(Parser& p, NodePtr label);
Expected<NodePtr> parse_for(Parser& p, NodePtr label);
Expected<NodePtr> parse_jump(Parser& p, unsigned r);           // return break continue yield become
Expected<NodePtr> parse_let(Parser& p, unsigned r);
// `kw {` blocks: `unsafe`, `const`, `try`, `async move?`, `gen move?`, `async gen move?`.
Expected<NodePtr> parse_keyword_block(Parser& p, NodeKind kind, size_t keywords);

// Closures (expr_closure.cpp), from their first qualifier (`for<..>`, `const`, `static`,
// `async`, `move`, `use`) or `|`.
Expected<NodePtr> parse_closure(Parser& p, unsigned r);

// Whether the expression kind ends a statement without `;`: `if`, `match`, loops, blocks
// (labelled, `unsafe`, `const`, `try`).
bool is_block_like(const Node& e);

// `&` for an `&&` node, `|` for an `||` node, else 0.
char lazy_bool_op(const Node& n);

// Moves the children of `attrs` to the front of `n`.
void prepend_attrs(Node& n, Node&& attrs);

// Whether a macro invocation `path ! (...)` starts at the cursor (a path of plain segments).
bool peek_macro_call(const Parser& p);
// The path of a macro invocation (`try!` of 2015 too: `try` is a path segment).
Expected<NodePtr> parse_macro_path(Parser& p);

// Bounds the depth of the trees that loops build. A chain `a + b + c`, `x.f().g()` or
// `x as A as B` is read by a loop, but every operator nests the tree one level deeper, and
// the readers that walk a tree (printing, comparing, copying, destroying, visiting) recurse
// over its depth. So a chain keeps the depth of the tree it builds, from the depth of its
// first operand and of every operand it adds, and stops with "nesting too deep" past
// kMaxTreeDepth levels. Everything else nests only through readers that count towards
// kMaxDepth, so no tree gets deeper than kMaxTreeDepth plus a few levels per nesting level.
inline constexpr int kMaxTreeDepth = 4 * kMaxDepth;

// The depth of `n` (1 for a node of leaves only), or some value above `limit` when it is
// deeper than that.
int tree_depth(const Node& n, int limit);

class ChainDepth {
 public:
  // Before `current` (the chain so far) becomes the first child of a new node.
  void before_wrap(const Node& current) {
    if (depth_ < 0) depth_ = tree_depth(current, kMaxTreeDepth);
  }
  // After the new node `wrapped` got its other children; false past the limit.
  bool after_wrap(const Node& wrapped);

 private:
  int depth_ = -1;
};

// Wraps `inner` in a new node of kind `k` (the new node's first child).
inline NodePtr wrap(NodeKind k, NodePtr inner) {
  NodePtr n = make_node(k);
  n->children.reserve(4);  // the wrapped node, an operator, an operand: most wrappers
  n->add(std::move(inner));
  return n;
}

}  // namespace lw::syn::exprs
