/*
 * Checks the tokens gen_block writes around a function body, in synchronous and async form, for
 * the arguments that add events, change levels or targets, or alter the span. The string helpers
 * assemble the expected Rust text from small pieces, and expand lexes a block, parses the
 * arguments and hands both to gen_block. Shape tests compare text, with the expected string passed
 * through canon first. Text does not show where a token points, so the later tests walk the output
 * token by token and compare spans, and one also compares group links.
 */
#include "expand/gen_block.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

// The written-out pieces for `fn f()` without parameters.
std::string level(const char* l) { return std::string("::logweave::Level::") + l; }
// A span without fields. The comma after the name is written even then, because parameter fields
// follow it, as in `"f", self = ..., a = ...,)`.
std::string span_expr(const std::string& l = level("INFO")) {
  return "::logweave::span!(target: module_path!(), " + l + ", \"f\",)";
}
// Expected start of a synchronous body. Both variables are declared ahead of the `if` and assigned
// inside it, so the guard outlives that block and the span stays entered while the body runs.
// `follows` goes between creating the span and entering it. The level appears three times: in both
// checks and in the span.
std::string statements(const std::string& l = level("INFO"), const std::string& follows = "") {
  return "let __logweave_attr_span; let __logweave_attr_guard; if ::logweave::level_enabled!(" +
         l + ") || ::logweave::if_log_enabled!(" + l +
         ", { true } else { false }) { __logweave_attr_span = " + span_expr(l) + "; " + follows +
         " __logweave_attr_guard = __logweave_attr_span.enter(); }";
}
// `l` is spliced in as source text, so a full path and a plain name such as `LV` both work.
// `sigil` is `?` to record through Debug or `%` through Display.
std::string ret_event(const std::string& l, const char* sigil) {
  return "::logweave::event!(target: module_path!(), " + l + ", return = " + sigil + "x)";
}
std::string err_event(const std::string& l, const char* sigil) {
  return "::logweave::event!(target: module_path!(), " + l + ", error = " + sigil + "e)";
}
// Expected async form. No guard is used, as it would be held across an await; the instrument call
// carries the span instead. A disabled span awaits the same future bare, and `follows` is written
// only in the enabled branch.
std::string async_body(const std::string& future, const std::string& follows = "",
                       const std::string& l = level("INFO")) {
  return "let __logweave_attr_span = " + span_expr(l) +
         "; let __logweave_instrument_future = " + future +
         "; if !__logweave_attr_span.is_disabled() { " + follows +
         " ::logweave::Instrument::instrument(__logweave_instrument_future, "
         "__logweave_attr_span).await } else { __logweave_instrument_future.await }";
}

// Keeps the lexed block beside the output, so that a test can still compare output spans with the
// block's own tokens after expand has returned.
struct Expanded {
  std::unique_ptr<testing::Source> block;
  TokenStream out;
};

// The parameter list passed on is empty, so the spans hold no fields and any name in `skip` is
// unknown.
Expanded expand(const char* args, bool async_context, const char* block = "{ body }",
                const SyncEvaluation& evaluation = {}) {
  Expanded e;
  e.block = lex_source(block);
  gen_block(e.out, BlockArg::of(e.block->tokens), {}, async_context,
            Context(testing::args_of(args), "f"), evaluation);
  return e;
}

// Must stay the same text as the default block of expand, since the expected strings splice it in.
const char* B = "{ body }";
// The helper that runs a synchronous body when events are asked for. The body becomes a closure
// called once, so a `return` or `?` in it ends the closure alone and the value still reaches the
// event code after the call.
const std::string C =
    "fn __logweave_attr_call_once<R, F: ::logweave::__private::FnOnce() -> R>("
    "__logweave_attr_body: F) -> R { __logweave_attr_body() }";

