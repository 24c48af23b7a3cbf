// `#[instrument]` on an impl block: every method of the block that has a body is instrumented
// as if the attribute, with its options, stood on it (inherent and trait impls alike, generic
// or `unsafe`). Left as written, in place:
//
//   - every item that is no method with a body (consts, types, macro invocations, `fn f();`);
//   - a `const fn`;
//   - a method that carries an attribute of its own whose path ends in `instrument`
//     (`#[instrument]`, `#[instrument(..)]`, `#[logweave_attributes::instrument]`, a facade's
//     re-export), also applied by `cfg_attr` (any predicate, anywhere in its list, nested
//     `cfg_attr`s too): that attribute instruments it later, with its own options alone.
//
// The block as a whole, not each method, answers for the options:
//
//   - `skip(a)` leaves `a` out of the methods that have a parameter `a` and means nothing to
//     the others; a name that no instrumented method has is the skip error, once, at the
//     name: `compile_error! { "attempting to skip non-existent parameter" }` after the block.
//   - The warnings of unrecognised options come once, in `const _: () = { .. };` after the
//     block (an impl block can hold no such item, and a method's body would name the method).
//
// Each method is dispatched as the attribute on a function would be: a method of async-trait
// shape (async_trait_shape.h) gets the span on its inner future, every other one goes through
// `gen_function`; its span is named after the method (or by `name = ..`). In the inner
// `async fn` of an async-trait shape, where `Self` cannot be named, `Self` in custom fields
// means the impl's self type when the inner function's `_self` parameter does not tell it (a
// path type only, else nothing changes). `default fn` keeps its `default`.
//
// Reading is lenient item by item: an item that does not parse completely but reads as a
// method with an unparsed body (attributes, visibility, signature, a brace group) is
// instrumented around its body tokens as written, as the attribute on such a function would,
// and the compiler reports the body's own errors. An item that reads neither way ends the
// reading with its error (and the expansion gives the block back as written, see
// instrument_item.h).
#pragma once

#include <optional>
#include <vector>

#include "attr/instrument_args.h"
#include "expand/diagnostics.h"
#include "expand/maybe_item_fn.h"
#include "syntax/views.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::expand {

struct ImplBlock {
  // The outer attributes, the visibility and everything up to the braces of the items (an
  // ItemImpl node without them).
  syn::Tree head;
  DelimSpan body_braces;
  syn::Tree inner_attribute_list;             // holds the inner attributes:
  std::vector<syn::Attribute> inner_attributes;  // `#![...]` at the start of the braces
  struct Item {
    syn::Tree parsed;                   // an item parsed completely, or empty:
    std::optional<MaybeItemFn> method;  // a method whose body did not parse
  };
  std::vector<Item> items;

  // Whether `item` starts as an impl block: after its outer attributes and visibility,
  // `impl`, `unsafe impl`, `const impl` or `default impl`.
  static bool starts(const TokenStream& item);
  // Reads the whole of `item` as an impl block.
  static Expected<ImplBlock> read(const TokenStream& item);
};

// The instrumented block, followed by the skip error and the warnings (when there are any).
// Errors and warnings are also reported to `diagnostics` (may be null), each once.
TokenStream gen_impl_block(ImplBlock block, const attr::InstrumentArgs& args,
                           Diagnostics* diagnostics = nullptr);

}  // namespace lw::expand
