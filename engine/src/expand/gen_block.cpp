// The body shapes. With B the block, G the span statements, S the span expression, F the
// follows-from statements, R the return event and E the error event:
//
// synchronous (generated tokens with the body span), with C the helper that calls a closure
// once, `fn __logweave_attr_call_once<R, F: ::logweave::__private::FnOnce() -> R>(
// __logweave_attr_body: F) -> R { __logweave_attr_body() }`:
//   neither    #[allow(clippy::suspicious_else_formatting)]
//              { G #[warn(clippy::suspicious_else_formatting)] B }
//   ret        G C let x = __logweave_attr_call_once(move || B); R; x
//   err        G C match __logweave_attr_call_once(move || B) {
//                #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { E; Err(e) } }
//   both       the same with `Ok(x) => { R; Ok(x) }`
// The closure goes through C, not `(move || B)()`: bound by `FnOnce`, it may give away what it
// captured, so that a body returning `&mut self.n` from `&mut self` compiles as it does
// without the macro (a closure called at once is inferred `FnMut`, and then it cannot).
// Evaluated in place (SyncEvaluation with a type T), there is no C and no closure:
//   ret        G let x: T = B; R; x
//   err, both  G let x: T = B; match x { ...the same arms... }
//
// asynchronous: a future U (generated tokens with the body span)
//   neither    async move B
//   ret        async move { let x = async move B.await; R; x }
//   err        async move { match async move B.await { #[allow(clippy::unit_arg)]
//                Ok(x) => Ok(x), Err(e) => { E; Err(e) } } }
//   both       async move { let __match_scrutinee = async move B.await;
//                match __match_scrutinee { ... Ok(x) => { R; Ok(x) }, ... } }
// in (call-site span)
//   let __logweave_attr_span = S; let __logweave_instrument_future = U;
//   if !__logweave_attr_span.is_disabled() { F ::logweave::Instrument::instrument(
//   __logweave_instrument_future, __logweave_attr_span).await }
//   else { __logweave_instrument_future.await }
#include "expand/gen_block.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tokens/quote.h"

