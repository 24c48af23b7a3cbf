/*
 * Erases in one rewriting pass: each matching node is swapped for a placeholder and sets a flag,
 * read once the pass ends.
 */
#include "expand/impl_trait_eraser.h"

namespace lw::expand {

bool ImplTraitEraser::replace(syn::SyntaxView node, TokenStream& out) {
  // False leaves the node to the rewriter, which goes on to the types nested in it.
  if (!node.is(syn::NodeKind::TypeImplTrait)) return false;
  out.push(Token::ident("_", node.span()));
  erased_ = true;
  return true;
}

TokenStream erase_impl_trait(syn::Type ty, bool* changed) {
  ImplTraitEraser eraser;
  TokenStream out = syn::rewritten(ty, eraser);
  if (changed) *changed = eraser.erased();
  return out;
}

}  // namespace lw::expand
