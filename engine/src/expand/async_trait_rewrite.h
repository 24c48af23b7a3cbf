// The rewriting of a function recognised by `AsyncInfo::from_fn` (async_trait_shape.h): the outer
// function is emitted as written except for one statement, which is replaced by its
// instrumented version, so that the span is carried by the future the function returns and is
// named after the outer function.
//
//   AsyncBlock     the final `Box::pin(async { .. })` (any path ending in `Box::pin`) becomes
//                  `::std::boxed::Box::pin(async move { W B })`, a final `async { .. }`
//                  becomes `async move { W B }`: B is the asynchronous instrumented body of
//                  the block with the outer function's parameters recorded, W the warning
//                  block of unrecognised arguments (nothing when there are none). The block's
//                  own attributes stay in front of `async`, the call's in front of the path,
//                  and a `;` after the statement stays. Further arguments of the pinning call
//                  are dropped.
//   InnerFunction  the declaration of the inner `async fn` is rebuilt instrumented, with the
//                  outer function's name and with `self` (the parameter `_self`) and `Self`
//                  (the self type) in custom fields meaning the inner function's values. The
//                  final pinning call stays as written.
//
// The outer function's attributes, visibility and signature are emitted as written; its body's
// braces, and every token generated here, carry the call-site span.
#pragma once

#include <string_view>

#include "attr/instrument_args.h"
#include "expand/async_trait_shape.h"
#include "expand/context.h"
#include "tokens/token.h"

namespace lw::expand {

// The complete replacement of the annotated function. Errors and warnings written into the
// tokens are also reported through the context's emitter (context.h).
TokenStream gen_async(const AsyncInfo& info, const Context& ctx);

}  // namespace lw::expand