// Without events the body is a plain block under the span statements. `ret` alone binds the result
// and records it whatever its type, while together with `err` it records only the `Ok` value.
// `err` alone still needs the `Ok(x) => Ok(x)` arm, because the match has to hand the whole result
// back.
TEST(GenBlock, SynchronousShapes) {
  const std::string G = statements();
  const std::string I = level("INFO");
  struct Case {
    const char* args;
    std::string body;
  } cases[] = {
      {"", "#[allow(clippy::suspicious_else_formatting)] { " + G +
               " #[warn(clippy::suspicious_else_formatting)] { body } }"},
      {"ret", G + " " + C + " let x = __logweave_attr_call_once(move || " + B + "); " +
                  ret_event(I, "?") + "; x"},
      {"err", G + " " + C + " match __logweave_attr_call_once(move || " + B +
                  ") { #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { " +
                  err_event(level("ERROR"), "%") + "; Err(e) } }"},
      {"err, ret", G + " " + C + " match __logweave_attr_call_once(move || " + B +
                       ") { #[allow(clippy::unit_arg)] Ok(x) => { " + ret_event(I, "?") +
                       "; Ok(x) }, Err(e) => { " + err_event(level("ERROR"), "%") +
                       "; Err(e) } }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(expand(c.args, false).out), canon(c.body)) << c.args;
  }
}

TEST(GenBlock, SynchronousShapesEvaluatedInPlace) {
  // No helper and no closure: the body is bound with the given type. Without events the
  // evaluation does not matter.
  const std::string G = statements();
  const std::string I = level("INFO");
  const std::string E = err_event(level("ERROR"), "%");
  auto src = lex_source("Result<_, E>");
  SyncEvaluation in_place{src->tokens};
  struct Case {
    const char* args;
    std::string body;
  } cases[] = {
      {"", "#[allow(clippy::suspicious_else_formatting)] { " + G +
               " #[warn(clippy::suspicious_else_formatting)] { body } }"},
      {"ret", G + " let x: Result<_, E> = { body }; " + ret_event(I, "?") + "; x"},
      {"err", G + " let x: Result<_, E> = { body }; match x { #[allow(clippy::unit_arg)] "
                  "Ok(x) => Ok(x), Err(e) => { " + E + "; Err(e) } }"},
      {"err, ret", G + " let x: Result<_, E> = { body }; match x { #[allow(clippy::unit_arg)] "
                       "Ok(x) => { " + ret_event(I, "?") + "; Ok(x) }, Err(e) => { " + E +
                       "; Err(e) } }"},
  };
  for (const Case& c : cases) {
    Expanded e = expand(c.args, false, "{ body }", in_place);
    EXPECT_EQ(text_of(e.out), canon(c.body)) << c.args;
    // The type keeps its own spans.
    for (const Token& t : e.out.tokens()) {
      // The row without events writes no type, so this comparison only takes effect in the other
      // rows.
      if (t.is_ident("Result")) {
        EXPECT_EQ(t.span, src->ident_span("Result"));
      }
    }
  }
  // An async body has no use for it.
  EXPECT_EQ(text_of(expand("err, ret", true, "{ body }", in_place).out),
            text_of(expand("err, ret", true).out));
}

// An event brings a second future: the inner one holds the body, so its `return` or `?` ends that
// future alone, and the outer one awaits it and emits the event. Only the form with both events
// names the awaited value before matching it.
TEST(GenBlock, AsynchronousShapes) {
  const std::string I = level("INFO");
  const std::string E = err_event(level("ERROR"), "%");
  struct Case {
    const char* args;
    std::string future;
  } cases[] = {
      {"", "async move { body }"},
      {"ret", "async move { let x = async move { body }.await; " + ret_event(I, "?") + "; x }"},
      {"err", "async move { match async move { body }.await { #[allow(clippy::unit_arg)] "
              "Ok(x) => Ok(x), Err(e) => { " + E + "; Err(e) } } }"},
      {"ret, err", "async move { let __match_scrutinee = async move { body }.await; "
                   "match __match_scrutinee { #[allow(clippy::unit_arg)] Ok(x) => { " +
                       ret_event(I, "?") + "; Ok(x) }, Err(e) => { " + E + "; Err(e) } } }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(expand(c.args, true).out), canon(async_body(c.future))) << c.args;
  }
}

// `ret` takes the level of the span unless it has its own, so `level = "debug", ret` gives DEBUG.
// `err` does not follow the span: `level = "trace", err` still gives ERROR. Without a stated
// format `ret` writes `?` and `err` writes `%`.
TEST(GenBlock, EventLevelsAndFormatting) {
  struct Case {
    const char* args;
    std::string event;  // the one event of the expansion
  } cases[] = {
      {"ret", ret_event(level("INFO"), "?")},
      {"level = \"debug\", ret", ret_event(level("DEBUG"), "?")},
      {"level = \"debug\", ret(level = \"warn\")", ret_event(level("WARN"), "?")},
      {"ret(Display)", ret_event(level("INFO"), "%")},
      {"ret(Debug)", ret_event(level("INFO"), "?")},
      {"level = LV, ret", ret_event("LV", "?")},
      {"err", err_event(level("ERROR"), "%")},
      {"level = \"trace\", err", err_event(level("ERROR"), "%")},
      {"err(Debug)", err_event(level("ERROR"), "?")},
      {"err(Display)", err_event(level("ERROR"), "%")},
      {"err(level = \"info\")", err_event(level("INFO"), "%")},
      {"err(level = 2, Debug)", err_event(level("DEBUG"), "?")},
      {"target = \"app\", err",
       "::logweave::event!(target: \"app\", ::logweave::Level::ERROR, error = %e)"},
  };
  // Looking for the event alone leaves out the shape around it, so one row serves both the
  // synchronous and the async output.
  for (const Case& c : cases) {
    std::string out = text_of(expand(c.args, false).out);
    EXPECT_NE(out.find(canon(c.event)), std::string::npos) << c.args << "\n" << out;
    std::string async_out = text_of(expand(c.args, true).out);
    EXPECT_NE(async_out.find(canon(c.event)), std::string::npos) << c.args << "\n" << async_out;
  }
}

TEST(GenBlock, TargetReachesSpanAndBothEvents) {
  std::string out = text_of(expand("target = \"app\", err, ret", false).out);
  const std::string S = "::logweave::span!(target: \"app\", ::logweave::Level::INFO, \"f\",)";
  EXPECT_NE(out.find(canon("__logweave_attr_span = " + S + ";")), std::string::npos) << out;
  EXPECT_NE(out.find(canon(
                "::logweave::event!(target: \"app\", ::logweave::Level::INFO, return = ?x)")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(canon(
                "::logweave::event!(target: \"app\", ::logweave::Level::ERROR, error = %e)")),
            std::string::npos)
      << out;
}

// The loop needs an existing span, so it follows its creation. It comes before the span is entered
// in the synchronous form, and before the span is moved into the instrument call in the async
// form.
TEST(GenBlock, FollowsFromPlacement) {
  const std::string F = "for cause in causes { __logweave_attr_span.follows_from(cause); }";
  EXPECT_EQ(text_of(expand("follows_from = causes", false).out),
            canon("#[allow(clippy::suspicious_else_formatting)] { " +
                  statements(level("INFO"), F) +
                  " #[warn(clippy::suspicious_else_formatting)] { body } }"));
  EXPECT_EQ(text_of(expand("follows_from = causes", true).out),
            canon(async_body("async move { body }", F)));
}

// The error is written as an expression where the span would stand, so the statements around it
// keep their shape.
TEST(GenBlock, SkipErrorStandsInPlaceOfTheSpanExpression) {
  const std::string err = "compile_error!(\"attempting to skip non-existent parameter\")";
  std::string sync_out = text_of(expand("skip(nope)", false).out);
  EXPECT_NE(sync_out.find(canon("__logweave_attr_span = " + err + ";")), std::string::npos);
  std::string async_out = text_of(expand("skip(nope)", true).out);
  EXPECT_NE(async_out.find(canon("let __logweave_attr_span = " + err + ";")), std::string::npos);
  EXPECT_EQ(sync_out.find("span !"), std::string::npos);
}

TEST(GenBlock, BodyTemplatesCarryTheBodySpan) {
  // A block with spans of its own: the tokens of the shape take its joined span, the span
  // statements and the events keep the call site, the block keeps its tokens.
  Expanded e = expand("err", false, "{ body }");
  // Three tokens, `{`, `body` and `}`, so the joined span runs from brace to brace.
  const auto& bt = e.block->tokens.tokens();
  Span body = Span::join(bt.front().span, bt.back().span);
  // If the two were equal, the checks below could not tell template tokens from call-site tokens.
  ASSERT_NE(body, Span::call_site());
  const auto& t = e.out.tokens();
  // `let` of the span statements: call site.
  for (const Token& tok : t) {
    if (tok.is_ident("__logweave_attr_guard")) {
      EXPECT_EQ(tok.span, Span::call_site());
    }
  }
  // Zero can mean "not found", because the output starts with the `let` of the span statements.
  size_t match_at = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].is_ident("match")) match_at = i;
  }
  ASSERT_GT(match_at, 0u);
  EXPECT_EQ(t[match_at].span, body);
  // The helper after the span statements: `fn __logweave_attr_call_once...`.
  size_t helper_at = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].is_ident("fn")) helper_at = i;
  }
  ASSERT_GT(helper_at, 0u);
  EXPECT_TRUE(t[helper_at + 1].is_ident("__logweave_attr_call_once"));
  EXPECT_EQ(t[helper_at].span, body);
  EXPECT_EQ(t[helper_at + 1].span, body);
  // `match __logweave_attr_call_once(move || { body })`.
  EXPECT_TRUE(t[match_at + 1].is_ident("__logweave_attr_call_once"));
  EXPECT_EQ(t[match_at + 1].span, body);
  EXPECT_TRUE(t[match_at + 2].is_open(Delimiter::Parenthesis));
  EXPECT_EQ(t[match_at + 2].span, body);
  EXPECT_TRUE(t[match_at + 3].is_ident("move"));
  EXPECT_EQ(t[match_at + 3].span, body);
  // Counted from `match`: 1 is the helper name, 2 the parenthesis, 3 `move`, 4 and 5 the two
  // closure bars, 6 the brace.
  EXPECT_EQ(t[match_at + 6].span, bt[0].span);  // the block's own `{`
  for (const Token& tok : t) {
    if (tok.is_ident("event")) {
      EXPECT_EQ(tok.span, Span::call_site());
    }
    // The helper's own parameter is `__logweave_attr_body`, another identifier, so only the user's
    // token matches.
    if (tok.is_ident("body")) {
      EXPECT_EQ(tok.span, bt[1].span);
    }
  }
  // Async: the future template has the body span, the instrument body the call site.
  Expanded a = expand("", true, "{ body }");
  for (const Token& tok : a.out.tokens()) {
    if (tok.is_ident("async") || tok.is_ident("move")) {
      EXPECT_EQ(tok.span, body);
    }
    if (tok.is_ident("is_disabled") || tok.is_ident("__logweave_instrument_future")) {
      EXPECT_EQ(tok.span, Span::call_site());
    }
  }
}

