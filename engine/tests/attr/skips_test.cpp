// `skip(...)`: a set of identifiers, read completely before duplicates are looked for.
#include "attr/skips.h"

#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::Case;
using testing::outcome;
using testing::parse_args;

// Parameterised only so that both tables below run through the same comparison.
class SkipList : public ::testing::TestWithParam<Case> {};

TEST_P(SkipList, Outcome) {
  auto p = parse_args(GetParam().input);
  EXPECT_EQ(outcome(*p), GetParam().expected) << GetParam().input;
}

// Names print sorted, whatever their order in the source: `b, a, c` gives `a b c`. An empty list
// prints nothing at all, as if `skip` had not been given.
INSTANTIATE_TEST_SUITE_P(
    Accepted, SkipList,
    ::testing::Values(
        Case{"skip()", ""},
        Case{"skip(a,)", "skip: a"},
        Case{"skip(self, type)", "skip: self type"},
        // A raw identifier differs from the plain one.
        Case{"skip(r#type, type)", "skip: r#type type"},
        Case{"skip(b, a, c)", "skip: a b c"}));

// A duplicate is reported at its repetition, not at its first use: in `skip(a, b, a)` the second
// `a` is at column 12. With two names repeated, only the first repetition is reported.
INSTANTIATE_TEST_SUITE_P(
    Rejected, SkipList,
    ::testing::Values(
        Case{"skip", "unexpected end of input, expected parentheses @ call site"},
        Case{"skip = a", "expected parentheses @ 1:6"},
        Case{"skip[a]", "expected parentheses @ 1:5"},
        Case{"skip{a}", "expected parentheses @ 1:5"},
        Case{"skip(1)", "expected ident @ 1:6"},
        Case{"skip(,)", "expected ident @ 1:6"},
        Case{"skip(a, , b)", "expected ident @ 1:9"},
        Case{"skip(a.b)", "expected `,` @ 1:7"},
        Case{"skip(a b)", "expected `,` @ 1:8"},
        Case{"skip(a, b, a)", "tried to skip the same field twice @ 1:12"},
        Case{"skip(a, b, a, b)", "tried to skip the same field twice @ 1:12"},
        // The whole list is read before duplicates are looked for.
        Case{"skip(a, a, 1)", "expected ident @ 1:12"}));

TEST(Skips, OrderIsNotKeptAndIdentifiersKeepTheirSpans) {
  auto ab = parse_args("skip(a, b)");
  auto ba = parse_args("skip(b, a)");
  ASSERT_TRUE(ab->ok() && ba->ok());
  const Skips& x = ab->args().skips;
  const Skips& y = ba->args().skips;
  ASSERT_EQ(x.size(), 2u);
  ASSERT_EQ(y.size(), 2u);
  // Equal sizes plus containment in one direction are enough to show that both sets hold the same
  // names.
  for (const auto& [text, tok] : x.idents()) EXPECT_TRUE(y.contains(text)) << text;
  EXPECT_FALSE(x.contains("c"));
  ASSERT_NE(y.find("a"), nullptr);
  // Spans come from each list's own text: in `skip(b, a)` the `b` is at column 6 and the `a` at
  // column 9, although the set does not keep that order.
  EXPECT_EQ(ba->pos(y.find("a")->span), "1:9");
  EXPECT_EQ(ba->pos(y.find("b")->span), "1:6");
}

}  // namespace
}  // namespace lw::attr
