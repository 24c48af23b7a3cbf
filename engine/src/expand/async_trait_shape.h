// Functions that are not `async` but build and return a future in their last expression: what
// an `async fn` in a trait becomes under the async-trait macro library, or hand-written code of
// the same shape. Instrumenting such a function as it stands would time only the construction
// of the future, so the span goes on the inner future instead (async_trait_rewrite.h).
//
// Recognised shapes, by the body's last expression statement (`;` or not):
//
//   async move { ... }                                   AsyncBlock, boxed false
//   Box::pin(async move { ... })                         AsyncBlock, boxed true
//   async fn inner(_self: &Foo, ..) { ... }  ...  Box::pin(inner(self, ..))
//                                                        InnerFunction, self type `Foo`
//
// The pinning call is recognised by its path alone: its last two segments must be `Box` and
// `pin` (`Box::pin`, `std::boxed::Box::pin`, `::std::boxed::Box::pin`, `Box::<T>::pin`), with
// no qualified self. `MyBox::pin(..)` and `Pin::new(..)` are other functions and are left
// alone. `move` is optional on the block; a parenthesised block, a variable or a call of a
// function that is not an `async fn` declared directly in the body is not recognised.
#pragma once

#include <optional>
#include <variant>

#include "syntax/views.h"

namespace lw::expand {

// Where the future of a recognised function comes from. The views name nodes of the function
// item that was examined.
struct AsyncShape {
  // An `async fn` item declared as a statement of the outer body, called as the argument of
  // the final pinning call.
  struct InnerFunction {
    syn::ItemFn item_fn;
  };
  // An `async` block: the first argument of the final pinning call (`boxed`), or the final
  // expression itself.
  struct AsyncBlock {
    syn::ExprAsync expr;
    bool boxed;
  };

  std::variant<InnerFunction, AsyncBlock> value;

  const InnerFunction* inner_function() const { return std::get_if<InnerFunction>(&value); }
  const AsyncBlock* async_block() const { return std::get_if<AsyncBlock>(&value); }
};

// What the rewriting of a recognised function needs. Refers into the function item it was
// computed from (and, for `self_type`, possibly into an impl block's head) and must not
// outlive them.
struct AsyncInfo {
  // The statement of the outer body that the rewriting replaces: the declaration of the inner
  // function, or the statement holding the final expression.
  syn::Stmt replaced_statement;
  AsyncShape shape;
  // The type `Self` stands for inside the inner function: the type of its parameter `_self`,
  // one reference level removed, when that is a path type (TypePath). Only for InnerFunction.
  syn::TypePath self_type;  // null when not known
  // The function item that carries the attribute.
  syn::ItemFn outer_function;

  // The shape of a completely parsed function item (ItemFn with a block body), or nothing for
  // an `async fn` and for every function that has none of the shapes.
  static std::optional<AsyncInfo> from_fn(syn::ItemFn item_fn);
};

}  // namespace lw::expand
