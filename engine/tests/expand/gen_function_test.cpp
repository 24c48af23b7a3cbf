#include "expand/gen_function.h"

#include <gtest/gtest.h>

#include "expand/instrument_item.h"
#include "expand/track_caller.h"
#include "expand_test_util.h"
#include "../syntax/syntax_fixture.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

// The guard is dead code with an empty loop and a needless return, so these lints could otherwise
// fire in the user's function. `unknown_lints` keeps a toolchain that lacks one of the names from
// complaining about the list itself.
const std::string kAllow =
    "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, "
    "clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, "
    "clippy::needless_return, clippy::unreachable)]";

// Token for token, span for span and group for group.
void expect_same_tokens(const TokenStream& got, const TokenStream& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Token& g = got.tokens()[i];
    const Token& w = want.tokens()[i];
    ASSERT_TRUE(g.same_as(w) && g.span == w.span && g.match == w.match) << "token " << i;
  }
}

// The branch is not taken at run time, but the compiler still type-checks it, so the declared type
// is met ahead of the user's statements. `loop {}` fits whatever type is named, so no value has to
// be made up.
std::string guard(const std::string& type) {
  return kAllow + " if false { let __logweave_attr_fake_return: " + type +
         " = loop {}; return __logweave_attr_fake_return; }";
}

// `src` keeps the input tokens for span comparisons. `item` stays empty when the source does not
// parse as a function; expand() dereferences it, which is why the tests assert it first.
struct Function {
  std::unique_ptr<testing::Source> src;
  std::optional<MaybeItemFn> item;
};

// The item parsed by the precise route (converted from a parsed function item).
Function function(const char* source) {
  Function f;
  f.src = lex_source(source);
  syn::Tree item = testing::parse_item_node(f.src->tokens);
  if (item) f.item = MaybeItemFn::from_item_fn(std::move(item));
  return f;
}

TokenStream expand(const Function& f, const char* args, Diagnostics* diags = nullptr) {
  return gen_function(f.item->as_ref(), Context(testing::args_of(args), "f", diags));
}

TEST(GenFunction, WholeExpansionOfASimpleFunction) {
  Function f = function("fn f() {}");
  ASSERT_TRUE(f.item);
  const std::string S =
      "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"f\",)";
  const std::string G =
      "let __logweave_attr_span; let __logweave_attr_guard; "
      "if ::logweave::level_enabled!(::logweave::Level::INFO) || "
      "::logweave::if_log_enabled!(::logweave::Level::INFO, { true } else { false }) "
      "{ __logweave_attr_span = " + S + "; __logweave_attr_guard = __logweave_attr_span.enter(); }";
  // The first `{}` is the warning block, empty because the arguments were accepted; the last `{}`
  // is the user's own body, next to the guard in the innermost braces.
  EXPECT_EQ(text_of(expand(f, "")),
            canon("fn f() { {} #[allow(clippy::suspicious_else_formatting)] { " + G +
                  " #[warn(clippy::suspicious_else_formatting)] { " + guard("()") +
                  " {} } } }"));
}

TEST(GenFunction, PlanIsWrittenOnceTheTreeHasGone) {
  // The answer planned from a function read over its item's tokens, then written once the
  // function and its tree have gone (the debug build's address checks see any read of them),
  // is the answer made in one step, token for token and span for span.
  const char* sources[] = {
      "#[inline] pub fn f(a: u8, b: &str) -> Result<u8, E> where { a }",
      "fn f() { #![allow(unused)] let x = 1; x; }",  // the statements printed anew
      "#[track_caller] fn f(a: u8) -> u8 { a }",     // with events, evaluated in place
      "async fn f(a: u8) -> u8 { a }",
  };
  for (const char* source : sources) {
    for (const char* args : {"", "ret", "err, ret", "skip(nope)"}) {
      SCOPED_TRACE(std::string(source) + " / " + args);
      auto src = lex_source(source);
      Expected<syn::Tree> tree = parse_item_fn(src->tokens);
      ASSERT_TRUE(tree.ok());
      const attr::InstrumentArgs parsed = testing::args_of(args);
      std::optional<MaybeItemFn> f = MaybeItemFn::from_item_fn(std::move(tree).value());
      ASSERT_FALSE(f->tree.owns_tokens());
      const TokenStream want = gen_function(f->as_ref(), Context(parsed, "f"));
      FunctionPlan plan = plan_function(f->as_ref(), Context(parsed, "f"));
      const TokenStream rebuilt_body = std::move(f->rebuilt_body);
      f.reset();
      const TokenStream got = std::move(plan).write();
      expect_same_tokens(got, want);
    }
  }
}

