#include "expand/impl_trait_eraser.h"

#include "expand/syntax_access.h"

namespace lw::expand {

void ImplTraitEraser::visit_type(syn::Node& ty) {
  if (ty.kind != syn::NodeKind::TypeImplTrait) {
    walk(ty);
    return;
  }
  syn::Node infer(syn::NodeKind::TypeInfer);
  infer.add(Token::ident("_", node_span(ty)));
  ty = std::move(infer);
}

syn::Node erase_impl_trait(const syn::Node& ty) {
  syn::Node copy = ty;
  ImplTraitEraser().apply(copy);
  return copy;
}

}  // namespace lw::expand
