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

}  // namespace lw::syn
