/*
 * Checks a function model that can be built from raw tokens by `parse_tokens` or from a parsed
 * item by `from_item_fn`. `build` runs both on one source, so the tests can compare the parts,
 * their spans and where the body tokens are stored. The two differ on inner attributes within the
 * body: conversion moves them out, token parsing leaves them there.
 */
#include "expand/maybe_item_fn.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

std::string attrs_text(const std::vector<syn::Attribute>& attrs) {
  TokenStream s;
  for (syn::Attribute a : attrs) a.print(s);
  return text_of(s);
}

// Both ways of building, from the same source.
struct Built {
  std::unique_ptr<testing::Source> src;
  // Starts as an error, so that a result nobody assigned can't pass for a parsed function.
  Expected<MaybeItemFn> from_tokens = Error("unset", Span::call_site());
  std::optional<MaybeItemFn> converted;
};

Built build(const char* source) {
  Built b;
  b.src = lex_source(source);
  b.from_tokens = MaybeItemFn::parse_tokens(b.src->tokens);
  syn::Tree item = testing::parse_item_node(b.src->tokens);
  // `from_item_fn` takes over the tree, so `item` must not be used after this.
  if (item) b.converted = MaybeItemFn::from_item_fn(std::move(item));
  return b;
}

TEST(MaybeItemFn, ParsedAndConvertedAlike) {
  struct Case {
    const char* source;
    const char* outer;
    const char* vis;
    const char* sig;
    const char* body;
  } cases[] = {
      {"fn f() {}", "", "", "fn f()", ""},
      {"#[a] #[b(x)] pub(crate) async unsafe fn g<T>(x: T) -> u8 where T: Copy { x; 1 }",
       "#[a] #[b(x)]", "pub(crate)", "async unsafe fn g<T>(x: T) -> u8 where T: Copy", "x; 1"},
      {"/// doc\nconst extern \"C\" fn h(&self, ...) { loop {} }", "#[doc = \" doc\"]", "",
       "const extern \"C\" fn h(&self, ...)", "loop {}"},
  };
  for (const Case& c : cases) {
    Built b = build(c.source);
    ASSERT_TRUE(b.from_tokens.ok()) << c.source;
    ASSERT_TRUE(b.converted) << c.source;
    for (const MaybeItemFn* f : {&b.from_tokens.value(), &*b.converted}) {
      EXPECT_EQ(attrs_text(f->outer_attributes), canon(c.outer)) << c.source;
      EXPECT_TRUE(f->inner_attributes.empty()) << c.source;
      EXPECT_EQ(text_of(f->visibility), canon(c.vis)) << c.source;
      EXPECT_EQ(text_of(f->signature), canon(c.sig)) << c.source;
      EXPECT_EQ(text_of(f->body_tokens), canon(c.body)) << c.source;
    }
  }
}

TEST(MaybeItemFn, BodyBracesAndSpansAreKept) {
  Built b = build("fn f(a: u8) { a }");
  ASSERT_TRUE(b.from_tokens.ok());
  ASSERT_TRUE(b.converted);
  const auto& t = b.src->tokens.tokens();
  // fn f ( a : u8 ) { a }
  for (const MaybeItemFn* f : {&b.from_tokens.value(), &*b.converted}) {
    EXPECT_EQ(f->body_braces.open, t[7].span);
    EXPECT_EQ(f->body_braces.close, t[9].span);
    ASSERT_EQ(f->body_tokens.size(), 1u);
    EXPECT_EQ(f->body_tokens[0].span, t[8].span);
    EXPECT_EQ(f->signature.tokens().tokens()[1].span, t[1].span);
  }
  // With an empty body only the brace spans mark its place: in `fn f() {}` the braces are tokens 4
  // and 5.
  Built empty = build("fn f() {}");
  ASSERT_TRUE(empty.from_tokens.ok());
  EXPECT_TRUE(empty.from_tokens->body_tokens.empty());
  EXPECT_EQ(empty.from_tokens->body_braces.open, empty.src->tokens.tokens()[4].span);
  EXPECT_EQ(empty.from_tokens->body_braces.close, empty.src->tokens.tokens()[5].span);
}

// Code that prints a converted function has to emit `inner_attributes` itself, because its body no
// longer has them. In the parsed one they are still among the body tokens.
TEST(MaybeItemFn, InnerAttributesMoveOutOnlyWhenConverted) {
  Built b = build("#[a] fn f() { #![allow(warnings)] #![b] let x = 1; }");
  ASSERT_TRUE(b.from_tokens.ok());
  ASSERT_TRUE(b.converted);
  EXPECT_EQ(attrs_text(b.converted->outer_attributes), canon("#[a]"));
  EXPECT_EQ(attrs_text(b.converted->inner_attributes), canon("#![allow(warnings)] #![b]"));
  EXPECT_EQ(text_of(b.converted->body_tokens), canon("let x = 1;"));
  EXPECT_EQ(attrs_text(b.from_tokens->outer_attributes), canon("#[a]"));
  EXPECT_TRUE(b.from_tokens->inner_attributes.empty());
  EXPECT_EQ(text_of(b.from_tokens->body_tokens), canon("#![allow(warnings)] #![b] let x = 1;"));
}

