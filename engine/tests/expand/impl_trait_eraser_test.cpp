/*
 * These tests replace the `impl Trait` types inside a type by the placeholder `_` and check that
 * the rest of the type stays as written. Each type is parsed into a tree and erased into a new
 * token stream, leaving the tree as it was. One test compares the text, the other the spans.
 */
#include "expand/impl_trait_eraser.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

// The outermost `impl` type is replaced whole, so one nested in its bounds disappears with it:
// `impl Iterator<Item = impl Debug>` gives a single `_`.
TEST(EraseImplTrait, ReplacesEveryImplTraitType) {
  struct Case {
    const char* type;
    const char* erased;
  } cases[] = {
      {"impl Iterator<Item = u8>", "_"},
      {"impl Iterator<Item = impl Debug>", "_"},
      {"impl Tr + 'a + Send", "_"},
      {"Box<impl Fn()>", "Box<_>"},
      {"Result<impl Display, E>", "Result<_, E>"},
      {"(impl Tr, u8)", "(_, u8)"},
      {"&'a mut impl Tr", "&'a mut _"},
      {"[impl Tr]", "[_]"},
      {"*const impl Tr", "*const _"},
      {"Box<dyn Future<Output = impl Debug> + Send>", "Box<dyn Future<Output = _> + Send>"},
      {"fn(impl A) -> impl B", "fn(_) -> _"},
      {"<impl Tr as Other>::Out", "<_ as Other>::Out"},
      {"Option<Vec<(u8, impl Tr)>>", "Option<Vec<(u8, _)>>"},
      // Unchanged: no impl Trait, or one inside macro tokens.
      {"u8", "u8"},
      {"Result<u8, String>", "Result<u8, String>"},
      {"dyn Tr", "dyn Tr"},
      {"m!(impl Tr)", "m!(impl Tr)"},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.type);
    syn::Tree ty = testing::parse_type_node(src->tokens);
    ASSERT_TRUE(ty) << c.type;
    bool changed = false;
    TokenStream erased = erase_impl_trait(ty.root().cast<syn::Type>(), &changed);
    EXPECT_EQ(text_of(erased), canon(c.erased)) << c.type;
    // This compares the table's strings as spelled, not their canonical form, so a row that
    // expects no change must have identical text in both columns.
    EXPECT_EQ(changed, std::string(c.erased) != c.type) << c.type;
    EXPECT_EQ(text_of(ty.root()), canon(c.type)) << "the input changed: " << c.type;
  }
}

TEST(EraseImplTrait, PlaceholderCarriesTheSpanOfTheReplacedType) {
  auto src = lex_source("Box<impl Iterator<Item = u8>>");
  syn::Tree ty = testing::parse_type_node(src->tokens);
  ASSERT_TRUE(ty);
  // The `changed` flag is optional and left out here.
  TokenStream out = erase_impl_trait(ty.root().cast<syn::Type>());
  // Box < _ >
  ASSERT_EQ(out.size(), 4u);
  const Token& placeholder = out.tokens()[2];
  EXPECT_TRUE(placeholder.is_ident("_"));
  Span impl_kw = src->ident_span("impl");
  // From `impl` to the `>` closing `Iterator<...>` (the input's ninth token).
  Span inner_close = src->tokens.tokens()[8].span;
  EXPECT_EQ(placeholder.span, Span::join(impl_kw, inner_close));
  EXPECT_EQ(src->pos(placeholder.span), "1:5");
  // Tokens outside the replaced type keep their spans.
  EXPECT_EQ(out.tokens()[0].span, src->tokens.tokens()[0].span);
}

}  // namespace
}  // namespace lw::expand
