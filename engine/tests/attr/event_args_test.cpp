// `err(...)` and `ret(...)`: at most one level and one mode word, in either order.
#include "attr/event_args.h"

#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::Case;
using testing::outcome;
using testing::parse_args;

// Each case is one argument list and the text that outcome gives for it: the options read, the
// warnings, or an error with its position. An absent level shows as `-` and an absent mode as
// `Default`. The tables cover the two options in both orders, and the final test covers the
// fallback level that the caller supplies.
class EventOptions : public ::testing::TestWithParam<Case> {};

TEST_P(EventOptions, Outcome) {
  auto p = parse_args(GetParam().input);
  EXPECT_EQ(outcome(*p), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, EventOptions,
    ::testing::Values(
        Case{"err", "err(-, Default)"},
        Case{"err()", "err(-, Default)"},
        Case{"ret", "ret(-, Default)"},
        Case{"err(Debug)", "err(-, Debug)"},
        Case{"ret(Display)", "ret(-, Display)"},
        Case{"err(level = \"warn\")", "err(:: logweave :: Level :: WARN, Default)"},
        Case{"err(level = \"warn\", Debug)", "err(:: logweave :: Level :: WARN, Debug)"},
        Case{"err(Debug, level = \"warn\")", "err(:: logweave :: Level :: WARN, Debug)"},
        Case{"ret(level = Lv::X, Display)", "ret(Lv :: X, Display)"},
        Case{"err(level = \"warn\",)", "err(:: logweave :: Level :: WARN, Default)"},
        // Without a parenthesis group nothing more is read.
        Case{"err = 1", "err(-, Default) | warnings: 1:5 1:7"},
        Case{"ret[Debug]", "ret(-, Default) | warnings: 1:4"}));

// An unknown identifier gets the mode error, but a number or the keyword `self` starts no option
// and gets the general one. Once a mode and a comma are read, only `level` may follow, so
// `err(Debug,)` fails although `err(level = "warn",)` is accepted. With both options read the
// group has to close: in `err(Debug, level = 1, x)` the error is at the comma, column 21.
INSTANTIATE_TEST_SUITE_P(
    Rejected, EventOptions,
    ::testing::Values(
        Case{"err(debug)",
             "unknown event formatting mode, expected either `Debug` or `Display` @ 1:5"},
        Case{"ret(DEBUG)",
             "unknown event formatting mode, expected either `Debug` or `Display` @ 1:5"},
        Case{"err(Debug, Display)", "expected only a single format argument @ 1:12"},
        Case{"err(Debug, Debug)", "expected only a single format argument @ 1:12"},
        Case{"err(Debug, 1)", "expected only a single format argument @ 1:12"},
        Case{"err(Debug,)",
             "unexpected end of input, expected only a single format argument @ 1:11"},
        Case{"err(level = 1, level = 2)", "expected only a single `level` argument @ 1:16"},
        Case{"err(1)", "expected `,` or `)` @ 1:5"},
        Case{"err(self)", "expected `,` or `)` @ 1:5"},
        Case{"err(Debug level = 1)", "expected `,` or `)` @ 1:11"},
        Case{"err(Debug, level = 1, x)", "unexpected token, expected `)` @ 1:21"},
        Case{"ret(level)", "unexpected end of input, expected `=` @ 1:10"}));

// The argument of level_or counts only when no level was written: `level = 2` stays Debug
// whichever fallback is passed.
TEST(EventArgs, LevelOrDefault) {
  auto bare = parse_args("err");
  auto given = parse_args("err(level = 2)");
  ASSERT_TRUE(bare->ok() && given->ok());
  EXPECT_EQ(bare->args().err_args->level_or(Level::Error).kind(), Level::Error);
  EXPECT_EQ(given->args().err_args->level_or(Level::Error).kind(), Level::Debug);
  EXPECT_EQ(given->args().err_args->level_or(Level::Info).kind(), Level::Debug);
}

}  // namespace
}  // namespace lw::attr
