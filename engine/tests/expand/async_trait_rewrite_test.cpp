#include "expand/async_trait_rewrite.h"

#include <gtest/gtest.h>

#include <string>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::parse_item_source;
using testing::ParsedItem;
using testing::text_of;


// The rewritten function, or "<not detected>".
std::string rewrite(const std::string& source, const char* args,
                    Diagnostics* diagnostics = nullptr) {
  ParsedItem p = parse_item_source(source);
  if (!p.item) return "<does not parse>";
  std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.fn());
  if (!info) return "<not detected>";
  return text_of(gen_async(*info, Context(testing::args_of(args), "f", diagnostics)));
}

// The asynchronous instrumented body B around the future `async move BLOCK`, with the span
// arguments that follow the level (`"f", a = ...,`).
std::string async_body(const std::string& span_args, const std::string& future) {
  return "let __logweave_attr_span = ::logweave::span!(target: module_path!(), "
         "::logweave::Level::INFO, " +
         span_args + "); let __logweave_instrument_future = " + future +
         "; if !__logweave_attr_span.is_disabled() { "
         "::logweave::Instrument::instrument(__logweave_instrument_future, "
         "__logweave_attr_span).await } else { __logweave_instrument_future.await }";
}

const std::string kSigBoxed = "fn f(&self, x: u8) -> Pin<Box<dyn Future<Output = ()> + Send + '_>>";
const std::string kSelfX = "\"f\", self = ::logweave::field::debug(&self), x = ::logweave::field::Value::to_field_value(&x),";

TEST(AsyncTraitRewrite, AsyncBlockShapes) {
  struct Case {
    std::string source;
    std::string expected;
  } cases[] = {
      {kSigBoxed + " { Box::pin(async move { g(x) }) }",
       kSigBoxed + " { ::std::boxed::Box::pin(async move { " +
           async_body(kSelfX, "async move { g(x) }") + " }) }"},
      // Always `async move`, always the absolute pinning path.
      {kSigBoxed + " { std::boxed::Box::pin(async { g(x) }) }",
       kSigBoxed + " { ::std::boxed::Box::pin(async move { " +
           async_body(kSelfX, "async move { g(x) }") + " }) }"},
      {kSigBoxed + " { Box::<u8>::pin(async { g(x) }, extra) }",
       kSigBoxed + " { ::std::boxed::Box::pin(async move { " +
           async_body(kSelfX, "async move { g(x) }") + " }) }"},
      // A bare block gets no pinning call.
      {"fn f() -> impl Future<Output = u8> { async { 1 } }",
       "fn f() -> impl Future<Output = u8> { async move { " +
           async_body("\"f\",", "async move { 1 }") + " } }"},
      // The attributes of the block stay in front of `async`, those of the pinning call in
      // front of its path.
      {"fn f() -> F { Box::pin(#[allow(unused)] async move { 1 }) }",
       "fn f() -> F { ::std::boxed::Box::pin(#[allow(unused)] async move { " +
           async_body("\"f\",", "async move { 1 }") + " }) }"},
      {"fn f() -> F { #[a] async { 1 } }",
       "fn f() -> F { #[a] async move { " + async_body("\"f\",", "async move { 1 }") + " } }"},
      {"fn f() -> F { #[a] Box::pin(#[b] async { 1 }) }",
       "fn f() -> F { #[a] ::std::boxed::Box::pin(#[b] async move { " +
           async_body("\"f\",", "async move { 1 }") + " }) }"},
      // A `;` after the statement stays; so do the other statements, in order.
      {"fn f() { let a = 1; Box::pin(async move { a }); let b = 2; }",
       "fn f() { let a = 1; ::std::boxed::Box::pin(async move { " +
           async_body("\"f\",", "async move { a }") + " }); let b = 2; }"},
      // The statement that holds the final expression is replaced, not an equal one before it.
      {"fn f() -> F { Box::pin(async move { 1 }); Box::pin(async move { 1 }) }",
       "fn f() -> F { Box::pin(async move { 1 }); ::std::boxed::Box::pin(async move { " +
           async_body("\"f\",", "async move { 1 }") + " }) }"},
      {"fn f() { async {}; }",
       "fn f() { async move { " + async_body("\"f\",", "async move {}") + " }; }"},
      // Outer attributes, visibility and the signature as written (an empty where clause
      // included); inner attributes open the body.
      {"#[doc = \"d\"] #[inline] pub(crate) unsafe fn f<'a, T>(t: &'a T) -> F<'a> where { "
       "#![allow(unused)] let a = 1; async move { a } }",
       "#[doc = \"d\"] #[inline] pub(crate) unsafe fn f<'a, T>(t: &'a T) -> F<'a> where { "
       "#![allow(unused)] let a = 1; async move { " +
           async_body("\"f\", t = ::logweave::field::debug(&t),", "async move { a }") + " } }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rewrite(c.source, ""), canon(c.expected)) << c.source;
  }
}

TEST(AsyncTraitRewrite, ArgumentsApplyToTheInnerFuture) {
  // Custom fields keep `self`: inside the `async move` block it is the outer receiver, moved
  // into the block, and the span is created before the inner future takes it over.
  EXPECT_EQ(rewrite(kSigBoxed + " { Box::pin(async move { g(x) }) }",
                    "skip(x), fields(v = self.0, t = type_name::<Self>()), name = \"n\""),
            canon(kSigBoxed + " { ::std::boxed::Box::pin(async move { " +
                  async_body("\"n\", self = ::logweave::field::debug(&self), "
                             "v = ::logweave::field::Value::to_field_value(&(self.0)), t = ::logweave::field::Value::to_field_value(&type_name::<Self>())",
                             "async move { g(x) }") +
                  " }) }"));
  // The events take the asynchronous shapes.
  EXPECT_EQ(rewrite("fn f() -> F { Box::pin(async move { Ok(1) }) }", "err"),
            canon("fn f() -> F { ::std::boxed::Box::pin(async move { " +
                  async_body("\"f\",",
                             "async move { match async move { Ok(1) }.await { "
                             "#[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { "
                             "::logweave::event!(target: module_path!(), "
                             "::logweave::Level::ERROR, error = %e); Err(e) } } }") +
                  " }) }"));
}

TEST(AsyncTraitRewrite, WarningsStandFirstInTheAsyncBlock) {
  auto args_src = testing::lex_source("foo");
  ParsedItem p = parse_item_source("fn f() -> F { Box::pin(async move { 1 }) }");
  ASSERT_TRUE(p.item);
  std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.fn());
  ASSERT_TRUE(info);
  Diagnostics diags;
  TokenStream out = gen_async(*info, Context(testing::args_of(*args_src), "f", &diags));
  const std::string note =
      "found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, "
      "`follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`";
  const std::string warnings =
      "{ #[warn(deprecated)] { #[deprecated(since = \"not actually deprecated\", note = \"" +
      note +
      "\")] const LOGWEAVE_INSTRUMENT_WARNING: () = (); let _ = LOGWEAVE_INSTRUMENT_WARNING; } }";
  EXPECT_EQ(text_of(out), canon("fn f() -> F { ::std::boxed::Box::pin(async move { " + warnings +
                                " " + async_body("\"f\",", "async move { 1 }") + " }) }"));
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].severity, Diagnostic::Severity::Warning);
  EXPECT_EQ(diags[0].message, note);
  EXPECT_EQ(diags[0].span, args_src->ident_span("foo"));
}

