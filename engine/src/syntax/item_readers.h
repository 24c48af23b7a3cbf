// The readers of the item forms, shared by item.cpp (the dispatch) and the item_*.cpp files.
// Each reader continues an item that began at the marker `item` (its attributes, visibility
// and a `default` token already read), reads the rest of the item and finishes the item's node
// with its kind.
#pragma once

#include "syntax/grammar.h"

namespace lw::syn::items {

Expected<NodeId> parse_fn(Parser& p, ItemContext ctx, Marker item);             // item_fn.cpp
Expected<NodeId> parse_signature_in(Parser& p, ItemContext ctx);

Expected<NodeId> parse_struct(Parser& p, Marker item);                          // item_adt.cpp
Expected<NodeId> parse_enum(Parser& p, Marker item);
Expected<NodeId> parse_union(Parser& p, Marker item);

Expected<NodeId> parse_trait(Parser& p, Marker item);                           // item_trait.cpp
Expected<NodeId> parse_impl(Parser& p, Marker item);
Expected<NodeId> parse_impl_head(Parser& p, Marker item);  // all of `parse_impl` but the braces
Expected<NodeId> parse_foreign_mod(Parser& p, Marker item);

// `{` inner attributes, items of `ctx` `}`: the items are children of the node being read.
Status parse_item_braces(Parser& p, ItemContext ctx);

}  // namespace lw::syn::items
