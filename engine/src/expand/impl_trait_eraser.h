// Replacing every `impl Trait` type by the placeholder `_`, as the type of the fake-return
// guard needs: `Result<impl Display, E>` becomes `Result<_, E>`.
#pragma once

#include "syntax/rewrite.h"
#include "syntax/views.h"
#include "tokens/token.h"

namespace lw::expand {

// The tokens of a type with every `impl Trait` written as the inferred type `_`, carrying the
// span of the replaced type (first token joined with last); nothing inside it is looked at.
// Nested types are erased too; macro tokens are not. The type itself is not changed.
class ImplTraitEraser : public syn::Rewriter {
 public:
  bool replace(syn::SyntaxView node, TokenStream& out) override;
  // Whether some `impl Trait` was replaced.
  bool erased() const { return erased_; }

 private:
  bool erased_ = false;
};

// The tokens of `ty`, erased; `changed` (may be null) tells whether anything was.
TokenStream erase_impl_trait(syn::Type ty, bool* changed = nullptr);

}  // namespace lw::expand
