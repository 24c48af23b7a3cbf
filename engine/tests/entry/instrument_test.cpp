/*
 * Runs the attribute's entry on source text and checks the printed tokens, the spans and the
 * diagnostics. call() lexes arguments and item into one Call, its two streams go to instrument or
 * instrument_with_diagnostics, and canon() prints the expected source in the same canonical form,
 * so spacing in the test strings does not matter. The answers are an instrumented item, an error
 * in place of the item, or the item as written. Mode::CheckOnly is the switched-off form, which
 * gives back the item with its diagnostics but no instrumentation.
 */
#include "entry/instrument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../expand/expand_test_util.h"
#include "../syntax/syntax_fixture.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

namespace lw::entry {
namespace {

// The argument text and the item text lexed into one span table (so positions are told
// apart: the arguments on line 1, the item from line 2).
struct Call {
  SpanTable spans;
  TokenStream args;
  TokenStream item;
  // Gives `line:column` for the start of a span. The call site has no place in the table, so it is
  // handled before the lookup.
  std::string pos(Span s) const {
    if (s.is_call_site()) return "call site";
    const SourcePos& p = spans.start(s);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  }
};

std::unique_ptr<Call> call(const std::string& args, const std::string& item) {
  auto c = std::make_unique<Call>();
  // The newline is added even when the arguments are empty, so the item starts at 2:1 in every
  // test. The argument text must hold no line break itself, or its later tokens would be counted
  // as part of the item.
  Expected<TokenStream> all = lex(args + "\n" + item, c->spans);
  EXPECT_TRUE(all.ok()) << args << " / " << item;
  if (!all.ok()) return c;
  // Split by line: every argument token lies on line 1.
  std::vector<Token> a, i;
  for (const Token& t : all->tokens()) {
    (c->spans.start(t.span).line == 1 ? a : i).push_back(t);
  }
  c->args = TokenStream(std::move(a));
  c->item = TokenStream(std::move(i));
  // Both streams are built from loose tokens, so their group links are set again before use.
  EXPECT_TRUE(c->args.relink() && c->item.relink());
  return c;
}

// Text that does not lex fails the test here and yields a marker string, so the comparison that
// follows still has something to print.
std::string canon(const std::string& text) {
  Expected<TokenStream> t = lex_with_span(text, Span::call_site());
  EXPECT_TRUE(t.ok()) << text;
  return t.ok() ? canonical_text(*t) : "<does not lex>";
}

std::string text(const TokenStream& s) { return canonical_text(s); }

// Whether `s` starts with the token trees of `head` (balanced source text).
::testing::AssertionResult starts_with(const TokenStream& s, const std::string& head) {
  // The head decides how many token trees are compared. `fn f()` has three, `fn`, `f` and the
  // parenthesis group, so the first three trees of the stream are printed and matched against it.
  Expected<TokenStream> h = lex_with_span(head, Span::call_site());
  if (!h.ok()) return ::testing::AssertionFailure() << "does not lex: " << head;
  std::string got = text(expand::testing::first_trees(s, h->tree_count()));
  if (got == canonical_text(*h)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "starts with " << got << "\nexpected " << canonical_text(*h)
                                       << "\nwhole: " << text(s);
}

// In an instrumented function the last group is the new body, so this gives what stands between
// its braces.
TokenStream body_of(const TokenStream& s) { return expand::testing::last_group_content(s); }

// The message is pasted between quotes as source text, so quotes within it must already be
// escaped, as in the verbosity message below.
std::string error_form(const std::string& message) {
  return canon("compile_error! { \"" + message + "\" }");
}

// With no arguments the defaults apply: level INFO, the function's name as the span's name, and
// the parameter `a` recorded as a field. The signature stays as it was and the new code goes into
// the body.
TEST(Instrument, BareAttributeInstrumentsTheFunction) {
  auto c = call("", "fn f(a: u8) -> u8 { a }");
  Expansion e = instrument_with_diagnostics(c->args, c->item);
  std::string out = text(e.tokens);
  EXPECT_TRUE(starts_with(e.tokens, "fn f(a: u8) -> u8"));
  EXPECT_TRUE(starts_with(body_of(e.tokens), "{} #[allow(clippy::suspicious_else_formatting)]"));
  EXPECT_NE(out.find(canon("::logweave::span!(target: module_path!(), ::logweave::Level::INFO, "
                           "\"f\", a = ::logweave::field::Value::to_field_value(&a),)")),
            std::string::npos)
      << out;
  EXPECT_TRUE(e.diagnostics.empty());
  // The short form must give the same tokens as the form that also returns diagnostics.
  EXPECT_TRUE(instrument(c->args, c->item).same_as(e.tokens));
}

TEST(Instrument, ArgumentErrorsReplaceTheItem) {
  struct Case {
    const char* args;
    const char* message;
    const char* pos;
  } cases[] = {
      {"level = 9", "unexpected end of input, unknown verbosity level, expected one of "
                    "\\\"trace\\\", \\\"debug\\\", \\\"info\\\", \\\"warn\\\", or \\\"error\\\", "
                    "or a number 1-5",
       "call site"},
      {"skip(a, a)", "tried to skip the same field twice", "1:9"},
      {"name = 1", "expected identifier", "1:8"},
  };
  for (const Case& c : cases) {
    auto k = call(c.args, "fn f(a: u8) {}");
    Expansion e = instrument_with_diagnostics(k->args, k->item);
    // The whole output is compared, so nothing of the function may remain beside the error.
    EXPECT_EQ(text(e.tokens), error_form(c.message)) << c.args;
    ASSERT_EQ(e.diagnostics.size(), 1u) << c.args;
    EXPECT_EQ(e.diagnostics[0].severity, expand::Diagnostic::Severity::Error);
    EXPECT_EQ(k->pos(e.diagnostics[0].span), c.pos) << c.args;
    // The first token of the error form carries the same position as the diagnostic. For `skip(a,
    // a)` that is the second `a`, at column 9.
    EXPECT_EQ(k->pos(e.tokens.tokens()[0].span), c.pos) << c.args;
  }
}

TEST(Instrument, ConstFnIsRejectedWithThreeCallSiteTrees) {
  for (const char* item : {"const fn f() -> u8 { 1 }", "const unsafe fn f() {}",
                           "pub const fn f(a: u8) { a; }"}) {
    auto c = call("err", item);
    Expansion e = instrument_with_diagnostics(c->args, c->item);
    EXPECT_EQ(text(e.tokens),
              canon("compile_error! { \"the `#[instrument]` attribute may not be used with "
                    "`const fn`s\" }"))
        << item;
    // The trees are `compile_error`, `!` and the brace group. The group counts as one tree but as
    // three tokens, its two braces and the literal, which makes five tokens in all.
    EXPECT_EQ(e.tokens.tree_count(), 3u);
    ASSERT_EQ(e.tokens.size(), 5u);
    EXPECT_TRUE(e.tokens.tokens()[2].is_open(Delimiter::Brace));
    EXPECT_EQ(e.tokens.tokens()[1].spacing, Spacing::Alone);
    // The error belongs to the attribute as a whole, so no token of it points into the item.
    for (const Token& t : e.tokens.tokens()) EXPECT_EQ(t.span, Span::call_site()) << item;
    ASSERT_EQ(e.diagnostics.size(), 1u);
    EXPECT_EQ(e.diagnostics[0].message, kConstFnMessage);
  }
}

TEST(Instrument, SpeculativePathKeepsABodyTheGrammarRejects) {
  // The body does not parse: the function is still emitted instrumented, `const` included,
  // its body tokens unchanged, and no error of the macro's own.
  for (const char* item : {"fn f() { let = ; }", "const fn f() { let = ; }"}) {
    auto c = call("", item);
    Expansion e = instrument_with_diagnostics(c->args, c->item);
    std::string out = text(e.tokens);
    // The user's body follows the fake-return block as a brace group of its own, with its tokens
    // in the written order.
    EXPECT_NE(out.find("return __logweave_attr_fake_return ;} {let = ;}"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("compile_error"), std::string::npos) << out;
    // The text before the first `{` is the signature. For the second item it includes `const`,
    // which leads to an error when the body does parse.
    EXPECT_TRUE(starts_with(e.tokens, std::string(item).substr(0, std::string(item).find('{'))));
    EXPECT_TRUE(e.diagnostics.empty());
  }
  // The body comes back in its own braces, with their spans: the compiler reads it in its own
  // group, and reports its syntax error at its own token, once.
  auto c = call("ret", "fn f(x: u8) -> u8 { x. }");
  Expansion e = instrument_with_diagnostics(c->args, c->item);
  const auto& in = c->item.tokens();
  // The item ends in `{`, `x`, `.` and `}`, so its opening brace is the fourth token from the end.
  const Token* open = &in[in.size() - 4];
  ASSERT_TRUE(open->is_open(Delimiter::Brace));
  size_t found = 0;
  // The loop ends three tokens early because a candidate brace is compared together with the three
  // tokens after it.
  for (size_t i = 0; i + 3 < e.tokens.size(); ++i) {
    const Token* t = &e.tokens.tokens()[i];
    // A match of 3 means that the closing brace is three tokens after the opening one, so the
    // group holds exactly two tokens. The four spans then tell the user's body from any other
    // group of that size.
    if (t->is_open(Delimiter::Brace) && t->span == open->span && t->match == 3 &&
        t[1].span == open[1].span && t[2].span == open[2].span && t[3].span == open[3].span) {
      ++found;
    }
  }
  // One hit means that the body is neither dropped nor written twice.
  EXPECT_EQ(found, 1u) << text(e.tokens);
}

TEST(Instrument, FunctionsWhoseSignatureDoesNotReadComeBackAsWritten) {
  // The compiler has read them as functions and reported their syntax errors; the macro adds
  // none, and the tokens are the same, so the compiler does not report them again.
  for (const char* item : {"fn bad(x: ) {}", "pub async fn f<T: = >() -> u8 { 1 }",
                           "fn f() {} fn g() {}",
                           "#[inline] unsafe extern \"C\" fn g(x u8) {}", "fn h() -> { let = ; }"}) {
    for (Mode mode : {Mode::Expand, Mode::CheckOnly}) {
      // The arguments hold a skip of a missing parameter and an unknown word, which give an error
      // and a warning on a function that reads. Here both must stay silent, since the item is
      // handed back before they count.
      auto c = call("ret, skip(nope), foo", item);
      Expansion e = instrument_with_diagnostics(c->args, c->item, mode);
      EXPECT_EQ(text(e.tokens), text(c->item)) << item;
      EXPECT_TRUE(e.diagnostics.empty()) << item;
    }
  }
}

TEST(Instrument, InnerAttributesByPath) {
  // Precise: moved to the head of the new body. Speculative: left inside the body tokens.
  auto precise = call("", "fn f() { #![allow(warnings)] 1 }");
  TokenStream p = instrument(precise->args, precise->item);
  EXPECT_TRUE(starts_with(body_of(p), "#![allow(warnings)] {} #[allow(clippy::suspicious_else_formatting)]"));
  auto input = call("", "fn f() { #![allow(warnings)] let = ; }");
  TokenStream s = instrument(input->args, input->item);
  EXPECT_TRUE(starts_with(body_of(s), "{} #[allow(clippy::suspicious_else_formatting)]"));
  // The inner attribute is still the first thing inside the user's own braces, while the new body
  // around it starts with the generated `{}`.
  EXPECT_NE(text(s).find(canon("{ #![allow(warnings)] let = ; }")), std::string::npos) << text(s);
}

TEST(Instrument, ItemsThatAreNoFunctionGiveTheSpeculativeError) {
  struct Case {
    const char* item;
    const char* message;
    const char* pos;
  } cases[] = {
      {"struct S;", "expected `fn`", "2:1"},
      {"use a::b;", "expected `fn`", "2:1"},
      {"fn f();", "expected curly braces", "2:7"},
  };
  // The position is that of the token where reading stopped. In `fn f();` this is the semicolon in
  // column 7, where a body should begin.
  for (const Case& c : cases) {
    auto k = call("", c.item);
    Expansion e = instrument_with_diagnostics(k->args, k->item);
    EXPECT_EQ(text(e.tokens), error_form(c.message)) << c.item;
    ASSERT_EQ(e.diagnostics.size(), 1u) << c.item;
    EXPECT_EQ(k->pos(e.diagnostics[0].span), c.pos) << c.item;
  }
}

TEST(Instrument, ImplBlocksHaveTheirMethodsInstrumented) {
  auto c = call("skip(conn), crate = facade::lw",
                "impl<T> Tr for S<T> { fn a(&self, conn: C) {} }");
  Expansion e = instrument_with_diagnostics(c->args, c->item);
  EXPECT_TRUE(starts_with(e.tokens, "impl<T> Tr for S<T>")) << text(e.tokens);
  // `conn` is skipped and does not appear among the fields. `self` is recorded through `debug`,
  // and the paths start with the crate path given in the arguments.
  EXPECT_NE(text(e.tokens).find(canon("facade::lw::span!(target: module_path!(), "
                                      "facade::lw::Level::INFO, \"a\", self = "
                                      "facade::lw::field::debug(&self),)")),
            std::string::npos)
      << text(e.tokens);
  EXPECT_TRUE(e.diagnostics.empty());

  // What does not read is given back as written, with no error of the macro's own: the
  // compiler has read the same tokens as an impl block and reported their syntax errors.
  for (const char* item : {"impl S { const X: = 1; fn a() {} }", "impl S { fn a(x: ) {} }",
                           "impl S { fn a() }", "impl {}", "unsafe impl Send for S;"}) {
    auto b = call("ret", item);
    Expansion got = instrument_with_diagnostics(b->args, b->item);
    EXPECT_EQ(text(got.tokens), text(b->item)) << item;
    EXPECT_TRUE(got.diagnostics.empty()) << item;
  }

  // Switched off: the block as written, its error and its warning once each.
  auto off = call("skip(nope), foo", "impl S { fn a(&self) {} fn b(&self) {} }");
  Expansion checked = instrument_with_diagnostics(off->args, off->item, Mode::CheckOnly);
  std::string got = text(checked.tokens);
  // rfind with a start of 0 can match at the front alone, so a result of 0 means that the output
  // begins with this text: the block, then the error, then the opening of the warning's constant.
  EXPECT_EQ(got.rfind(text(off->item) + " " +
                          error_form("attempting to skip non-existent parameter") +
                          " const _ : () = {",
                      0),
            0u)
      << got;
  // Both methods lack the parameter `nope`, but the shared arguments are reported for the block
  // and not per method: one error and one warning, two in all and not four.
  EXPECT_EQ(checked.diagnostics.size(), 2u);
}

TEST(Instrument, RawIdentifierNameKeepsItsPrefix) {
  auto c = call("", "fn r#match() {}");
  std::string out = text(instrument(c->args, c->item));
  // The name in the span is the identifier as written, `r#match`, and not the bare word.
  EXPECT_NE(out.find(":: logweave :: Level :: INFO , \"r#match\" ,)"), std::string::npos) << out;
}

TEST(Instrument, ReportsWarningsAndSkipErrors) {
  auto c = call("foo, skip(nope)", "fn f(a: u8) {}");
  Expansion e = instrument_with_diagnostics(c->args, c->item);
  // Neither problem replaces the function's expansion with an error alone. Both are listed, the
  // warning first, and both also appear in the tokens: the error as `compile_error!`, the warning
  // through a deprecated constant.
  ASSERT_EQ(e.diagnostics.size(), 2u);
  EXPECT_EQ(e.diagnostics[0].severity, expand::Diagnostic::Severity::Warning);
  EXPECT_EQ(c->pos(e.diagnostics[0].span), "1:1");
  EXPECT_EQ(e.diagnostics[1].severity, expand::Diagnostic::Severity::Error);
  EXPECT_EQ(e.diagnostics[1].message, "attempting to skip non-existent parameter");
  EXPECT_EQ(c->pos(e.diagnostics[1].span), "1:11");
  std::string out = text(e.tokens);
  EXPECT_NE(out.find(canon("compile_error!(\"attempting to skip non-existent parameter\")")),
            std::string::npos);
  EXPECT_NE(out.find("LOGWEAVE_INSTRUMENT_WARNING"), std::string::npos);
}

TEST(Instrument, CratePathNamesTheFrameworkEverywhereTheExpansionDoes) {
  struct {
    const char* args;
    const char* item;
  } cases[] = {
      {"crate = facade::logweave, ret, err, fields(e), level = \"debug\"",
       "fn f(a: u8, b: Vec<u8>) -> Result<u8, ()> { ::logweave::x(); Ok(a) }"},
      {"crate = \"::facade::logweave\"",
       "async fn g(a: u8) -> u8 { a }"},
      {"crate = facade::logweave, follows_from = [&x]",
       "fn h(&self) -> ::std::pin::Pin<Box<dyn ::core::future::Future<Output = ()> + Send + '_>> "
       "{ Box::pin(async move { }) }"},
  };
  for (const auto& c : cases) {
    auto k = call(c.args, c.item);
    // This call is made for its empty argument stream; the item is the same one as in the run with
    // a crate path. It gives the output with the default path for comparison.
    std::string plain = text(instrument(call("", c.item)->args, k->item));
    TokenStream out = instrument(k->args, k->item);
    std::string got = text(out);
    EXPECT_NE(got.find("facade :: logweave ::"), std::string::npos) << got;
    // The only `::logweave` left is the user's own.
    bool users = std::string(c.item).find("::logweave") != std::string::npos;
    size_t at = got.find(":: logweave");
    // Skips the hits that belong to the given crate path. In `facade :: logweave` the hit is at
    // offset 7 and the seven characters before it are `facade `, so the search goes on. The test
    // for 7 comes first because the subtraction would wrap for an earlier hit.
    while (at != std::string::npos && at >= 7 && got.compare(at - 7, 7, "facade ") == 0) {
      at = got.find(":: logweave", at + 1);
    }
    // Only the first item calls `::logweave` itself. There the first hit without the prefix must
    // be that call, and in the other items no such hit may be left.
    if (users) {
      ASSERT_NE(at, std::string::npos) << got;
      EXPECT_EQ(got.compare(at, 18, ":: logweave :: x ("), 0) << got;
    } else {
      EXPECT_EQ(at, std::string::npos) << got;
    }
    EXPECT_NE(plain.find(":: logweave ::"), std::string::npos);
  }
}

TEST(Instrument, SwitchedOffGivesTheItemAsWrittenWithItsDiagnostics) {
  struct {
    const char* args;
    const char* item;
    const char* after;  // what follows the item, canonical
    size_t diagnostics;
  } cases[] = {
      {"", "fn f(a: u8) -> u8 { a }", "", 0},
      {"ret, err, skip(b), fields(x = 1)", "pub fn f<T>(a: u8, b: T) -> Result<u8, ()> { Ok(a) }",
       "", 0},
      {"crate = facade::lw", "async fn f() {}", "", 0},
      {"skip(nope)", "fn f(a: u8) {}",
       "compile_error! { \"attempting to skip non-existent parameter\" }", 1},
      {"foo", "fn f() {}",
       "const _: () = {#[warn(deprecated)] {#[deprecated(since = \"not actually deprecated\", "
       "note = \"found unrecognized input, expected one of: `name`, string literal, `target`, "
       "`parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`\")] "
       "const LOGWEAVE_INSTRUMENT_WARNING: () = (); let _ = LOGWEAVE_INSTRUMENT_WARNING;}};",
       1},
      {"", "fn f() { let = ; }", "", 0},
  };
  for (const auto& c : cases) {
    auto k = call(c.args, c.item);
    Expansion e = instrument_with_diagnostics(k->args, k->item, Mode::CheckOnly);
    TokenStream expected = k->item;
    // An empty expectation adds neither text nor a separating space, so the output must then equal
    // the item exactly.
    std::string after = c.after[0] ? canon(c.after) : "";
    std::string want = text(expected) + (after.empty() ? "" : " " + after);
    EXPECT_EQ(text(e.tokens), want) << c.args;
    // The item's own tokens, spans included.
    for (size_t i = 0; i < k->item.size(); ++i) {
      // Equal text could also come from rebuilt tokens. Equal spans at the same index show that
      // the item comes first and keeps its source positions.
      EXPECT_EQ(e.tokens.tokens()[i].span, k->item.tokens()[i].span) << c.args;
    }
    EXPECT_EQ(e.diagnostics.size(), c.diagnostics) << c.args;
  }
  // Answers of errors alone are the same in both modes.
  for (const auto& [args, item] : {std::pair{"name = 1", "fn f() {}"},
                                   std::pair{"", "const fn f() {}"},
                                   std::pair{"", "struct S;"}}) {
    auto k = call(args, item);
    // When the answer is an error in place of the item, there is no instrumentation to leave out,
    // so the mode makes no difference.
    EXPECT_TRUE(instrument(k->args, k->item, Mode::CheckOnly)
                    .same_as(instrument(k->args, k->item)))
        << item;
  }
}

// `n` nested parenthesis groups around `x`.
TokenStream nested(size_t n) {
  // The result has 2n + 1 tokens: n opening ones, `x`, and n closing ones.
  TokenStream s;
  for (size_t i = 0; i < n; ++i) s.open(Delimiter::Parenthesis, Span::call_site());
  s.push(Token::ident("x", Span::call_site()));
  for (size_t i = 0; i < n; ++i) s.close(Span::call_site());
  return s;
}

TEST(Instrument, DeepNestingIsNoCrash) {
  const size_t n = 100000;
  // In the body: too deep for the grammar, so the body is kept as written.
  auto c = call("", "fn f() {}");
  TokenStream item;
  const auto& t = c->item.tokens();
  // The four tokens are copied from a lexed function, and the deep body is then added by hand, so
  // the test does not depend on the lexer's own depth.
  item.append(t.data(), t.data() + 4);  // fn f ( )
  item.open(Delimiter::Brace, Span::call_site());
  item.append(nested(n));
  item.close(Span::call_site());
  Expansion e = instrument_with_diagnostics(TokenStream(), item);
  EXPECT_TRUE(e.diagnostics.empty());
  // The nested groups alone take 200,001 tokens, so an output of more than 200,000 cannot have
  // dropped them.
  EXPECT_GT(e.tokens.size(), 2 * n);
  EXPECT_TRUE(starts_with(e.tokens, "fn f()"));
  // In the arguments and in the signature: an error value, not a crash.
  TokenStream args;
  args.push(Token::ident("parent", Span::call_site()));
  args.push(Token::punct('=', Spacing::Alone, Span::call_site()));
  args.append(nested(n));
  // The item here is the plain `fn f() {}`, so the one error can come from the arguments alone.
  Expansion bad_args = instrument_with_diagnostics(args, c->item);
  ASSERT_EQ(bad_args.diagnostics.size(), 1u);
  EXPECT_EQ(bad_args.tokens.tree_count(), 3u);  // `compile_error! { "..." }`
  TokenStream sig;
  sig.append(t.data(), t.data() + 2);  // fn f
  sig.open(Delimiter::Parenthesis, Span::call_site());
  sig.push(Token::ident("a", Span::call_site()));
  sig.push(Token::punct(':', Spacing::Alone, Span::call_site()));
  sig.append(nested(n));
  sig.close(Span::call_site());
  sig.open(Delimiter::Brace, Span::call_site());
  sig.close(Span::call_site());
  // The nesting now stands where the type of `a` is read. A signature cannot be kept unread as a
  // body can, so the answer is an error.
  Expansion bad_sig = instrument_with_diagnostics(TokenStream(), sig);
  ASSERT_EQ(bad_sig.diagnostics.size(), 1u);
  EXPECT_EQ(bad_sig.tokens.tree_count(), 3u);
}

// What a `macro_rules!` macro writes (`$( )` stands for an invisible group around a fragment):
// where the expansion moves a fragment's tokens to a place of its own, a group whose delimiters
// carry meaning is written with parentheses, as the compiler would not keep it.
TEST(Instrument, FragmentsKeepTheirGroupingWhereTheExpansionMovesThem) {
  struct Case {
    const char* args;
    const char* item;
    const char* expected;  // must occur in the canonical text of the answer
  };
  // In the first case the group holds `1 + 2` and is multiplied by 2. Without the parentheses the
  // tokens would read `1 + 2 * 2`, which is 5 and not 6. A fragment of one token, such as `a`,
  // needs none, and neither does `b + c` where it fills a whole call argument. The last case has
  // whole options as fragments: `skip(a)` and the level must still be understood.
  const Case cases[] = {
      {"fields(v = $(1 + 2) * 2)", "fn f() {}", "v = ::logweave::field::Value::to_field_value(&((1 + 2) * 2))"},
      {"parent = $(a).or($(b + c))", "fn f() {}", "parent: ::logweave::span::AsId::as_id(&a.or(b + c)),"},
      {"", "fn f() -> &'static $(dyn Debug + Sync) { x }",
       "let __logweave_attr_fake_return: &'static (dyn Debug + Sync) = loop {};"},
      {"", "fn f() -> &'static $(dyn Debug + Sync) { x }", "fn f() -> &'static (dyn Debug + Sync)"},
      {"", "fn reference_to(n: &'static u8) -> &'static $(dyn Debug + Sync) { n }", "-> &'static (dyn Debug + Sync)"},
      {"", "fn f() -> u8 { #![allow(x)] $(1 + 2) * 2 }", "{ (1 + 2) * 2 }"},
      {"", "fn f() -> u8 $({ $(1 + 2) * 2 })", "{ 1 + 2 * 2 }"},
      {"$(skip(a)), $(level = \"debug\")", "fn f(a: u8) {}", "::logweave::span!(target: module_path!(), ::logweave::Level::DEBUG, \"f\",)"},
  };
  for (const Case& c : cases) {
    SpanTable spans;
    // Both texts share one span table, as in call(), and their `$( )` marks become invisible
    // groups before the entry sees them.
    TokenStream args = syn::testing::with_invisible_groups(c.args, spans);
    TokenStream item = syn::testing::with_invisible_groups(c.item, spans);
    std::string out = text(instrument(args, item));
    EXPECT_NE(out.find(canon(c.expected)), std::string::npos) << c.item << "\n" << out;
  }
}

}  // namespace
}  // namespace lw::entry
