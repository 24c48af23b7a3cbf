// The function item as the expansion sees it: attributes, visibility and signature as syntax
// nodes, the body as plain tokens; and the function item's grammar, read completely
// (`parse_item_fn`) or with its body unparsed (`MaybeItemFn::parse`), both from one reader of
// the head.
//
// Two ways to build a MaybeItemFn: parsing item tokens with the body left unparsed (the
// fallback for a function whose body the grammar does not accept), and converting a completely
// parsed function item (its inner attributes move out of the body, the body's statements are
// printed back). The expansion reads it through `MaybeItemFnView`.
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

// A complete function item: outer attributes, visibility, signature and a block of parsed
// statements (inner attributes at its start), as an ItemFn node; the whole stream consumed.
Expected<syn::NodePtr> parse_item_fn(const TokenStream& item);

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
