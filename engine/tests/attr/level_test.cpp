// `level = ...`: names, numbers and paths; the bad-level message and its position rule; the
// emitted level expression.
#include "attr/level.h"

#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::Case;
using testing::outcome;
using testing::parse_args;

// A level value is followed from its source text to the expression emitted for it. Names and
// numbers end up as one of five fixed levels, written as an absolute path at the call site, while
// a path is kept as the user's own tokens. The tables run through parse_args and compare the
// outcome text; the remaining tests use Level directly for spans, spacing, copying and its
// keyword. This message is shared by two helpers, because its position and prefix depend on what
// follows the literal.
const char* const kBad =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or "
    "\"error\", or a number 1-5";

std::string bad_at(const char* where) { return std::string(kBad) + " @ " + where; }
// For a bad level with nothing behind it. The position is the call site at the end of the whole
// list, but the closing parenthesis inside a group: column 18 in `err(level = "bad")`.
std::string bad_at_end(const char* where) {
  return "unexpected end of input, " + std::string(kBad) + " @ " + where;
}

class LevelValue : public ::testing::TestWithParam<Case> {};

TEST_P(LevelValue, Outcome) {
  auto p = parse_args(GetParam().input);
  EXPECT_EQ(outcome(*p), GetParam().expected) << GetParam().input;
}

// Literals are compared by value, not by spelling: `\x65rror` is decoded to `error`, letter case
// is ignored, and `0b100` is 4, hence WARN. Digit separators and type suffixes do not count. A
// path is not checked against the known levels, so `MY_LEVEL` passes through.
INSTANTIATE_TEST_SUITE_P(
    Accepted, LevelValue,
    ::testing::Values(
        Case{"level = \"trace\"", "level: :: logweave :: Level :: TRACE"},
        Case{"level = \"DEBUG\"", "level: :: logweave :: Level :: DEBUG"},
        Case{"level = \"iNfO\"", "level: :: logweave :: Level :: INFO"},
        Case{"level = r\"Warn\"", "level: :: logweave :: Level :: WARN"},
        Case{"level = \"\\x65rror\"", "level: :: logweave :: Level :: ERROR"},
        Case{"level = 1", "level: :: logweave :: Level :: TRACE"},
        Case{"level = 5", "level: :: logweave :: Level :: ERROR"},
        Case{"level = 0x2", "level: :: logweave :: Level :: DEBUG"},
        Case{"level = 2i32", "level: :: logweave :: Level :: DEBUG"},
        Case{"level = 0_3", "level: :: logweave :: Level :: INFO"},
        Case{"level = 0b100", "level: :: logweave :: Level :: WARN"},
        Case{"level = Level::WARN", "level: Level :: WARN"},
        Case{"level = MY_LEVEL, skip_all", "level: MY_LEVEL | skip_all"},
        Case{"level = levels::Lv<u8>::X", "level: levels :: Lv < u8 >:: X"}));

// The number 18446744073709551619 is 2^64 + 3; if it wrapped around it would be read as 3 and
// accepted as INFO. A float, a minus sign, a leading `::` or `self` does not start a level value
// at all, so these get the other message, placed at the offending token.
INSTANTIATE_TEST_SUITE_P(
    Rejected, LevelValue,
    ::testing::Values(
        // The bad-level message lands after the literal: on the next token, or, at the end of
        // the list, at the call site with the end-of-input prefix.
        Case{"level = \"verbose\", skip_all", bad_at("1:18")},
        Case{"level = \"\"", bad_at_end("call site")},
        Case{"level = 0", bad_at_end("call site")},
        Case{"level = 6 skip_all", bad_at("1:11")},
        Case{"level = 18446744073709551619", bad_at_end("call site")},
        Case{"err(level = \"bad\")", bad_at_end("1:18")},
        Case{"level = ::logweave::Level::WARN",
             "expected one of: string literal, integer literal, identifier @ 1:9"},
        Case{"level = self::X",
             "expected one of: string literal, integer literal, identifier @ 1:9"},
        Case{"level = 3.0", "expected one of: string literal, integer literal, identifier @ 1:9"},
        Case{"level = -1", "expected one of: string literal, integer literal, identifier @ 1:9"},
        Case{"level =",
             "unexpected end of input, expected one of: string literal, integer literal, "
             "identifier @ call site"},
        Case{"level \"info\"", "expected `=` @ 1:7"}));

TEST(Level, FixedLevelsEmitAnAbsolutePathAtTheCallSite) {
  const std::pair<Level::Kind, const char*> fixed[] = {
      {Level::Trace, "TRACE"}, {Level::Debug, "DEBUG"}, {Level::Info, "INFO"},
      {Level::Warn, "WARN"},   {Level::Error, "ERROR"}};
  for (auto [kind, constant] : fixed) {
    TokenStream s = Level(kind).tokens();
    ASSERT_EQ(s.size(), 9u);
    const auto& t = s.tokens();
    // The three `::` start at 0, 3 and 6. The first colon must be Joint and the second Alone, or
    // the pair would not read as one path separator.
    for (size_t i : {0u, 3u, 6u}) {
      EXPECT_TRUE(t[i].is_punct(':') && t[i].spacing == Spacing::Joint);
      EXPECT_TRUE(t[i + 1].is_punct(':') && t[i + 1].spacing == Spacing::Alone);
    }
    EXPECT_TRUE(t[2].is_ident("logweave"));
    EXPECT_TRUE(t[5].is_ident("Level"));
    EXPECT_TRUE(t[8].is_ident_text(constant));
    for (const Token& tok : t) EXPECT_TRUE(tok.span.is_call_site());
  }
}

TEST(Level, PathKeepsTheUserTokensAndCopiesDeeply) {
  auto p = parse_args("level = Level::DEBUG");
  ASSERT_TRUE(p->ok()) << p->error();
  // The copy is taken before the original is reset, so the checks that follow read a path tree
  // which the copy has to own.
  Level copy = *p->args().level;
  p->args().level.reset();
  EXPECT_EQ(copy.kind(), Level::Path);
  ASSERT_FALSE(copy.path().is_null());
  TokenStream s = copy.tokens();
  // The expected stream is lexed at the call site while the copy has the user's spans; same_as
  // compares without spans, so the two positions are checked separately.
  EXPECT_TRUE(s.same_as(*lex_with_span("Level::DEBUG", Span::call_site())));
  EXPECT_EQ(p->pos(s.tokens().front().span), "1:9");
  EXPECT_EQ(p->pos(s.tokens().back().span), "1:16");
}

// Level::parse consumes the keyword as well as the value, so a caller must not read `level` before
// calling it.
TEST(Level, ReadsItsOwnKeyword) {
  auto toks = lex_with_span("lvl = 1", Span::input(1));
  ASSERT_TRUE(toks.ok());
  syn::ParseState st;
  syn::Parser p(*toks, st);
  auto r = Level::parse(p);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().first_text(), "expected `level`");
}

}  // namespace
}  // namespace lw::attr
