// The function wrapper: the annotated function rebuilt around its instrumented body.
//
// Attributes, visibility and signature are emitted as written (a where clause without
// predicates left out); the new body, in the braces of the user's body, holds the inner
// attributes, the warning block of the arguments and the body built by `gen_block` from
//
//   { #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression,
//     clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore,
//     clippy::needless_return, clippy::unreachable)]
//     if false { let __logweave_attr_fake_return: T = loop {}; return __logweave_attr_fake_return; }
//     { body } }
//
// The unreachable fake return ties the body's type to the declared return type T (with every
// `impl Trait` erased to `_`; `()` without a return type). The guard carries the span of the
// return type (the function's identifier without one), except the tokens of T. A function
// declared `-> !` gets no guard (`!` cannot be named as the type of a `let` on stable Rust,
// and its body, the function's own tail, is checked against `!` directly) and no events (it
// never returns).
//
// With `ret` or `err` the body runs in a closure (gen_block.h), unless the function is
// `#[track_caller]`: then it runs in place when it cannot leave early (early_exit.h), and
// otherwise a warning at `track_caller` says that the attribute does not reach the body
// (track_caller.h); that warning block follows the one of the arguments.
#pragma once

#include <string_view>

#include "attr/instrument_args.h"
#include "expand/context.h"
#include "expand/diagnostics.h"
#include "expand/gen_block.h"
#include "expand/maybe_item_fn.h"
#include "syntax/views.h"
#include "tokens/quote.h"
#include "tokens/token.h"

namespace lw::expand {

// The answer in two steps, so that the function's tree may go before the body, as large as
// the item, is written into the answer: `plan_function` reads the item (its views and its
// tree) and reports what the expansion reports; `write` gives the answer, reading only the
// body's tokens, which must outlive the plan (they stand in the item, or in the statements
// printed anew: not in the tree's records). The context (context.h) is handed on to
// `gen_block`; the warnings of its arguments are reported (but in an impl block's method), as
// are the errors `gen_block` reports.
struct FunctionPlan {
  TokenStream write() &&;
  // The same answer written in `item`'s own tokens, when the body stands there (else as
  // `write`): the answer's other tokens are written beside, the body moved to its place in
  // the item, and they put around it. No second stream as large as the body is made. The item
  // is read only for the body; the tree that refers to it must be gone.
  TokenStream write_over(TokenStream&& item) &&;

  TokenStream head;   // attributes, visibility, signature, `{`, inner attributes, warnings
  TokenStream guard;  // the fake return
  TokenSlice body;    // the body's statements (or the body's group as written), borrowed
  bool body_braced;   // written in braces of the call site (not a group as written)
  BlockPlan block;
  Span close;         // the body's `}`

 private:
  TokenStream write_with(QArg body_tokens) &&;
};
FunctionPlan plan_function(const MaybeItemFnView& item, const Context& ctx);

// Both steps at once.
TokenStream gen_function(const MaybeItemFnView& item, const Context& ctx);

// The fake-return guard for a signature (exposed for tests); no tokens for `-> !`.
TokenStream fake_return_guard(syn::Signature signature);

}  // namespace lw::expand