TEST(GenFunction, AnswerWrittenOverTheItemIsTheAnswer) {
  // The answer written in the item's own tokens, around its body moved into place, is the
  // answer written beside it: with room past the item's tokens and without (the vector then
  // grows), and for statements printed anew (not in the item: written beside it).
  const char* sources[] = {
      "#[inline] pub fn f(a: u8, b: &str) -> Result<u8, E> where { a }",
      "fn f() { #![allow(unused)] let x = 1; x; }",
      "#[track_caller] fn f(a: u8) -> u8 { let v = [a; 2]; v[0] }",
      "async fn f(a: u8) -> u8 { { a } }",
      "fn f() -> ! { loop {} }",
      "fn f() {}",
  };
  for (const char* source : sources) {
    for (const char* args : {"", "ret", "err, ret", "skip(nope)"}) {
      for (const size_t room : {size_t{0}, size_t{4096}}) {
        SCOPED_TRACE(std::string(source) + " / " + args + " / room " + std::to_string(room));
        auto src = lex_source(source);
        const attr::InstrumentArgs parsed = testing::args_of(args);
        TokenStream item;
        item.tokens_mut().reserve(src->tokens.size() + room);
        item.append(src->tokens);
        Expected<syn::Tree> tree = parse_item_fn(item);
        ASSERT_TRUE(tree.ok());
        std::optional<MaybeItemFn> f = MaybeItemFn::from_item_fn(std::move(tree).value());
        const TokenStream want = gen_function(f->as_ref(), Context(parsed, "f"));
        FunctionPlan plan = plan_function(f->as_ref(), Context(parsed, "f"));
        const TokenStream rebuilt_body = std::move(f->rebuilt_body);
        f.reset();
        expect_same_tokens(std::move(plan).write_over(std::move(item)), want);
      }
    }
  }
}

TEST(GenFunction, LargeItemIsExpandedOverItselfAsItIsBeside) {
  // A function of more than 65,536 tokens is expanded over its own tokens: the same answer as
  // the one written beside it, token for token, span for span and group for group.
  std::string source = "#[inline] pub fn f(a: u8, b: &str) -> u64 { let mut s: u64 = 0; ";
  for (int i = 0; i < 9000; ++i) source += "if s > 1 { s += (a as u64) * 3; } ";
  source += "s }";
  for (const char* args : {"", "ret", "err, ret"}) {
    SCOPED_TRACE(args);
    auto src = lex_source(source);
    ASSERT_GT(src->tokens.size(), size_t{1} << 16);
    const attr::InstrumentArgs parsed = testing::args_of(args);
    Function f = function(source.c_str());
    ASSERT_TRUE(f.item);
    const TokenStream want = gen_function(f.item->as_ref(), Context(parsed, "f"));
    expect_same_tokens(instrument_item(parsed, std::move(src->tokens), Mode::Expand, nullptr),
                       want);
  }
}

// `impl Trait` is not allowed in the type of a `let`, so it becomes `_` at whatever depth it
// stands, while the rest is kept: `Result<impl Display, E>` gives `Result<_, E>`. No return type
// means `()`, and an async function uses its written type, not a future. A bare `!` yields an
// empty stream.
TEST(GenFunction, FakeReturnType) {
  struct Case {
    const char* source;
    const char* type;
  } cases[] = {
      {"fn f() {}", "()"},
      {"fn f() -> u8 { 1 }", "u8"},
      {"fn f() -> impl Iterator<Item = u8> { x }", "_"},
      {"fn f() -> Result<impl Display, E> { x }", "Result<_, E>"},
      {"fn f() -> Box<dyn Fn() -> impl Tr> { x }", "Box<dyn Fn() -> _>"},
      {"async fn f() -> u32 { 1 }", "u32"},
      {"fn f() -> (!) { loop {} }", "(!)"},  // unstable as a return type as well
      {"fn f() -> Result<!, E> { loop {} }", "Result<!, E>"},
      {"fn f() -> ! { loop {} }", nullptr},    // no guard
  };
  for (const Case& c : cases) {
    Function f = function(c.source);
    ASSERT_TRUE(f.item) << c.source;
    EXPECT_EQ(text_of(fake_return_guard(f.item->signature)), c.type ? canon(guard(c.type)) : "")
        << c.source;
  }
}

