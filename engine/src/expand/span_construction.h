// Span construction: the pieces of an instrumented body that concern the span.
//
//   span expression    ::logweave::span!(target: T, parent: P, L, N, a = a, b = ..., X)
//   follows-from       for cause in E { __logweave_attr_span.follows_from(cause); }
//   span statements    let __logweave_attr_span; let __logweave_attr_guard;
//                      if ::logweave::level_enabled!(L) || ::logweave::if_log_enabled!(L,
//                      { true } else { false }) { __logweave_attr_span = S; F
//                      __logweave_attr_guard = __logweave_attr_span.enter(); }
//
// with the recorded parameters left out when skipped (`skip(...)`, `skip_all`), replaced by a
// custom field of the same name, or conditional (`#[cfg(..)]`, `#[cfg_attr(..)]`: they may be
// compiled out, yet `skip(...)` may name them). A skipped name that matches no parameter turns the span
// expression into `compile_error!("attempting to skip non-existent parameter")`, spanned at
// that name. Generated tokens carry the call-site span; the user's tokens keep theirs.
#pragma once

#include <string_view>
#include <vector>

#include "attr/instrument_args.h"
#include "attr/level.h"
#include "expand/context.h"
#include "expand/params.h"
#include "syntax/views.h"
#include "tokens/token.h"

namespace lw::expand {

// The message of the skip error.
using attr::kSkipErrorMessage;

struct SpanPieces {
  attr::Level level;          // the span's level (the return event's default level)
  TokenStream level_tokens;   // L
  TokenStream follows_from;   // F: no tokens without `follows_from`
  TokenStream span_expr;      // S, or the skip error
  TokenStream target;         // T, for the events
};

// Builds the pieces, in the order: name, level, follows-from, span expression (with the values
// of the custom fields rewritten for the body's variables and the context's self type), target.
// A skip error is also reported (not in an impl block's method: the block reports it).
SpanPieces build_span_pieces(const ParamList& params, const Context& ctx);

// The span statements G around the pieces.
TokenStream span_statements(const SpanPieces& pieces);

// The span of a body's tokens: the first token's span joined with the last's (the first's
// when they cannot be joined or there is one token), the call-site span for no tokens.
Span body_span(TokenSlice block);

}  // namespace lw::expand