TEST(AsyncTraitRewrite, SkipErrorIsReportedInsideTheRewrittenFunction) {
  Diagnostics diags;
  std::string out = rewrite("fn f(a: u8) -> F { async move { a } }", "skip(b)", &diags);
  EXPECT_EQ(out, canon("fn f(a: u8) -> F { async move { let __logweave_attr_span = "
                       "compile_error!(\"attempting to skip non-existent parameter\"); "
                       "let __logweave_instrument_future = async move { a }; "
                       "if !__logweave_attr_span.is_disabled() { "
                       "::logweave::Instrument::instrument(__logweave_instrument_future, "
                       "__logweave_attr_span).await } else { "
                       "__logweave_instrument_future.await } } }"));
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].severity, Diagnostic::Severity::Error);
}

const std::string kAllow =
    "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, "
    "clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, "
    "clippy::needless_return, clippy::unreachable)]";

std::string guard(const std::string& type) {
  return kAllow + " if false { let __logweave_attr_fake_return: " + type +
         " = loop {}; return __logweave_attr_fake_return; }";
}

TEST(AsyncTraitRewrite, InnerFunctionIsRebuiltInstrumented) {
  // The span is named after the outer function; `self` and `Self` in custom fields mean the
  // inner function's `_self` and self type; the pinning call stays as written.
  const std::string source =
      "fn f(&self, x: u8) -> F { let y = 1; async fn inner(_self: &Foo, x: u8) -> u8 "
      "{ _self.0 + x } Box::pin(inner(self, x)) }";
  const std::string span_args =
      "\"f\", self = ::logweave::field::debug(&_self), x = ::logweave::field::Value::to_field_value(&x), "
      "v = ::logweave::field::Value::to_field_value(&(_self.0)), t = ::logweave::field::Value::to_field_value(&type_name::<Foo>()), "
      "w = ::logweave::field::Value::to_field_value(&Self::C)";
  EXPECT_EQ(
      rewrite(source, "fields(v = self.0, t = type_name::<Self>(), w = Self::C)"),
      canon("fn f(&self, x: u8) -> F { let y = 1; async fn inner(_self: &Foo, x: u8) -> u8 { {} " +
            async_body(span_args, "async move { " + guard("u8") + " { _self.0 + x } }") +
            " } Box::pin(inner(self, x)) }"));
  // Without a self type, `_self` is an ordinary parameter.
  EXPECT_EQ(rewrite("fn f() -> F { async fn inner(_self: (A, B)) {} Box::pin(inner(t)) }",
                    "fields(v = self.0)"),
            canon("fn f() -> F { async fn inner(_self: (A, B)) { {} " +
                  async_body("\"f\", _self = ::logweave::field::debug(&_self), v = ::logweave::field::Value::to_field_value(&self.0)",
                             "async move { " + guard("()") + " {} }") +
                  " } Box::pin(inner(t)) }"));
}

