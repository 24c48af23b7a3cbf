// The argument grammar: the flat list, the order of the alternatives, repetition and conflict
// errors, and one warning per unrecognised token tree.
#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::Case;
using testing::outcome;
using testing::parse_args;

class Grammar : public ::testing::TestWithParam<Case> {};

TEST_P(Grammar, Outcome) {
  auto p = parse_args(GetParam().input);
  EXPECT_EQ(outcome(*p), GetParam().expected) << GetParam().input;
}

// Arguments in any order, commas anywhere, unrecognised token trees skipped one at a time.
INSTANTIATE_TEST_SUITE_P(
    Accepted, Grammar,
    ::testing::Values(
        Case{"", ""},
        Case{"skip_all name = \"f\"", "name: \"f\" | skip_all"},
        Case{", , name = \"f\" ,", "name: \"f\""},
        Case{",", ""},
        Case{"foo", "warnings: 1:1"},
        Case{"foo(bar)", "warnings: 1:1 1:4"},
        // An unrecognised word followed by `=` takes its value along (to the next `,` or
        // option name), one warning per token tree: no value is read as an option.
        Case{"foo = \"bar\"", "warnings: 1:1 1:5 1:7"},
        Case{"levl = \"debug\"", "warnings: 1:1 1:6 1:8"},
        Case{"targt = \"app::db\", ret", "ret(-, Default) | warnings: 1:1 1:7 1:9"},
        Case{"foo = a::b, \"n\"", "name: \"n\" | warnings: 1:1 1:5 1:7 1:8 1:9 1:10"},
        Case{"foo = 1 skip(a) \"n\"", "name: \"n\" | skip: a | warnings: 1:1 1:5 1:7"},
        Case{"foo = fields(x)", "fields: x = :: logweave :: field :: Empty | warnings: 1:1 1:5"},
        Case{"foo =", "warnings: 1:1 1:5"},
        Case{"1 = \"n\"", "name: \"n\" | warnings: 1:1 1:3"},
        Case{"SKIP_ALL_OF_IT", "warnings: 1:1"},
        // A raw identifier is not the keyword.
        Case{"r#name = \"x\"", "warnings: 1:1 1:8 1:10"},
        // `=>` is two punctuation token trees; a bracket group is one tree.
        Case{"a => [name] b", "warnings: 1:1 1:3 1:4 1:6 1:13"},
        Case{"skip(), skip(a)", "skip: a"},
        Case{"skip(), skip_all", "skip_all"},
        Case{"err, err(Debug)", "err(-, Debug)"},
        Case{"ret(Display), ret", "ret(-, Default)"},
        Case{"level = \"info\", err(level = \"warn\")",
             "level: :: logweave :: Level :: INFO | err(:: logweave :: Level :: WARN, Default)"},
        Case{"parent = p, follows_from = c, name = n", "name: n | parent: p | follows_from: c"},
        Case{"ret err(Display) fields(x) skip(b, a) follows_from = c parent = p level = 5 "
             "target = t \"n\"",
             "level: :: logweave :: Level :: ERROR | name: \"n\" | target: t | parent: p | "
             "follows_from: c | skip: a b | fields: x = :: logweave :: field :: Empty | "
             "err(-, Display) | ret(-, Default)"}));

// Repetitions and conflicts fail at the later keyword (or string literal), before its value is
// read; the first error ends the parse and the warnings gathered so far are dropped.
INSTANTIATE_TEST_SUITE_P(
    Rejected, Grammar,
    ::testing::Values(
        Case{"name = \"a\", \"b\"", "expected only a single `name` argument @ 1:13"},
        Case{"\"a\", name = \"b\"", "expected only a single `name` argument @ 1:6"},
        Case{"\"a\" \"b\"", "expected only a single `name` argument @ 1:5"},
        Case{"target = a, target = b", "expected only a single `target` argument @ 1:13"},
        Case{"parent = a, parent = b", "expected only a single `parent` argument @ 1:13"},
        Case{"follows_from = a, follows_from = b",
             "expected only a single `follows_from` argument @ 1:19"},
        Case{"level = \"info\", level = \"warn\"",
             "expected only a single `level` argument @ 1:17"},
        // The repeated option is rejected before its (bad) value is looked at.
        Case{"level = 1, level = 9", "expected only a single `level` argument @ 1:12"},
        Case{"skip(a), skip(b)", "expected only a single `skip` argument @ 1:10"},
        Case{"skip(a), skip()", "expected only a single `skip` argument @ 1:10"},
        Case{"skip_all, skip(a)", "expected either `skip` or `skip_all` argument @ 1:11"},
        // `skip` after `skip_all` fails before its (empty) list is read.
        Case{"skip_all, skip()", "expected either `skip` or `skip_all` argument @ 1:11"},
        Case{"skip(a), skip_all", "expected either `skip` or `skip_all` argument @ 1:10"},
        Case{"skip_all, skip_all", "expected only a single `skip_all` argument @ 1:11"},
        Case{"fields(a), fields(b)", "expected only a single `fields` argument @ 1:12"},
        Case{"foo, skip(a, a)", "tried to skip the same field twice @ 1:14"},
        Case{"skip(a, a), name = fn", "tried to skip the same field twice @ 1:9"},
        // A word close to `skip` or `skip_all` is an error, at the word, also as the value of
        // an unrecognised word: the parameter it meant to leave out would be recorded.
        Case{"skp(password)", "unknown option `skp`; did you mean `skip`? @ 1:1"},
        Case{"Skip(a)", "unknown option `Skip`; did you mean `skip`? @ 1:1"},
        Case{"ret, skipall", "unknown option `skipall`; did you mean `skip_all`? @ 1:6"},
        Case{"skip_all2, SKIP_ALL", "unknown option `skip_all2`; did you mean `skip_all`? @ 1:1"},
        Case{"r#skp", "unknown option `r#skp`; did you mean `skip`? @ 1:1"},
        Case{"skips", "unknown option `skips`; did you mean `skip`? @ 1:1"},
        Case{"foo = skp(a)", "unknown option `skp`; did you mean `skip`? @ 1:7"},
        // End of the argument list: the end-of-input form at the call site.
        Case{"name =", "unexpected end of input, expected identifier @ call site"},
        Case{"skip_all target", "unexpected end of input, expected `=` @ call site"}));

// Tokens left in a group are reported once the whole attribute has been parsed: the first of
// them, unless the parse ends with another error first.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, Grammar,
    ::testing::Values(
        Case{"err(Debug, level = 1, x), name = \"f\"", "unexpected token, expected `)` @ 1:21"},
        Case{"err(Debug, level = 1, x), ret(Debug, level = 1, y)",
             "unexpected token, expected `)` @ 1:21"},
        Case{"fields({ a b }), skip(x, x)", "tried to skip the same field twice @ 1:26"}));

TEST(GrammarWarnings, MessageListsEveryAlternativeAndSpansTheToken) {
  auto p = parse_args("foo (bar baz)");
  ASSERT_TRUE(p->ok()) << p->error();
  const auto& w = p->args().parse_warnings;
  ASSERT_EQ(w.size(), 2u);
  for (const Error& e : w) {
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0].text,
              "expected one of: `name`, string literal, `target`, `parent`, `follows_from`, "
              "`level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`");
  }
  // The group's warning sits on its opening delimiter alone.
  const Token& open = p->tokens.tokens()[1];
  EXPECT_EQ(w[1].messages[0].start, open.span);
  EXPECT_EQ(w[1].messages[0].end, open.span);
  EXPECT_EQ(w[0].messages[0].start, p->tokens.tokens()[0].span);
}

}  // namespace
}  // namespace lw::attr