// The erased type is written for a place of the expansion's own making: an invisible group
// around a bounded type after `&` becomes parentheses, unless erasing left a single `_` in it.
TEST(GenFunction, GuardTypeKeepsTheMeaningOfInvisibleGroups) {
  // Parentheses matter after `&` because Rust does not accept `& dyn A + Send` ungrouped. A lone
  // `_` has no `+` left, so its group may stay invisible, and inside `<...>` the sum cannot be
  // misread.
  struct Case {
    const char* type;  // `$( )` is an invisible group
    const char* fake;  // the guard's type, an invisible group as `« »`
  } cases[] = {
      {"&$(impl A + Send)", "& « _ »"},
      {"&$(dyn A<impl B> + Send)", "& ( dyn A < _ > + Send )"},
      {"&$(dyn A + Send)", "& ( dyn A + Send )"},
      {"Result<$(impl A + Send), E>", "Result < « _ » , E >"},
      {"Box<$(impl A)>", "Box < « _ » >"},
  };
  for (const Case& c : cases) {
    SpanTable spans;
    std::string source = std::string("fn f() -> ") + c.type + " {}";
    syn::Tree item = testing::parse_item_node(syn::testing::with_invisible_groups(source, spans));
    ASSERT_TRUE(item) << c.type;
    MaybeItemFn f = MaybeItemFn::from_item_fn(std::move(item));
    TokenStream g = fake_return_guard(f.signature);
    // Spelled out token by token so that invisible delimiters show up, as `«` and `»`.
    std::string words;
    for (const Token& t : g.tokens()) {
      if (!words.empty()) words += ' ';
      if (t.is_open() || t.is_close()) {
        char d = t.is_open() ? open_char(t.delim) : close_char(t.delim);
        words += t.delim == Delimiter::None ? (t.is_open() ? "«" : "»") : std::string(1, d);
      } else {
        words += t.is_ident() ? t.ident_text() : canonical_text(TokenStream(std::vector<Token>{t}));
      }
    }
    std::string want = std::string("let __logweave_attr_fake_return : ") + c.fake + " = loop";
    EXPECT_NE(words.find(want), std::string::npos) << c.type << ": " << words;
  }
}

TEST(GenFunction, GuardSpans) {
  // Without a return type: every guard token carries the span of the identifier, the `()` the
  // call site.
  Function f = function("fn f() {}");
  ASSERT_TRUE(f.item);
  TokenStream g = fake_return_guard(f.item->signature);
  Span ident = f.src->ident_span("f");
  const auto& t = g.tokens();
  for (size_t i = 0; i < t.size(); ++i) {
    // `match` is the distance to the partner token, so 1 singles out an empty pair. The
    // parentheses of `#[allow(...)]` have content and do not qualify.
    bool unit = (t[i].is_open() || t[i].is_close()) && t[i].delim == Delimiter::Parenthesis &&
                t[i].match == 1;
    EXPECT_EQ(t[i].span, unit ? Span::call_site() : ident) << i << " " << text_of(g);
  }
  // With one: the joined span of the type; the type's own tokens keep theirs.
  Function r = function("fn f() -> Option<u8> { None }");
  ASSERT_TRUE(r.item);
  TokenStream rg = fake_return_guard(r.item->signature);
  const auto& src = r.src->tokens.tokens();
  // Tokens 0 to 5 are `fn`, `f`, `(`, `)`, `-` and `>`, so the type runs from 6 to 9: `Option`,
  // `<`, `u8`, `>`. It starts in column 11, counted from 1.
  Span type_span = Span::join(src[6].span, src[9].span);  // `Option` to `>`
  EXPECT_EQ(r.src->pos(type_span), "1:11");
  for (const Token& tok : rg.tokens()) {
    if (tok.is_ident("Option") || tok.is_ident("u8")) continue;
    if (tok.is_punct('<') || tok.is_punct('>')) continue;
    EXPECT_EQ(tok.span, type_span) << text_of(rg);
  }
  for (const Token& tok : rg.tokens()) {
    if (tok.is_ident("Option")) {
      EXPECT_EQ(tok.span, src[6].span);
    }
  }
}

