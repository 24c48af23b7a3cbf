#include "expand/ident_types_renamer.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

struct Case {
  const char* expr;
  const char* renamed;
};

// The renamer of an inner function whose receiver became `_self`, in `impl Tr for Foo`, with
// the tree of `Foo` it reads.
struct SelfRenamer {
  std::unique_ptr<testing::Source> foo_src = lex_source("Foo");
  syn::Tree foo = testing::parse_type_node(foo_src->tokens);
  IdentAndTypesRenamer renamer;

  explicit SelfRenamer(Span self_span)
      : renamer({{"Self", foo.root().cast<syn::TypePath>()}},
                {{Token::ident("self", Span::call_site()), Token::ident("_self", self_span)}}) {}
};

TEST(IdentAndTypesRenamer, RenamesIdentifiersAndWholeSelfTypes) {
  const Case cases[] = {
      {"self.x", "_self.x"},
      {"self.f(self.y)", "_self.f(_self.y)"},
      {"self", "_self"},
      {"&self.0", "&_self.0"},
      {"|v: Self| self.g(v)", "|v: Foo| _self.g(v)"},
      {"x as Self", "x as Foo"},
      {"Vec::<Self>::new()", "Vec::<Foo>::new()"},
      {"std::any::type_name::<Self>()", "std::any::type_name::<Foo>()"},
      {"<Self as Tr>::f()", "<Foo as Tr>::f()"},
      // Not a whole type reached from the expression, or macro tokens: unchanged.
      {"Self::new()", "Self::new()"},
      {"x as Vec<Self>", "x as Vec<Self>"},
      {"x as &Self", "x as &Self"},
      {"format!(\"{}\", self.x)", "format!(\"{}\", self.x)"},
      {"other.x", "other.x"},
      {"selfish.x", "selfish.x"},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.expr);
    syn::Tree e = testing::parse_expr_node(src->tokens);
    ASSERT_TRUE(e) << c.expr;
    TokenStream renamed = SelfRenamer(Span::input(99)).renamer.apply(e.root());
    EXPECT_EQ(text_of(renamed), canon(c.renamed)) << c.expr;
    EXPECT_EQ(text_of(e.root()), canon(c.expr)) << "the input changed: " << c.expr;
  }
}

TEST(IdentAndTypesRenamer, ReplacementTakesTheSpanOfItsIdentifier) {
  auto src = lex_source("a + self.b");
  syn::Tree e = testing::parse_expr_node(src->tokens);
  ASSERT_TRUE(e);
  Span param_a = Span::input(77);
  std::vector<std::pair<Token, Token>> idents;
  // A pair whose two identifiers have the same text still replaces the span.
  idents.emplace_back(Token::ident("a", Span::call_site()), Token::ident("a", param_a));
  idents.emplace_back(Token::ident("self", Span::call_site()), Token::ident("_self", Span{5, 5}));
  TokenStream out = IdentAndTypesRenamer({}, std::move(idents)).apply(e.root());
  ASSERT_EQ(text_of(out), canon("a + _self.b"));
  EXPECT_EQ(out.tokens()[0].span, param_a);
  EXPECT_EQ(out.tokens()[2].span, (Span{5, 5}));
  EXPECT_EQ(out.tokens()[4].span, src->ident_span("b"));  // not renamed: its own span
}

// Each pair applies to the result of the pairs before it, once, in order: a chain that comes
// back to a text it started from goes on from where it was, never from the first pair again.
TEST(IdentAndTypesRenamer, LaterPairsSeeEarlierResults) {
  struct Chain {
    std::vector<std::pair<const char*, const char*>> pairs;
    const char* a_becomes;
  };
  const Chain chains[] = {
      {{{"a", "b"}, {"b", "c"}}, "c"},
      {{{"b", "c"}, {"a", "b"}}, "b"},
      {{{"a", "b"}, {"b", "a"}}, "a"},
      {{{"a", "b"}, {"b", "a"}, {"a", "c"}}, "c"},
      {{{"a", "b"}, {"a", "c"}}, "b"},
      {{{"x", "y"}, {"a", "a"}, {"a", "d"}}, "d"},
  };
  for (const Chain& c : chains) {
    auto src = lex_source("a");
    syn::Tree e = testing::parse_expr_node(src->tokens);
    ASSERT_TRUE(e);
    std::vector<std::pair<Token, Token>> idents;
    for (const auto& [from, to] : c.pairs) {
      idents.emplace_back(Token::ident(from, Span::call_site()),
                          Token::ident(to, Span::call_site()));
    }
    TokenStream out = IdentAndTypesRenamer({}, std::move(idents)).apply(e.root());
    EXPECT_EQ(text_of(out), c.a_becomes) << c.pairs.size() << " pairs, first " << c.pairs[0].first;
  }
}

TEST(IdentAndTypesRenamer, EmptyListsChangeNothing) {
  auto src = lex_source("self.f::<Self>(x as Self, |s: Self| s)");
  syn::Tree e = testing::parse_expr_node(src->tokens);
  ASSERT_TRUE(e);
  TokenStream out = IdentAndTypesRenamer({}, {}).apply(e.root());
  TokenStream before = e.root().tokens();
  ASSERT_TRUE(out.same_as(before));
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out.tokens()[i].span, before.tokens()[i].span);
}

}  // namespace
}  // namespace lw::expand
