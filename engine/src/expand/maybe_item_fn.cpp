#include "expand/maybe_item_fn.h"

#include <utility>

#include "expand/syntax_access.h"
#include "syntax/explicit_groups.h"
#include "syntax/grammar.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

namespace {

// The head of a function item, its outer attributes, visibility and signature, appended to
// `into`.
Status parse_head(syn::Parser& p, Node& into) {
  LW_TRY_STATUS(syn::parse_outer_attrs(p, into));
  LW_TRY(syn::NodePtr vis, syn::parse_visibility(p));
  into.add(std::move(vis));
  LW_TRY(syn::NodePtr sig, syn::parse_signature(p));
  into.add(std::move(sig));
  return ok_status();
}

// Moves the Attribute children of `holder` to the outer or the inner list, by style.
void split_attributes(Node& holder, MaybeItemFn& f) {
  for (auto& e : holder.children) {
    if (!e.node || e.node->kind != NodeKind::Attribute) continue;
    auto& list = attr_is_inner(*e.node) ? f.inner_attributes : f.outer_attributes;
    list.push_back(std::move(*e.node));
  }
}

// The body's braces and their content, token for token, appended to `body`; the invisible
// groups of a macro's `$b:block` around them are left out.
Status read_body(syn::Parser& p, Node& body) {
  if (p.peek_group(Delimiter::None) && p.peek_block()) {
    Node delims(NodeKind::TokenTrees);
    return p.group(Delimiter::None, delims, [&body](syn::Parser& sub) {
      return read_body(sub, body);
    });
  }
  return p.group(Delimiter::Brace, body, [&body](syn::Parser& sub) {
    while (!sub.eof()) sub.bump(body);
    return ok_status();
  });
}

}  // namespace

Expected<syn::NodePtr> parse_item_fn(const TokenStream& item) {
  return syn::parse_all(item, [](syn::Parser& p) -> Expected<syn::NodePtr> {
    syn::NodePtr f = syn::make_node(NodeKind::ItemFn);
    LW_TRY_STATUS(parse_head(p, *f));
    LW_TRY(syn::NodePtr block, syn::parse_block(p));
    f->add(std::move(block));
    return f;
  });
}

Expected<MaybeItemFn> MaybeItemFn::parse(syn::Parser& p) {
  MaybeItemFn f;
  Node head(NodeKind::ItemFn);  // only a holder for the head's parts
  LW_TRY_STATUS(parse_head(p, head));
  split_attributes(head, f);
  f.visibility = std::move(*head.child(NodeKind::Visibility));
  f.signature = std::move(*head.child(NodeKind::Signature));
  Node inner(NodeKind::File);
  LW_TRY_STATUS(syn::parse_inner_attrs(p, inner));
  split_attributes(inner, f);
  // The body: a brace group whose content is taken token for token, unparsed; a macro's
  // `$b:block` brings it in an invisible group, which is left out.
  Node body(NodeKind::TokenTrees);
  LW_TRY_STATUS(read_body(p, body));
  auto& toks = body.children;  // Open, the content, Close
  f.body_braces = DelimSpan{toks.front().token.span, toks.back().token.span};
  std::vector<Token> content;
  content.reserve(toks.size() - 2);
  for (size_t i = 1; i + 1 < toks.size(); ++i) content.push_back(std::move(toks[i].token));
  f.body_tokens = TokenStream(std::move(content));
  return f;
}

Expected<MaybeItemFn> MaybeItemFn::parse_tokens(const TokenStream& item) {
  syn::ParseState state;
  syn::Parser p(item, state);
  Expected<MaybeItemFn> f = parse(p);
  if (!f.ok()) return f;
  Status st = p.finish();
  if (!st.ok()) return std::move(st).error();
  return f;
}

MaybeItemFn MaybeItemFn::from_item_fn(Node item_fn) {
  MaybeItemFn f;
  split_attributes(item_fn, f);
  Node* block = item_fn.child(NodeKind::Block);
  size_t inner_before = f.inner_attributes.size();
  if (block) split_attributes(*block, f);
  // Without inner attributes the statements are the body's whole content, which the compiler
  // gets back as its own; after attributes that moved out they are in a place of their own.
  bool rebuilt = f.inner_attributes.size() != inner_before;
  if (Node* vis = item_fn.child(NodeKind::Visibility)) f.visibility = std::move(*vis);
  if (Node* sig = item_fn.child(NodeKind::Signature)) f.signature = std::move(*sig);
  if (!block) return f;
  // The statements printed back one after another: everything in the block but its braces
  // (and the invisible group of a macro's `$b:block` around them) and its (already moved out)
  // inner attributes.
  auto& ch = block->children;
  size_t first = 0;
  size_t last = ch.size();
  while (last - first >= 2 && !ch[first].node && ch[first].token.is_open(Delimiter::None)) {
    ++first;
    --last;
  }
  for (size_t i = first; i < last; ++i) {
    const auto& e = ch[i];
    if (!e.node) {
      if (e.token.is_open(Delimiter::Brace) && i == first) {
        f.body_braces.open = e.token.span;
      } else if (e.token.is_close() && i + 1 == last) {
        f.body_braces.close = e.token.span;
      } else {
        f.body_tokens.push(e.token);
      }
      continue;
    }
    if (e.node->kind == NodeKind::Attribute) continue;  // moved-from inner attributes
    if (rebuilt) {
      syn::print_explicit(*e.node, f.body_tokens);
    } else {
      syn::print(*e.node, f.body_tokens);
    }
  }
  return f;
}

MaybeItemFnView MaybeItemFn::as_ref() const {
  return MaybeItemFnView{outer_attributes, inner_attributes, visibility,
                         signature,        body_braces,      body_tokens};
}

}  // namespace lw::expand
