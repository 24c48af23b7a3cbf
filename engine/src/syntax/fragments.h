// Readers of the pieces that the expansion reads on their own, outside a file's grammar: the
// function item an attribute is given (whole, or with its body left unread), the start of an
// impl block, a list of inner attributes, the statements of a body without its braces.
#pragma once

#include <utility>

#include "syntax/parser.h"
#include "syntax/views.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::syn {

// A function item as an attribute is given it: outer attributes, visibility, signature (of
// a function that may be a trait's method, see `parse_signature`) and a block, as an ItemFn.
Expected<NodeId> parse_fn_item(Parser& p);
// The same with its body unread: outer attributes, visibility, signature, the inner
// attributes that follow the signature, then the body's brace group whole, as a TokenTrees
// node (`ItemFn::unparsed_body`), with the invisible groups of a macro's `$b:block` that may
// stand around it.
Expected<NodeId> parse_fn_item_unparsed_body(Parser& p);
// Inner attributes `#![...]` at the cursor, as the Attribute nodes of a File node (possibly
// none).
Expected<NodeId> parse_inner_attr_list(Parser& p);
// Whether the stream starts as an impl block: after its outer attributes and visibility,
// `impl`, `unsafe impl`, `const impl` or `default impl`.
bool starts_impl_block(const TokenStream& item);
// The whole stream as the statements of a block without its braces: a Block node, over
// `body`'s tokens (which must outlive it).
Expected<Tree> parse_block_content(TokenSlice body);

}  // namespace lw::syn