// The body is read where it stands, in the tree's tokens, unless the inner attributes moved
// out of it and left its statements a stream of their own.
TEST(MaybeItemFn, BodyReadWhereItStands) {
  Built plain = build("fn f() { let x = 1; x }");
  ASSERT_TRUE(plain.converted);
  const Token* first = plain.converted->tree.root().first_token();
  const Token* last = plain.converted->tree.root().last_token();
  // Pointers are compared, not text, so a copied body would fail. The tokens `fn f ( ) {` have
  // indexes 0 to 4, the body starts at 5, and its end is the address of the `}`.
  EXPECT_EQ(plain.converted->body_tokens.begin(), first + 5);  // after `fn f ( ) {`
  EXPECT_EQ(plain.converted->body_tokens.end(), last);         // the `}`
  EXPECT_TRUE(plain.converted->rebuilt_body.empty());
  ASSERT_TRUE(plain.from_tokens.ok());
  const Token* own = plain.from_tokens->tree.root().first_token();
  EXPECT_EQ(plain.from_tokens->body_tokens.begin(), own + 5);

  Built moved = build("fn f() { #![a] let x = 1; }");
  ASSERT_TRUE(moved.converted);
  // The function was placed into `Built` after its conversion, and `body_tokens` must still point
  // into its `rebuilt_body`.
  EXPECT_EQ(moved.converted->body_tokens.begin(),
            moved.converted->rebuilt_body.tokens().data());
  EXPECT_EQ(text_of(moved.converted->body_tokens), canon("let x = 1;"));
}

TEST(MaybeItemFn, InnerAttributesBeforeTheBodyBrace) {
  // Not valid Rust, but the model reads them at this position.
  auto src = lex_source("fn f() #![x] {}");
  // Between signature and brace `parse_tokens` does collect inner attributes, unlike those inside
  // the braces.
  Expected<MaybeItemFn> f = MaybeItemFn::parse_tokens(src->tokens);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(attrs_text(f->inner_attributes), canon("#![x]"));
}

TEST(MaybeItemFn, ParsingKeepsABodyTheGrammarRejects) {
  auto src2 = lex_source("fn f() { let = ; match }");
  // `let` lacks a pattern and `match` its operand, yet parsing succeeds because the tokens between
  // the braces are stored without being read as statements.
  Expected<MaybeItemFn> g = MaybeItemFn::parse_tokens(src2->tokens);
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(text_of(g->body_tokens), canon("let = ; match"));
}

// An error at a token has that token's position: the `;` of `fn f();` is at column 7. `fn f()`
// ends with no token left to point at, so its error falls on the call site, which `pos` prints in
// words.
TEST(MaybeItemFn, ParseErrors) {
  struct Case {
    const char* source;
    const char* message;
    const char* pos;
  } cases[] = {
      {"fn f();", "expected curly braces", "1:7"},
      {"fn f()", "unexpected end of input, expected curly braces", "call site"},
      {"struct S;", "expected `fn`", "1:1"},
      {"fn f() {} x", "unexpected token", "1:11"},
      {"pub fn() {}", "expected identifier", "1:7"},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.source);
    Expected<MaybeItemFn> f = MaybeItemFn::parse_tokens(src->tokens);
    ASSERT_FALSE(f.ok()) << c.source;
    EXPECT_EQ(f.error().first_text(), c.message) << c.source;
    EXPECT_EQ(src->pos(f.error().messages[0].start), c.pos) << c.source;
  }
}

TEST(MaybeItemFn, ViewRefersToTheMembers) {
  Built b = build("#[a] pub fn f() { x }");
  ASSERT_TRUE(b.from_tokens.ok());
  const MaybeItemFn& f = b.from_tokens.value();
  // Equal addresses show that the view refers to the function's own lists and braces, not to
  // copies, so `f` must outlive `v`.
  MaybeItemFnView v = f.as_ref();
  EXPECT_EQ(&v.outer_attributes, &f.outer_attributes);
  EXPECT_EQ(&v.inner_attributes, &f.inner_attributes);
  EXPECT_TRUE(v.visibility == f.visibility);
  EXPECT_TRUE(v.signature == f.signature);
  EXPECT_EQ(&v.body_braces, &f.body_braces);
  EXPECT_EQ(v.body_tokens.begin(), f.body_tokens.begin());
}

}  // namespace
}  // namespace lw::expand
