// The option an unrecognised identifier was probably meant to be, and the warning's note.
#include "attr/suggest.h"

#include <gtest/gtest.h>

#include "attr/instrument_args.h"
#include "attr_test_util.h"

namespace lw::attr {
namespace {

// What `suggest` makes of `word`: `meant`, or nothing when `meant` is null.
void expect_suggestion(std::optional<std::string_view> (*suggest)(std::string_view),
                       const char* word, const char* meant) {
  // The function under test comes in as a pointer, so the tables for suggest_option and
  // suggest_skip share this check.
  std::optional<std::string_view> got = suggest(word);
  if (meant == nullptr) {
    EXPECT_FALSE(got.has_value()) << word << " -> " << got.value_or("");
  } else {
    // ASSERT leaves the helper at once, so an empty result is not dereferenced on the next line.
    ASSERT_TRUE(got.has_value()) << word;
    EXPECT_EQ(*got, meant) << word;
  }
}

// The table pins how far a word may be from its option. `lvl` lacks two letters of `level` and
// `error` has two more than `err`, and both still match; `return` has three more than `ret` and
// does not. Letter case is ignored, and an exact option name suggests itself.
TEST(SuggestOption, CloseWordsAndFarOnes) {
  struct {
    const char* word;
    const char* meant;  // nullptr: no suggestion
  } cases[] = {
      {"skp", "skip"},          {"Skip", "skip"},         {"SKIP", "skip"},
      {"skipall", "skip_all"},  {"skip_al", "skip_all"},  {"skipp_all", "skip_all"},
      {"feilds", "fields"},     {"field", "fields"},      {"feild", "fields"},
      {"lvl", "level"},         {"levle", "level"},       {"nmae", "name"},
      {"names", "name"},        {"tagret", "target"},     {"targets", "target"},
      {"parnet", "parent"},     {"follow_from", "follows_from"},
      {"follows", nullptr},     {"followsfrom", "follows_from"},
      {"rett", "ret"},          {"re", "ret"},            {"er", "err"},
      {"error", "err"},       {"erp", "err"},           {"return", nullptr},
      {"foo", nullptr},         {"a", nullptr},           {"x", nullptr},
      {"skipping_everything", nullptr},                   {"", nullptr},
      {"name", "name"},         {"krate", "crate"},       {"create", "crate"},
  };
  for (const auto& c : cases) expect_suggestion(suggest_option, c.word, c.meant);
}

// `level` and `fields` are options, but give nothing here because suggest_skip is asked about the
// two skip words alone. `skip_a` is two edits from both `skip` and `skip_all`, and the shorter one
// is expected. Distance is not the whole rule: `step` and `sk` are both two edits from `skip`, yet
// only `step` matches.
TEST(SuggestSkip, WordsCloseToSkipOrSkipAll) {
  struct {
    const char* word;
    const char* meant;  // nullptr: not close to either
  } cases[] = {
      {"skp", "skip"},      {"Skip", "skip"},         {"SKIP", "skip"},  {"skips", "skip"},
      {"slip", "skip"},     {"sip", "skip"},          {"kip", "skip"},   {"r", nullptr},
      {"skipall", "skip_all"}, {"skip_al", "skip_all"}, {"SKIP_ALL", "skip_all"},
      {"skip_a", "skip"},   {"sk", nullptr},          {"step", "skip"},  {"span", nullptr},
      {"self", nullptr},    {"level", nullptr},       {"fields", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) expect_suggestion(suggest_skip, c.word, c.meant);
}

// A suggestion is appended straight to this text, so the two must join exactly. `crate` can be
// suggested but is not in the list.
constexpr std::string_view kExpected =
    "expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, "
    "`skip`, `skip_all`, `fields`, `err`, `ret`, `,`";

TEST(SuggestOption, TheWarningOfAnIdentifierEndsWithTheSuggestion) {
  struct {
    const char* input;
    // An unrecognised token or group gets a warning of its own: `lvl = 5` gives three, for `lvl`,
    // `=` and `5`, and the suggestion goes on the identifier's. In the first case `ret` is a valid
    // option and adds none; the second warning is for the group `(a = 1)`.
    std::vector<std::string> suffixes;  // after the expected list, one per warning
  } cases[] = {
      {"feilds(a = 1), ret", {"; did you mean `fields`?", ""}},
      {"r#nmae", {"; did you mean `name`?"}},
      {"lvl = 5", {"; did you mean `level`?", "", ""}},
      {"foo", {""}},
      {"1", {""}},
  };
  for (const auto& c : cases) {
    auto p = testing::parse_args(c.input);
    ASSERT_TRUE(p->ok()) << c.input;
    const auto& warnings = p->args().parse_warnings;
    // The counts must agree before the loop uses the warning's index on the suffixes.
    ASSERT_EQ(warnings.size(), c.suffixes.size()) << c.input;
    for (size_t i = 0; i < warnings.size(); ++i) {
      ASSERT_EQ(warnings[i].messages.size(), 1u);
      EXPECT_EQ(warnings[i].messages[0].text, std::string(kExpected) + c.suffixes[i])
          << c.input << " warning " << i;
    }
  }
}

}  // namespace
}  // namespace lw::attr
