#include "expand/gen_function.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

const std::string kAllow =
    "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, "
    "clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, "
    "clippy::needless_return, clippy::unreachable)]";

std::string guard(const std::string& type) {
  return kAllow + " if false { let __logweave_attr_fake_return: " + type +
         " = loop {}; return __logweave_attr_fake_return; }";
}

struct Function {
  std::unique_ptr<testing::Source> src;
  std::optional<MaybeItemFn> item;
};

// The item parsed by the precise route (converted from a parsed function item).
Function function(const char* source) {
  Function f;
  f.src = lex_source(source);
  syn::NodePtr item = testing::parse_item_node(f.src->tokens);
  if (item) f.item = MaybeItemFn::from_item_fn(std::move(*item));
  return f;
}

TokenStream expand(const Function& f, const char* args, Diagnostics* diags = nullptr) {
  return gen_function(f.item->as_ref(), testing::args_of(args), "f", nullptr, diags);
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
  EXPECT_EQ(text_of(expand(f, "")),
            canon("fn f() { {} #[allow(clippy::suspicious_else_formatting)] { " + G +
                  " #[warn(clippy::suspicious_else_formatting)] { " + guard("()") +
                  " {} } } }"));
}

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
      {"fn f() -> ! { loop {} }", "!"},
  };
  for (const Case& c : cases) {
    Function f = function(c.source);
    ASSERT_TRUE(f.item) << c.source;
    EXPECT_EQ(text_of(fake_return_guard(f.item->signature)), canon(guard(c.type))) << c.source;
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
    bool unit = (t[i].is_open() || t[i].is_close()) && t[i].delim == Delimiter::Parenthesis &&
                t[i].match == 1;
    EXPECT_EQ(t[i].span, unit ? Span::call_site() : ident) << i << " " << text_of(g);
  }
  // With one: the joined span of the type; the type's own tokens keep theirs.
  Function r = function("fn f() -> Option<u8> { None }");
  ASSERT_TRUE(r.item);
  TokenStream rg = fake_return_guard(r.item->signature);
  const auto& src = r.src->tokens.tokens();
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
    EXPECT_EQ(out.substr(head.size(), 2), " {") << c.source << "\n" << out;
  }
}

TEST(GenFunction, BodyHoldsInnerAttributesThenWarningsThenTheInstrumentedBody) {
  Function f = function("fn f() { #![allow(warnings)] #![deny(x)] 1 }");
  ASSERT_TRUE(f.item);
  TokenStream tokens = expand(f, "");
  std::string out = text_of(tokens);
  TokenStream body = testing::last_group_content(tokens);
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
  TokenStream out = gen_function(f.item->as_ref(), testing::args_of(*args_src), "f", nullptr, &diags);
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
  EXPECT_NE(out.find(canon("let __logweave_instrument_future = async move { " + guard("u32") +
                           " {1} };")),
            std::string::npos)
      << out;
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