TEST(AsyncTraitRewrite, InnerFunctionCarriesTheWarnings) {
  std::string out =
      rewrite("fn f() -> F { async fn inner() {} Box::pin(inner()) }", "foo");
  EXPECT_NE(out.find("async fn inner () {{# [warn (deprecated)] {"), std::string::npos) << out;
}

// What the async-trait library makes of `async fn f(&self, x: u8) -> u8`.
TEST(AsyncTraitRewrite, OutputOfTheAsyncTraitLibrary) {
  const std::string head =
      "#[allow(clippy::let_unit_value, clippy::no_effect_underscore_binding, "
      "clippy::shadow_same, clippy::type_complexity, clippy::type_repetition_in_bounds, "
      "clippy::used_underscore_binding)] "
      "fn f<'life0, 'async_trait>(&'life0 self, x: u8) -> ::core::pin::Pin<Box<dyn "
      "::core::future::Future<Output = u8> + ::core::marker::Send + 'async_trait>> "
      "where 'life0: 'async_trait, Self: 'async_trait";
  const std::string block =
      "{ if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u8> { "
      "return __ret; } "
      "let __self = self; let x = x; let __ret: u8 = { __self.0 + x }; "
      "#[allow(unreachable_code)] __ret }";
  EXPECT_EQ(rewrite(head + " { Box::pin(async move " + block + ") }", "fields(v = self.0)"),
            canon(head + " { ::std::boxed::Box::pin(async move { " +
                  async_body("\"f\", self = ::logweave::field::debug(&self), x = ::logweave::field::Value::to_field_value(&x), v = ::logweave::field::Value::to_field_value(&(self.0))",
                             "async move " + block) +
                  " }) }"));
}

TEST(AsyncTraitRewrite, Spans) {
  ParsedItem p = parse_item_source("fn f() -> F {\n  #[a] Box::pin(#[b] async move { g() });\n}");
  ASSERT_TRUE(p.item);
  std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.fn());
  ASSERT_TRUE(info);
  TokenStream out = gen_async(*info, Context(testing::args_of(""), "f"));
  const auto& t = out.tokens();
  const testing::Source& src = *p.src;
  // fn f ( ) - > F {  : the signature keeps its spans, the body braces are the call site's.
  ASSERT_GE(t.size(), 9u);
  EXPECT_EQ(src.pos(t[0].span), "1:1");
  EXPECT_TRUE(t[7].is_open(Delimiter::Brace));
  EXPECT_EQ(t[7].span, Span::call_site());
  EXPECT_EQ(t.back().span, Span::call_site());
  // The attributes and the `;` are copied; the pinning path, its parentheses, `async`, `move`
  // and the braces around the body are generated.
  std::string seen;
  for (size_t i = 8; i < t.size(); ++i) {
    const Token& tok = t[i];
    if (tok.is_ident_text("a") || tok.is_ident_text("b") || tok.is_ident_text("g")) {
      seen += tok.text + "@" + src.pos(tok.span) + " ";
    }
    if (tok.is_ident("std") || tok.is_ident("boxed") || tok.is_ident("Box") ||
        tok.is_ident("pin")) {
      EXPECT_EQ(tok.span, Span::call_site()) << tok.text;
    }
  }
  EXPECT_EQ(seen, "a@2:5 b@2:19 g@2:35 ");
  // #[a] : : std : : boxed : : Box : : pin ( #[b] async move {
  size_t open = 8 + 4 + 12;
  ASSERT_TRUE(t[open].is_open(Delimiter::Parenthesis)) << text_of(out);
  EXPECT_EQ(t[open].span, Span::call_site());
  EXPECT_EQ(t[open + t[open].match].span, Span::call_site());
  EXPECT_TRUE(t[open + 5].is_ident("async"));
  EXPECT_EQ(t[open + 5].span, Span::call_site());
  EXPECT_EQ(t[open + 6].span, Span::call_site());
  EXPECT_EQ(t[open + 7].span, Span::call_site());
  const Token& semi = t[t.size() - 2];
  ASSERT_TRUE(semi.is_punct(';'));
  EXPECT_EQ(src.pos(semi.span), "2:41");
  // Inside B the generated future takes the span of the user's block braces.
  for (size_t i = open + 8; i < t.size(); ++i) {
    if (t[i].is_ident("__logweave_instrument_future")) {
      const Token& async_kw = t[i + 2];
      ASSERT_TRUE(async_kw.is_ident("async"));
      EXPECT_EQ(src.pos(async_kw.span), "2:33");
      EXPECT_TRUE(async_kw.span.is_joined());
      break;
    }
  }
}

}  // namespace
}  // namespace lw::expand
