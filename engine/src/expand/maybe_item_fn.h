// The function item as the expansion sees it: attributes, visibility and signature as syntax
// nodes, the body as plain tokens.
//
// Two ways to build one: parsing item tokens with the body left unparsed (the fallback for a
// function whose body the grammar does not accept), and converting a completely parsed
// function item (its inner attributes move out of the body, the body's statements are printed
// back). The expansion reads it through `MaybeItemFnView`.
#pragma once

#include <vector>

#include "syntax/node.h"
#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::expand {

// The spans of a group's two delimiters.
struct DelimSpan {
  Span open;
  Span close;
};

struct MaybeItemFnView;

struct MaybeItemFn {
  std::vector<syn::Node> outer_attributes;  // Attribute nodes, `#[...]`, in source order
  std::vector<syn::Node> inner_attributes;  // Attribute nodes, `#![...]`, in source order
  syn::Node visibility{syn::NodeKind::Visibility};  // no children when the item has none
  syn::Node signature{syn::NodeKind::Signature};
  DelimSpan body_braces;
  TokenStream body_tokens;  // between the body's braces

  // Attributes, visibility and signature from `p`, then inner attributes standing right
  // after the signature, then a brace group whose content is kept unparsed.
  static Expected<MaybeItemFn> parse(syn::Parser& p);
  // The same over a whole stream, which must be consumed completely.
  static Expected<MaybeItemFn> parse_tokens(const TokenStream& item);
  // From a parsed ItemFn node with a block body (consumed).
  static MaybeItemFn from_item_fn(syn::Node item_fn);

  MaybeItemFnView as_ref() const;
};

struct MaybeItemFnView {
  const std::vector<syn::Node>& outer_attributes;
  const std::vector<syn::Node>& inner_attributes;
  const syn::Node& visibility;
  const syn::Node& signature;
  const DelimSpan& body_braces;
  const TokenStream& body_tokens;
};

}  // namespace lw::expand
