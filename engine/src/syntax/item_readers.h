// The readers of the item forms, shared by item.cpp (the dispatch) and the item_*.cpp files.
// Each reader continues an item node that already holds the item's attributes and visibility
// (and a `default` token), appends the rest of the item and sets the node's kind.
#pragma once

#include "syntax/grammar.h"

namespace lw::syn::items {

Status parse_fn(Parser& p, ItemContext ctx, Node& item);             // item_fn.cpp
Expected<NodePtr> parse_signature_in(Parser& p, ItemContext ctx);

Status parse_struct(Parser& p, Node& item);                          // item_adt.cpp
Status parse_enum(Parser& p, Node& item);
Status parse_union(Parser& p, Node& item);

Status parse_trait(Parser& p, Node& item);                           // item_trait.cpp
Status parse_impl(Parser& p, Node& item);
Status parse_impl_head(Parser& p, Node& item);  // all of `parse_impl` but the braces
Status parse_foreign_mod(Parser& p, Node& item);

// `{` inner attributes, items of `ctx` `}`, appended to `into`.
Status parse_item_braces(Parser& p, ItemContext ctx, Node& into);

}  // namespace lw::syn::items
