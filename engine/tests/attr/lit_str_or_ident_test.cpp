// The value of `name = ...` and `target = ...`: a string literal (plain or raw) or an
// identifier, kept as the one token written; everything else is the identifier reader's error.
#include "attr/lit_str_or_ident.h"

#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::Case;
using testing::outcome;
using testing::parse_args;

class StrOrIdentValue : public ::testing::TestWithParam<Case> {};

TEST_P(StrOrIdentValue, Outcome) {
  auto p = parse_args(GetParam().input);
  EXPECT_EQ(outcome(*p), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, StrOrIdentValue,
    ::testing::Values(
        Case{"name = \"my span\"", "name: \"my span\""},
        Case{"name = SPAN_NAME", "name: SPAN_NAME"},
        Case{"name = r#fn", "name: r#fn"},
        Case{"target = r\"a::b\"", "target: r\"a::b\""},
        Case{"target = r#\"a\"b\"#", "target: r#\"a\"b\"#"},
        Case{"target = \"a\\u{7f}\"", "target: \"a\\u{7f}\""}));

INSTANTIATE_TEST_SUITE_P(
    Rejected, StrOrIdentValue,
    ::testing::Values(
        Case{"name = fn", "expected identifier, found keyword `fn` @ 1:8"},
        Case{"name = _", "expected identifier, found keyword `_` @ 1:8"},
        Case{"target = ,", "expected identifier @ 1:10"},
        Case{"name = (x)", "expected identifier @ 1:8"},
        Case{"name =", "unexpected end of input, expected identifier @ call site"},
        // A literal of another kind is an error at that literal; the identifier after it is
        // not taken as the value.
        Case{"name = 1 foo", "expected identifier @ 1:8"},
        Case{"target = true", "expected identifier @ 1:10"},
        Case{"name = false foo", "expected identifier @ 1:8"},
        Case{"name = 1.5", "expected identifier @ 1:8"},
        Case{"name = -1", "expected identifier @ 1:8"},
        Case{"name = b\"x\"", "expected identifier @ 1:8"},
        Case{"name = c\"x\"", "expected identifier @ 1:8"},
        Case{"name = 'c'", "expected identifier @ 1:8"}));

TEST(LitStrOrIdent, EmitsTheHeldTokenWithItsSpan) {
  auto p = parse_args("name = \"my span\", target = DB");
  ASSERT_TRUE(p->ok()) << p->error();
  const InstrumentArgs& a = p->args();
  EXPECT_TRUE(a.name->is_lit_str());
  EXPECT_FALSE(a.name->is_ident());
  EXPECT_TRUE(a.target->is_ident());
  TokenStream s;
  a.name->to_tokens(s);
  a.target->to_tokens(s);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(s.tokens()[0].same_as(a.name->token()));
  EXPECT_EQ(p->pos(s.tokens()[0].span), "1:8");
  EXPECT_EQ(p->pos(s.tokens()[1].span), "1:28");
}

}  // namespace
}  // namespace lw::attr
