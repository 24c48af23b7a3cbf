// Printing a node for a place of the expansion's own making.
//
// A `macro_rules!` macro hands its fragments over in invisible groups, and the grouping they
// give (`$e * 2` with `$e` being `1 + 2` multiplies the sum) holds as long as the compiler
// gets its own group back. Tokens that the expansion puts into a new place (a field value in
// the span's construction, a statement of a rebuilt body, the declared return type in the
// return-type guard) come back to the compiler as new invisible groups, which it reads as if
// their delimiters were not there. Printed with `print_explicit`, such a group keeps its
// meaning where dropping its delimiters would change it: an invisible group holding more than
// one token tree, as
//   - an operand of an operator (binary, unary, borrow, cast, range, assignment's left side),
//     the receiver of a method call or the base of a field, an index, `?`, `.await`, or the
//     callee of a call,
//   - the referenced type of `&` or `*const`/`*mut` when it is a trait object or an `impl`
//     type with bounds (`&$t` with `$t` being `dyn A + Send`),
//   - the pattern of `&` when it is an alternative, a range or a `mut` binding,
// is printed with parentheses in place of its invisible delimiters (the same spans). Every
// other token is printed as `print` prints it, invisible groups included.
#pragma once

#include "syntax/tree.h"

namespace lw::syn {

void print_explicit(NodeRef n, TokenStream& out);
TokenStream to_tokens_explicit(NodeRef n);

// What a walk that writes a node's tokens asks on its way (a Rewriter answers through it,
// rewrite.h): a node reached may be replaced (it writes its replacement to `out` and gives
// true, or gives false to have its own tokens written), and an identifier of the node's own
// tokens is written by the hook. The tokens of a macro invocation's body (TokenTrees) are
// copied as written, unreached.
class NodeHooks {
 public:
  virtual ~NodeHooks() = default;
  virtual bool replace(NodeRef node, TokenStream& out) = 0;
  virtual void ident(const Token& ident, TokenStream& out) = 0;
};

// Writes the tokens of `n` (not offered for replacement itself) as `print` writes them, or,
// with `explicit_groups`, as `print_explicit` does; the nodes below it and its identifiers go
// through `hooks`. A loop over an explicit stack: a tree of any depth is written.
void write_tokens(NodeRef n, NodeHooks& hooks, bool explicit_groups, TokenStream& out);

}  // namespace lw::syn
