// The function item as the expansion sees it: attributes, visibility and signature as views
// of a syntax tree, the body as plain tokens; read with its body unparsed (`MaybeItemFn::
// parse`), or made from a completely parsed function item (`from_item_fn`, where the inner
// attributes move out of the body and the body's statements are printed back). The expansion
// reads it through `MaybeItemFnView`.
#pragma once

#include <vector>

#include "syntax/parser.h"
#include "syntax/views.h"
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
// statements (inner attributes at its start), as an ItemFn; the whole stream consumed. The
// tree refers to `item`'s tokens, which must outlive it.
Expected<syn::Tree> parse_item_fn(const TokenStream& item);

struct MaybeItemFn {
  std::vector<syn::Attribute> outer_attributes;  // `#[...]`, in source order
  std::vector<syn::Attribute> inner_attributes;  // `#![...]`, in source order
  syn::Visibility visibility;  // no tokens when the item has none
  syn::Signature signature;
  DelimSpan body_braces;
  // The tokens between the body's braces, where they stand: in the tree, or in `rebuilt_body`.
  TokenSlice body_tokens;
  // The body's statements printed anew, when the inner attributes moved out of the body left
  // them in a place of their own (`from_item_fn`).
  TokenStream rebuilt_body;
  // A body read unparsed (`parse`): its brace group as written, the braces included (without
  // the invisible groups of a macro's `$b:block`), where it stands in the tree. Empty for a
  // parsed body. The expansion hands this group back whole, so that the compiler reads the
  // body in its own group: a syntax error in it is reported where the compiler reported it
  // before the macro ran, and so only once.
  TokenSlice body_group;
  // The tree that the views name, when it is the MaybeItemFn's own (else the caller keeps it
  // alive). Moving a MaybeItemFn keeps its views valid; copying would not, so it is not done.
  syn::Tree tree;

  MaybeItemFn() = default;
  MaybeItemFn(const MaybeItemFn&) = delete;
  MaybeItemFn& operator=(const MaybeItemFn&) = delete;
  MaybeItemFn(MaybeItemFn&&) noexcept = default;
  MaybeItemFn& operator=(MaybeItemFn&&) noexcept = default;

  // Attributes, visibility and signature from `p`, then inner attributes standing right
  // after the signature, then a brace group whose content is kept unparsed.
  static Expected<MaybeItemFn> parse(syn::Parser& p);
  // The same over a whole stream, which must be consumed completely.
  static Expected<MaybeItemFn> parse_tokens(const TokenStream& item);
  // From a parsed function item with a block body: one whose tree the caller keeps, or one
  // that it hands over.
  static MaybeItemFn from_item_fn(syn::ItemFn item_fn);
  static MaybeItemFn from_item_fn(syn::Tree item_fn);

  MaybeItemFnView as_ref() const;
};

struct MaybeItemFnView {
  const std::vector<syn::Attribute>& outer_attributes;
  const std::vector<syn::Attribute>& inner_attributes;
  syn::Visibility visibility;
  syn::Signature signature;
  const DelimSpan& body_braces;
  TokenSlice body_tokens;
  TokenSlice body_group;
};

// Whether `item` starts as a function item: after its outer attributes and visibility, the
// qualifiers (`default`, `const`, `async`, `unsafe`, `safe`, `extern` with its ABI), then
// `fn`. Such an item that does not read is one the compiler has read as a function before the
// macro ran, and has reported the syntax errors of.
bool starts_fn_item(const TokenStream& item);

}  // namespace lw::expand
