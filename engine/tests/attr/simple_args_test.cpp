// The `keyword = value` readers: the keyword, the `=`, and the value, nothing after it; the
// expression values of `parent` and `follows_from`.
#include "attr/simple_args.h"

#include <gtest/gtest.h>

#include "attr/sink.h"
#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::Case;
using testing::outcome;
using testing::parse_args;

// The expected string is the parsed arguments as text, or the error message followed by `@` and
// its position, so one table form serves both suites.
class SimpleArg : public ::testing::TestWithParam<Case> {};

TEST_P(SimpleArg, Outcome) {
  auto p = parse_args(GetParam().input);
  EXPECT_EQ(outcome(*p), GetParam().expected) << GetParam().input;
}

// A comma inside a group belongs to the value, as in `[a, b]` and `f(a, b) + 1`, while a comma
// outside any group ends it. The outcome text has an order of its own: `name` is printed before
// `follows_from` even where it was written after it.
INSTANTIATE_TEST_SUITE_P(
    Accepted, SimpleArg,
    ::testing::Values(
        Case{"parent = &self.span, skip(self)", "parent: & self . span | skip: self"},
        Case{"follows_from = causes.iter()", "follows_from: causes . iter ()"},
        Case{"follows_from = [a, b], name = \"f\"", "name: \"f\" | follows_from: [a , b]"},
        Case{"parent = None, name = \"f\"", "name: \"f\" | parent: None"},
        Case{"parent = f(a, b) + 1", "parent: f (a , b) + 1"}));

INSTANTIATE_TEST_SUITE_P(
    Rejected, SimpleArg,
    ::testing::Values(
        Case{"name \"x\"", "expected `=` @ 1:6"},
        Case{"target: x", "expected `=` @ 1:7"},
        Case{"parent", "unexpected end of input, expected `=` @ call site"},
        Case{"parent = , name = \"f\"", "expected an expression @ 1:10"},
        Case{"follows_from =", "unexpected end of input, expected an expression @ call site"}));

TEST(SimpleArg, ExpressionsKeepTheirTokensAndSpans) {
  auto p = parse_args("parent = a.b, follows_from = c");
  ASSERT_TRUE(p->ok()) << p->error();
  TokenStream parent = p->args().parent->root().tokens();
  ASSERT_EQ(parent.size(), 3u);
  // Columns count from 1: `parent = ` fills 1 to 9, so `a` is at 10, `.` at 11 and `b` at 12.
  EXPECT_EQ(p->pos(parent.tokens()[0].span), "1:10");
  EXPECT_EQ(p->pos(parent.tokens()[2].span), "1:12");
  EXPECT_EQ(p->pos(p->args().follows_from->root().tokens().tokens()[0].span), "1:30");
}

TEST(SimpleArg, ReadersStopAfterTheValue) {
  SpanTable spans;
  auto toks = lex("name = a, parent = x y", spans);
  ASSERT_TRUE(toks.ok());
  syn::ParseState st;
  syn::Parser p(*toks, st);
  auto n = parse_str_arg(p, "name");
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n->token().text.view(), "a");
  EXPECT_TRUE(p.peek_punct(","));
  // The reader leaves the comma in place, so the caller has to step over it before the next
  // argument.
  p.bump();
  auto e = parse_expr_arg(p, "parent");
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(testing::text_of(*e), "x");
  // `x y` is no single expression: the reader takes `x` and leaves `y` as the next token.
  EXPECT_TRUE(p.peek() && p.peek()->is_ident_text("y"));
  // A reader called where its keyword is not: the keyword's own error.
  auto t = parse_str_arg(p, "target");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().first_text(), "expected `target`");
}

}  // namespace
}  // namespace lw::attr