TEST(GenBlock, EventsAndResultArmsAreLocatedAtTheResultSpan) {
  // With a result span (the declared return type), the events and the arms that match the
  // result have its position, so that a value without `Debug` or a function returning no
  // `Result` is reported there; the match, the helper, the span statements and the target keep
  // theirs. Without one, the events carry the call site and the arms the body span.
  auto ty = lex_source("Option<u32>");
  const Span at = Span::located_at(Span::join(ty->tokens.tokens().front().span,
                                              ty->tokens.tokens().back().span));
  // No type is given, only the result span, so the synchronous body still goes through the helper.
  SyncEvaluation located;
  located.result_span = at;
  for (bool async_context : {false, true}) {
    Expanded e = expand("ret, err", async_context, "{ body }", located);
    Expanded plain = expand("ret, err", async_context, "{ body }");
    EXPECT_EQ(text_of(e.out), text_of(plain.out));
    const auto& t = e.out.tokens();
    size_t ok_arms = 0, events = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      // `return` and `error` are the field names of the two events here.
      if (t[i].is_ident("Ok") || t[i].is_ident("Err") || t[i].is_ident("event") ||
          t[i].is_ident("return") || t[i].is_ident("error")) {
        EXPECT_EQ(t[i].span, at) << t[i].text << " at " << i << ", async " << async_context;
      }
      // Counts tokens, not arms: `Ok(x) => { ...; Ok(x) }` has one in the pattern and one in the
      // value, hence two. The counts also stop the loop from passing on an output that has none.
      if (t[i].is_ident("Ok")) ++ok_arms;
      if (t[i].is_ident("event")) ++events;
      if (t[i].is_ident("match") || t[i].is_ident("__logweave_attr_guard") ||
          t[i].is_ident("module_path") || t[i].is_ident("__logweave_attr_call_once")) {
        EXPECT_FALSE(t[i].span.located) << t[i].text << ", async " << async_context;
      }
    }
    EXPECT_EQ(ok_arms, 2u);
    EXPECT_EQ(events, 2u);
    const auto& bt = plain.block->tokens.tokens();
    const Span body = Span::join(bt.front().span, bt.back().span);
    for (const Token& tok : plain.out.tokens()) {
      if (tok.is_ident("Ok")) {
        EXPECT_EQ(tok.span, body);
      }
      if (tok.is_ident("event")) {
        EXPECT_EQ(tok.span, Span::call_site());
      }
    }
  }
}

