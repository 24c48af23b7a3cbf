// The custom keywords: the exact-identifier test, the display text and the reader.
#include "attr/kw.h"

#include <gtest/gtest.h>

#include "tokens/lexer.h"

namespace lw::attr {
namespace {

template <typename K>
class Keyword : public ::testing::Test {};

using AllKeywords = ::testing::Types<kw::err, kw::ret, kw::name, kw::skip, kw::level,
                                     kw::fields, kw::parent, kw::target, kw::skip_all,
                                     kw::follows_from>;
TYPED_TEST_SUITE(Keyword, AllKeywords);

TYPED_TEST(Keyword, TestDisplayAndRead) {
  using K = TypeParam;
  const std::string text(K::text);
  EXPECT_EQ(K::display(), "`" + text + "`");

  // The exact identifier: tested without being consumed, then read with its span.
  SpanTable spans;
  auto toks = lex(text + " ,", spans);
  ASSERT_TRUE(toks.ok());
  syn::ParseState st;
  syn::Parser p(*toks, st);
  EXPECT_TRUE(K::peek(p));
  EXPECT_TRUE(K::peek(p));
  auto k = K::read(p);
  ASSERT_TRUE(k.ok());
  EXPECT_EQ(k->span, toks->tokens()[0].span);
  EXPECT_TRUE(p.peek_punct(","));

  // Letter case, raw identifiers and longer words do not match; the read fails at the token.
  std::string capitalised = text;
  capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
  for (const std::string& other : {"r#" + text, text + "_", capitalised}) {
    SpanTable sp;
    auto t = lex(other, sp);
    ASSERT_TRUE(t.ok());
    syn::ParseState s;
    syn::Parser q(*t, s);
    EXPECT_FALSE(K::peek(q)) << other;
    auto r = K::read(q);
    ASSERT_FALSE(r.ok()) << other;
    EXPECT_EQ(r.error().first_text(), "expected `" + text + "`");
    EXPECT_EQ(r.error().messages[0].start, t->tokens()[0].span);
  }

  // At the end of the input: the end-of-input form at the call site.
  TokenStream empty;
  syn::ParseState s;
  syn::Parser q(empty, s);
  auto r = K::read(q);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().first_text(), "unexpected end of input, expected `" + text + "`");
  EXPECT_TRUE(r.error().messages[0].start.is_call_site());
}

}  // namespace
}  // namespace lw::attr
