// The instrumented body of a function: the span, the user's body run inside it, and the events
// for a returned value (`ret`) or error (`err`).
//
// A synchronous body creates and enters the span when its level is enabled and runs the body
// inside (as a closure called at once when an event needs its result); an asynchronous body
// wraps the body in a future that carries the span. See gen_block.cpp for the shapes.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "attr/instrument_args.h"
#include "expand/context.h"
#include "expand/diagnostics.h"
#include "expand/span_construction.h"
#include "syntax/views.h"
#include "tokens/quote.h"
#include "tokens/token.h"

namespace lw::expand {

// How a synchronous body with events (`ret`, `err`) runs.
struct SyncEvaluation {
  // Without a type: in a closure, so that a `return` in the body ends the closure and its value
  // reaches the events. With a type T: in place, bound by `let x: T = B;`, so that the body
  // runs in the function itself (where `#[track_caller]` holds); only sound for a body that
  // cannot leave early (early_exit.h).
  std::optional<TokenStream> in_place_type;
  // Where an error about the returned value or error points (a type without `Debug` for `ret`,
  // `err` on a function that returns no `Result`): located at the declared return type. The
  // call site when there is none to point at.
  Span result_span = Span::call_site();
};

// The block that the body runs, as the result holds it: its tokens, borrowed, and the body
// span (its first token's span joined with its last's), which the shape's own tokens carry.
// The tokens need not stand in one stream: a group of parts is written into the result
// straight from where each part stands, so that a block wrapped around a large body is never
// built as a stream of its own.
struct BlockArg {
  QArg tokens;
  Span span;

  // A block that stands in a stream.
  static BlockArg of(TokenSlice block);
  // `{ parts... }`, with the spans of its two braces.
  static BlockArg braces(Span open, Span close, std::vector<QArg> parts);
};

// The instrumented body in two steps: `of` reads what the body needs of the function (its
// parameters, recorded in the span) and of the context (context.h: the arguments, the
// function's name, the self type and where a skip error is reported, as well as written into
// the tokens); `write` appends the body around a block to `out`, the block emitted unchanged
// inside it. Nothing of the function's tree is read by `write`: the tree may go in between.
// `evaluation` matters only for a synchronous body with events.
struct BlockPlan {
  static BlockPlan of(const ParamList& params, bool async_context, const Context& ctx,
                      const SyncEvaluation& evaluation = {});
  void write(const BlockArg& block, TokenStream& out) const;

  SpanPieces pieces;
  std::optional<TokenStream> ret;  // the events, when the function has them
  std::optional<TokenStream> err;
  SyncEvaluation evaluation;
  bool async_context = false;
};

// Both steps at once.
void gen_block(TokenStream& out, const BlockArg& block, const ParamList& params,
               bool async_context, const Context& ctx, const SyncEvaluation& evaluation = {});

}  // namespace lw::expand
