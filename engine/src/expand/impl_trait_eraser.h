// Replacing every `impl Trait` type by the placeholder `_`, as the type of the fake-return
// guard needs: `Result<impl Display, E>` becomes `Result<_, E>`.
#pragma once

#include "syntax/node.h"
#include "syntax/visit.h"

namespace lw::expand {

// Applied to a type, changes it in place: an `impl Trait` type becomes the inferred type `_`
// carrying the span of the replaced type (first token joined with last); nothing inside it is
// visited. Every other type is walked, so nested ones are erased too; macro tokens are not.
class ImplTraitEraser : public syn::VisitorMut {
 public:
  void visit_type(syn::Node& ty) override;
  // The entry point for a whole type (the visitor's callbacks only see nested nodes).
  void apply(syn::Node& ty) { visit_type(ty); }
};

// A copy of `ty` with every `impl Trait` erased; `ty` is not changed.
syn::Node erase_impl_trait(const syn::Node& ty);

}  // namespace lw::expand