namespace lw::expand {

namespace {

using attr::FormatMode;

// `::logweave::event!(target: T, L, error = %e)` (`?e` for FormatMode::Debug).
TokenStream error_event(const attr::EventArgs& err, const TokenStream& target, Span at) {
  TokenStream level = err.level_or(attr::Level::Error).tokens();
  const char* tmpl = err.mode == FormatMode::Debug
                         ? "::logweave::event!(target: #target, #level, error = ?e)"
                         : "::logweave::event!(target: #target, #level, error = %e)";
  return quote(at, tmpl, {{"target", target}, {"level", level}});
}

// `::logweave::event!(target: T, L, return = ?x)` (`%x` for FormatMode::Display).
TokenStream return_event(const attr::EventArgs& ret, const TokenStream& target,
                         attr::Level span_level, Span at) {
  TokenStream level = ret.level_or(std::move(span_level)).tokens();
  const char* tmpl = ret.mode == FormatMode::Display
                         ? "::logweave::event!(target: #target, #level, return = %x)"
                         : "::logweave::event!(target: #target, #level, return = ?x)";
  return quote(at, tmpl, {{"target", target}, {"level", level}});
}

// `fn __logweave_attr_call_once<R, F: ::logweave::__private::FnOnce() -> R>(
// __logweave_attr_body: F) -> R { __logweave_attr_body() }`. Nothing in it can be taken by a
// name of the user's: the bound is a full path (through the framework, which names `core` in
// every edition and without the standard library; a trait `FnOnce` of the user's, or none in
// a module without the prelude, does not change it), and the parameter has a name of the
// expansion's own (a pattern `f` would be a constant `f` in scope).
TokenStream call_once_helper(Span span) {
  return quote(span,
               "fn __logweave_attr_call_once<R, F: ::logweave::__private::FnOnce() -> R>("
               "__logweave_attr_body: F) -> R { __logweave_attr_body() }");
}

// The arms that match the body's result when `err` is given, in braces:
// `{ #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { E; Err(e) } }` (`{ R; Ok(x) }` with
// `ret`). They have the position `at` (the declared return type): when the function returns no
// `Result`, the compiler's error about the `Ok(x)` pattern points there.
TokenStream result_arms(const std::optional<TokenStream>& ret, const TokenStream& err, Span at) {
  TokenStream none;
  return quote(at,
               ret ? "{ #[allow(clippy::unit_arg)] Ok(x) => { #R; Ok(x) }, "
                     "Err(e) => { #E; Err(e) } }"
                   : "{ #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { #E; Err(e) } }",
               {{"R", ret ? *ret : none}, {"E", err}});
}

// The span of the arms: the result span, else the body span as the rest of the shape.
Span arms_span(const SyncEvaluation& evaluation, Span body) {
  return evaluation.result_span.is_call_site() ? body : evaluation.result_span;
}

void sync_body(TokenStream& out, const QArg& block, const TokenStream& statements,
               const std::optional<TokenStream>& ret, const std::optional<TokenStream>& err,
               const SyncEvaluation& evaluation, Span span) {
  TokenStream none;
  if (!ret && !err) {
    quote_into(out, span,
               "#[allow(clippy::suspicious_else_formatting)] "
               "{ #G #[warn(clippy::suspicious_else_formatting)] #B }",
               {{"B", block}, {"G", statements}});
    return;
  }
  // The head binds or yields the body's value; the body is copied into the result only once.
  const bool in_place = evaluation.in_place_type.has_value();
  std::string tmpl = in_place ? "#G let x: #T = #B; " : "#G #C ";
  if (!err) {
    tmpl += in_place ? "#R; x" : "let x = __logweave_attr_call_once(move || #B); #R; x";
  } else {
    tmpl += in_place ? "match x #A" : "match __logweave_attr_call_once(move || #B) #A";
  }
  quote_into(out, span, tmpl,
             {{"B", block},
              {"C", in_place ? none : call_once_helper(span)},
              {"G", statements},
              {"T", in_place ? *evaluation.in_place_type : none},
              {"R", ret ? *ret : none},
              {"A", err ? result_arms(ret, *err, arms_span(evaluation, span)) : none}});
}

// The future U, written where the asynchronous shape binds it.
void async_future(TokenStream& out, const QArg& block, const std::optional<TokenStream>& ret,
                  const std::optional<TokenStream>& err, Span span, Span result_span) {
  TokenStream none;
  TokenStream arms = err ? result_arms(ret, *err, result_span) : none;  // see arms_span
  QArgs args = {{"B", block}, {"R", ret ? *ret : none}, {"A", arms}};
  if (!ret && !err) return quote_into(out, span, "async move #B", args);
  if (!err) return quote_into(out, span, "async move { let x = async move #B.await; #R; x }", args);
  if (!ret) return quote_into(out, span, "async move { match async move #B.await #A }", args);
  quote_into(out, span,
             "async move { let __match_scrutinee = async move #B.await; "
             "match __match_scrutinee #A }",
             args);
}

// The asynchronous shape, in three quotes: the future U between its call-site head and tail
// is written in place, with the body span, rather than quoted first and copied in.
void async_body(TokenStream& out, const SpanPieces& pieces, const QArg& block,
                const std::optional<TokenStream>& ret, const std::optional<TokenStream>& err,
                Span span, Span result_span) {
  quote_into(out, Span::call_site(),
             "let __logweave_attr_span = #span; let __logweave_instrument_future =",
             {{"span", pieces.span_expr}});
  async_future(out, block, ret, err, span, result_span);
  quote_into(out, Span::call_site(),
             "; if !__logweave_attr_span.is_disabled() { #follows "
             "::logweave::Instrument::instrument(__logweave_instrument_future, "
             "__logweave_attr_span).await } else { __logweave_instrument_future.await }",
             {{"follows", pieces.follows_from}});
}

}  // namespace

BlockArg BlockArg::of(TokenSlice block) { return {QArg(block), body_span(block)}; }

BlockArg BlockArg::braces(Span open, Span close, std::vector<QArg> parts) {
  return {QArg::group(Delimiter::Brace, open, close, std::move(parts)), Span::join(open, close)};
}

BlockPlan BlockPlan::of(const ParamList& params, bool async_context, const Context& ctx,
                        const SyncEvaluation& evaluation) {
  SpanPieces pieces = build_span_pieces(params, ctx);
  std::optional<TokenStream> err;
  if (const attr::EventArgs* e = ctx.err()) {
    err = error_event(*e, pieces.target, evaluation.result_span);
  }
  std::optional<TokenStream> ret;
  if (const attr::EventArgs* r = ctx.ret()) {
    ret = return_event(*r, pieces.target, pieces.level, evaluation.result_span);
  }
  return BlockPlan{std::move(pieces), std::move(ret), std::move(err), evaluation, async_context};
}

void BlockPlan::write(const BlockArg& block, TokenStream& out) const {
  const Span span = block.span;
  if (!async_context) {
    sync_body(out, block.tokens, span_statements(pieces), ret, err, evaluation, span);
    return;
  }
  async_body(out, pieces, block.tokens, ret, err, span, arms_span(evaluation, span));
}

void gen_block(TokenStream& out, const BlockArg& block, const ParamList& params,
               bool async_context, const Context& ctx, const SyncEvaluation& evaluation) {
  BlockPlan::of(params, async_context, ctx, evaluation).write(block, out);
}

}  // namespace lw::expand