// Trailing commas, raw names and variadics survive as written. Two things in the table change: an
// empty `where` disappears, and a doc comment comes back as a `#[doc = ...]` attribute that keeps
// its leading space.
TEST(GenFunction, SignatureIsReEmittedAsWritten) {
  struct Case {
    const char* source;
    const char* head;  // everything before the new body
  } cases[] = {
      {"pub unsafe extern \"C\" fn f<T: Copy>(x: T, y: i32,) -> T where T: Send { x }",
       "pub unsafe extern \"C\" fn f<T: Copy>(x: T, y: i32,) -> T where T: Send"},
      {"unsafe extern \"C\" fn f(a: i32, mut args: ...) {}",
       "unsafe extern \"C\" fn f(a: i32, mut args: ...)"},
      {"fn f() where {}", "fn f()"},
      {"fn f<'a, T,>() where T: 'a, {}", "fn f<'a, T,>() where T: 'a,"},
      {"#[a] /// doc\n#[b] pub(crate) fn f(&self) -> impl Tr {}",
       "#[a] #[doc = \" doc\"] #[b] pub(crate) fn f(&self) -> impl Tr"},
      {"const async unsafe fn r#match() {}", "const async unsafe fn r#match()"},
  };
  for (const Case& c : cases) {
    Function f = function(c.source);
    ASSERT_TRUE(f.item) << c.source;
    std::string out = text_of(expand(f, ""));
    std::string head = canon(c.head);
    EXPECT_EQ(out.substr(0, head.size()), head) << c.source << "\n" << out;
    // The prefix check alone would accept extra tokens after the head, such as a leftover `where`;
    // the brace directly after it rules that out.
    EXPECT_EQ(out.substr(head.size(), 2), " {") << c.source << "\n" << out;
  }
}

// Rust accepts inner attributes only at the start of a body, so they have to be emitted ahead of
// the warning block.
TEST(GenFunction, BodyHoldsInnerAttributesThenWarningsThenTheInstrumentedBody) {
  Function f = function("fn f() { #![allow(warnings)] #![deny(x)] 1 }");
  ASSERT_TRUE(f.item);
  TokenStream tokens = expand(f, "");
  std::string out = text_of(tokens);
  TokenStream body = testing::last_group_content(tokens);
  // Eight trees: `#`, `!` and `[...]` for each of the two attributes make six, then comes the
  // empty warning block, then the `#` that opens the instrumented body.
  EXPECT_EQ(text_of(testing::first_trees(body, 8)),
            canon("#![allow(warnings)] #![deny(x)] {} #"));
  // The user's statements end up in the innermost braces.
  EXPECT_NE(out.find("return __logweave_attr_fake_return ;} {1}"), std::string::npos) << out;
}

TEST(GenFunction, UnrecognisedArgumentsBecomeWarningBlocks) {
  Function f = function("fn f() {}");
  ASSERT_TRUE(f.item);
  auto args_src = lex_source("foo");
  Diagnostics diags;
  TokenStream out = gen_function(f.item->as_ref(), Context(testing::args_of(*args_src), "f", &diags));
  const std::string note =
      "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, "
      "`follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`";
  const std::string block =
      "{ #[warn(deprecated)] { #[deprecated(since = \"not actually deprecated\", note = \"" +
      note +
      "\")] const LOGWEAVE_INSTRUMENT_WARNING: () = (); let _ = LOGWEAVE_INSTRUMENT_WARNING; } }";
  EXPECT_EQ(text_of(testing::first_trees(testing::last_group_content(out), 1)), canon(block));
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].severity, Diagnostic::Severity::Warning);
  EXPECT_EQ(diags[0].message, note);
  EXPECT_EQ(diags[0].span, args_src->ident_span("foo"));
}