TEST(GenBlock, BlockOfPartsWritesWhatTheBuiltBlockWrites) {
  // `{ guard { body } }` given as parts, behind what the caller's stream holds already, comes
  // out token for token, span for span and group for group as the same block built first.
  auto guard = lex_source("if false { g }");
  auto body = lex_source("a; { b } c");
  // Two different spans, so that swapped or replaced brace spans show up in the comparison.
  constexpr Span kOpen = Span::input(41);
  constexpr Span kClose = Span::input(42);
  TokenStream built;
  built.open(Delimiter::Brace, kOpen);
  built.append(guard->tokens);
  built.append_group(Delimiter::Brace, Span::call_site(), Span::call_site(), body->tokens);
  built.close(kClose);
  for (const char* args : {"", "ret", "err", "err, ret"}) {
    for (bool async_context : {false, true}) {
      const attr::InstrumentArgs parsed = testing::args_of(args);
      // One context serves both calls, so a difference can come only from how the block is passed
      // or from what the stream held before.
      Context ctx(parsed, "f");
      TokenStream want;
      gen_block(want, BlockArg::of(built), {}, async_context, ctx);
      TokenStream out;
      // Shifts the expansion by one token, which exposes any position taken from the start of the
      // stream.
      out.push(Token::ident("head", Span::call_site()));
      QArg inner = QArg::group(Delimiter::Brace, Span::call_site(), Span::call_site(),
                               {QArg(TokenSlice(body->tokens))});
      gen_block(out, BlockArg::braces(kOpen, kClose, {guard->tokens, inner}), {}, async_context,
                ctx);
      ASSERT_EQ(out.size(), want.size() + 1) << args << ", async " << async_context;
      EXPECT_EQ(out.tokens()[0].ident_text(), "head");
      for (size_t i = 0; i < want.size(); ++i) {
        const Token& got = out.tokens()[i + 1];
        const Token& w = want.tokens()[i];
        // `match` can be compared directly despite the shift because it is a distance to the
        // partner token, not an index.
        ASSERT_TRUE(got.same_as(w) && got.span == w.span && got.match == w.match)
            << args << ", async " << async_context << ", token " << i;
      }
    }
  }
}

// The two parameters take different wrappers: `&self` is recorded through `debug`, the `u8`
// through `to_field_value`. Fields follow the span name in the order of the signature.
TEST(GenBlock, ParametersAreRecorded) {
  auto src = lex_source("fn f(&self, a: u8) {}");
  syn::Tree item = testing::parse_item_node(src->tokens);
  ASSERT_TRUE(item);
  ParamList params = testing::item_fn_of(item).sig().params();
  auto block = lex_source("{}");
  TokenStream out;
  gen_block(out, BlockArg::of(block->tokens), params, true, Context(testing::args_of(""), "f"));
  EXPECT_NE(text_of(out).find(canon(
                "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"f\", "
                "self = ::logweave::field::debug(&self), a = ::logweave::field::Value::to_field_value(&a),)")),
            std::string::npos);
}

}  // namespace
}  // namespace lw::expand