TEST(GenFunction, DelimitersTakeTheInputSpans) {
  Function f = function("fn f(a: u8) { a }");
  ASSERT_TRUE(f.item);
  TokenStream out = expand(f, "");
  // Input indices: 2 is `(`, 6 is `)`, 7 and 9 are the braces around `a`. The closing brace of the
  // new body is the last output token, so it is compared with input token 9 although its own index
  // differs.
  const auto& in = f.src->tokens.tokens();
  const auto& t = out.tokens();
  // fn f ( a : u8 ) { ... }
  EXPECT_EQ(t[2].span, in[2].span);
  EXPECT_EQ(t[6].span, in[6].span);
  EXPECT_TRUE(t[7].is_open(Delimiter::Brace));
  EXPECT_EQ(t[7].span, in[7].span);
  EXPECT_EQ(t.back().span, in[9].span);
  EXPECT_EQ(t[7].match + 7, t.size() - 1);
}

TEST(GenFunction, AsyncFunctionsGetTheAsyncBody) {
  Function f = function("async fn f() -> u32 { 1 }");
  ASSERT_TRUE(f.item);
  std::string out = text_of(expand(f, ""));
  // The guard stands inside the `async move` block, ahead of the body, because a `return` there is
  // checked against the output of that block.
  EXPECT_NE(out.find(canon("let __logweave_instrument_future = async move { " + guard("u32") +
                           " {1} };")),
            std::string::npos)
      << out;
  // The two shapes exclude each other: async code has no entered guard and no level checks,
  // synchronous code no instrumented future.
  EXPECT_EQ(out.find("__logweave_attr_guard"), std::string::npos);
  EXPECT_EQ(out.find("level_enabled"), std::string::npos);
  EXPECT_EQ(out.find("if_log_enabled"), std::string::npos);
  Function s = function("fn f() -> u32 { 1 }");
  ASSERT_TRUE(s.item);
  std::string sync_out = text_of(expand(s, ""));
  EXPECT_EQ(sync_out.find("__logweave_instrument_future"), std::string::npos);
  EXPECT_EQ(sync_out.find("is_disabled"), std::string::npos);
}

}  // namespace
}  // namespace lw::expand

namespace lw::expand {
namespace {

// The body of the emitted function after the warning block of the arguments.
std::string body_after_warnings(const TokenStream& out) {
  TokenStream body = testing::last_group_content(out);
  std::string text = text_of(body);
  // Skips the `{}` and the space after it. This relies on accepted arguments, since otherwise the
  // warning block is not empty and the first `{}` is some other one.
  return text.substr(text.find("{}") + 3);
}

TEST(GenFunction, NeverReturningFunctionsHaveNoGuardAndNoEvents) {
  // Whatever the events asked for, the plain shape around the body, without a guard.
  const std::string G = text_of(testing::first_trees(
      testing::last_group_content(expand(function("fn f() {}"), "")), 4));
  // A function of type `!` yields no value to record, so asking for events adds neither an event
  // nor the helper closure.
  for (const char* args : {"", "ret", "err", "err, ret", "ret(Display), level = \"debug\""}) {
    Function f = function("fn f() -> ! { loop {} }");
    ASSERT_TRUE(f.item);
    std::string out = body_after_warnings(expand(f, args));
    EXPECT_EQ(out.find("fake_return"), std::string::npos) << args << "\n" << out;
    EXPECT_EQ(out.find("event"), std::string::npos) << args << "\n" << out;
    EXPECT_EQ(out.find("call_once"), std::string::npos) << args << "\n" << out;
    EXPECT_NE(out.find(canon("#[warn(clippy::suspicious_else_formatting)] { { loop {} } } ")),
              std::string::npos)
        << args << "\n" << out;
  }
  Function a = function("async fn f() -> ! { loop {} }");
  ASSERT_TRUE(a.item);
  std::string out = body_after_warnings(expand(a, "ret"));
  EXPECT_NE(out.find(canon("let __logweave_instrument_future = async move { { loop {} } };")),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("event"), std::string::npos) << out;
  // Only the bare `!`: inside another type the guard stays (and the type is unstable anyway).
  Function r = function("fn f() -> Result<!, E> { loop {} }");
  ASSERT_TRUE(r.item);
  EXPECT_NE(text_of(expand(r, "err")).find("fake_return"), std::string::npos);
}

// A closure does not inherit `#[track_caller]` from the function around it, so with events the
// body is evaluated in place where possible. The table shows the limits: `return`, `?` and `bail!`
// keep the closure and bring a warning, while `println!` and a `?` inside a nested closure do not.
// The attribute also counts inside `cfg_attr`. The in-place binding has `impl Debug` replaced by
// `_`, as in the guard.
TEST(GenFunction, TrackCallerWithEventsRunsTheBodyInPlaceOrWarns) {
  struct Case {
    const char* source;
    const char* args;
    const char* in_place;  // the binding of the body evaluated in place; null for a closure
    bool warns;
  } cases[] = {
      {"#[track_caller] fn f() -> u8 { 1 }", "ret", "let x: u8 =", false},
      {"#[track_caller] fn f() -> Result<u8, E> { g() }", "err", "let x: Result<u8, E> =",
       false},
      {"#[track_caller] fn f() -> impl Debug { 1 }", "ret", "let x: _ =", false},
      {"#[track_caller] fn f() { println!(\"x\") }", "ret", "let x: () =", false},
      {"#[inline] #[track_caller] fn f() -> u8 { let g = || -> Option<u8> { h()? }; 1 }",
       "ret", "let x: u8 =", false},
      {"#[track_caller] fn f() -> u8 { return 1 }", "ret", nullptr, true},
      {"#[track_caller] fn f() -> Result<u8, E> { Ok(g()?) }", "err, ret", nullptr, true},
      {"#[track_caller] fn f() -> Result<u8, E> { bail!(\"no\") }", "err", nullptr, true},
      {"#[cfg_attr(test, track_caller)] fn f() -> u8 { return 1 }", "ret", nullptr, true},
      {"#[cfg_attr(test, track_caller)] fn f() -> u8 { 1 }", "ret", "let x: u8 =", false},
      // Without events there is no closure; without the attribute nothing changes; an async
      // function cannot be `#[track_caller]` on stable.
      {"#[track_caller] fn f() -> u8 { return 1 }", "", nullptr, false},
      {"fn f() -> u8 { 1 }", "ret", nullptr, false},
      {"#[track_caller] async fn f() -> u8 { return 1 }", "ret", nullptr, false},
  };
  for (const Case& c : cases) {
    Function f = function(c.source);
    ASSERT_TRUE(f.item) << c.source;
    Diagnostics diags;
    TokenStream tokens = expand(f, c.args, &diags);
    std::string out = text_of(tokens);
    if (c.in_place) {
      EXPECT_NE(out.find(canon(c.in_place)), std::string::npos) << c.source << "\n" << out;
      EXPECT_EQ(out.find("move ||"), std::string::npos) << c.source << "\n" << out;
    } else {
      EXPECT_EQ(out.find("let x :"), std::string::npos) << c.source << "\n" << out;
    }
    EXPECT_EQ(out.find("LOGWEAVE_INSTRUMENT_TRACK_CALLER") != std::string::npos, c.warns)
        << c.source << "\n" << out;
    ASSERT_EQ(diags.size(), c.warns ? 1u : 0u) << c.source;
    if (!c.warns) continue;
    // The warning block follows the one of the arguments, every token at `track_caller`.
    Span at = f.src->ident_span("track_caller");
    EXPECT_EQ(diags[0].severity, Diagnostic::Severity::Warning);
    EXPECT_EQ(diags[0].span, at);
    EXPECT_EQ(diags[0].message, kTrackCallerWarning);
    // Four trees: the `{}` of the arguments, then `#`, `[...]` and the braces of the
    // `track_caller` warning.
    TokenStream block = testing::first_trees(testing::last_group_content(tokens), 4);
    const std::string expected =
        std::string("{} #[warn(deprecated)] { #[deprecated(since = \"not actually deprecated\", "
                    "note = \"") +
        kTrackCallerWarning +
        "\")] const LOGWEAVE_INSTRUMENT_TRACK_CALLER: () = (); "
        "let _ = LOGWEAVE_INSTRUMENT_TRACK_CALLER; }";
    EXPECT_EQ(text_of(block), canon(expected)) << c.source;
    const auto& t = block.tokens();
    // Tokens 0 and 1 are the empty `{}` of the arguments, which is not part of this warning.
    for (size_t i = 2; i < t.size(); ++i) EXPECT_EQ(t[i].span, at) << i;
  }
}

}  // namespace
}  // namespace lw::expand
