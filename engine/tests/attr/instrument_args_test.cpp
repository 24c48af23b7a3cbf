// The argument set: its default, the accessors of the span's level and target, and deep copies.
#include "attr/instrument_args.h"

#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::parse_args;
using testing::summary;
using testing::text_of;

// The parsed argument set is examined through its accessors, first empty and then filled. Missing
// values are supplied by the accessors and not stored: the level falls back to Info and the target
// to `module_path!()`, while the optional members stay unset. Later tests check that given values
// keep their spans, that calling an accessor leaves the set as it was, and that a copy survives
// the original. The summary text serves as the before and after picture.
TEST(InstrumentArgs, DefaultSet) {
  auto p = parse_args("");
  ASSERT_TRUE(p->ok());
  const InstrumentArgs& a = p->args();
  EXPECT_FALSE(a.level || a.name || a.target || a.parent || a.follows_from || a.fields ||
               a.err_args || a.ret_args);
  EXPECT_TRUE(a.skips.empty());
  EXPECT_FALSE(a.skip_all);
  EXPECT_TRUE(a.parse_warnings.empty());

  EXPECT_EQ(a.level_or_default().kind(), Level::Info);
  EXPECT_EQ(text_of(a.level_or_default()), ":: logweave :: Level :: INFO");

  // module_path!(): three token trees at the call site, the `!` alone.
  TokenStream t = a.target_tokens();
  EXPECT_EQ(text_of(t), "module_path ! ()");
  ASSERT_EQ(t.tree_count(), 3u);
  EXPECT_EQ(t.tokens()[1].spacing, Spacing::Alone);
  for (const Token& tok : t.tokens()) EXPECT_TRUE(tok.span.is_call_site());
}

// The token comes back as written, so a raw string keeps its `r` prefix and is not turned into its
// value.
TEST(InstrumentArgs, TargetAccessorGivesTheUserTokenWithItsSpan) {
  struct {
    const char* input;
    const char* text;
  } cases[] = {
      {"target = \"app::db\"", "\"app::db\""},
      {"target = r\"app::db\"", "r\"app::db\""},
      {"target = DB_TARGET", "DB_TARGET"},
  };
  for (const auto& c : cases) {
    auto p = parse_args(c.input);
    ASSERT_TRUE(p->ok()) << c.input;
    TokenStream t = p->args().target_tokens();
    ASSERT_EQ(t.size(), 1u) << c.input;
    EXPECT_EQ(text_of(t), c.text);
    EXPECT_EQ(p->pos(t.tokens()[0].span), "1:10") << c.input;
  }
}

TEST(InstrumentArgs, LevelAccessor) {
  auto debug = parse_args("level = \"debug\"");
  ASSERT_TRUE(debug->ok());
  EXPECT_EQ(debug->args().level_or_default().kind(), Level::Debug);
  auto path = parse_args("level = MY_LEVEL");
  ASSERT_TRUE(path->ok());
  EXPECT_EQ(text_of(path->args().level_or_default()), "MY_LEVEL");
}

TEST(InstrumentArgs, AccessorsGiveEqualFreshResultsAndChangeNothing) {
  // The unknown `foo` adds a warning, so the summaries compared at the end cover the warnings as
  // well.
  auto p = parse_args("level = Lv::X, target = T, foo");
  ASSERT_TRUE(p->ok());
  const std::string before = summary(*p);
  TokenStream t1 = p->args().target_tokens();
  TokenStream t2 = p->args().target_tokens();
  TokenStream l1 = p->args().level_or_default().tokens();
  TokenStream l2 = p->args().level_or_default().tokens();
  EXPECT_TRUE(t1.same_as(t2));
  EXPECT_TRUE(l1.same_as(l2));
  // Spans need their own check because same_as ignores them.
  EXPECT_EQ(t1.tokens()[0].span, t2.tokens()[0].span);
  EXPECT_EQ(l1.tokens()[0].span, l2.tokens()[0].span);
  EXPECT_EQ(summary(*p), before);
}

// A copy keeps every member with its spans, and shares nothing with the original.
TEST(InstrumentArgs, CopyIsDeep) {
  auto p = parse_args(
      "name = \"n\", target = t, parent = p.q, follows_from = c, level = Lv, skip(a), "
      "fields(f = v), err(Debug), ret(level = 1), foo");
  ASSERT_TRUE(p->ok()) << p->error();
  const std::string before = summary(*p);
  InstrumentArgs copy = p->args();

  // The copy's expressions are trees of its own: other nodes, which outlive the original's.
  InstrumentArgs& orig = p->args();
  // These comparisons are about node identity, not content: the copied trees have the same tokens,
  // yet their roots must be different nodes.
  EXPECT_FALSE(copy.parent->root() == orig.parent->root());
  EXPECT_FALSE(copy.follows_from->root() == orig.follows_from->root());
  EXPECT_FALSE(copy.fields->items[0].field.value->root() ==
               orig.fields->items[0].field.value->root());
  EXPECT_FALSE(copy.level->path() == orig.level->path());
  // Clearing the original first means that anything the copy still shared with it would show up in
  // the checks below.
  orig = InstrumentArgs{};

  // The copy is moved back into the parse result because summary and pos work on that object.
  // `orig` refers to the replaced arguments and must not be used from here on.
  p->result.emplace(std::move(copy));
  EXPECT_EQ(summary(*p), before);
  const InstrumentArgs& c = p->args();
  EXPECT_EQ(p->pos(c.name->token().span), "1:8");
  // Token 2 of `p.q` is `q`, so an inner token is checked and not just the start of the
  // expression.
  EXPECT_EQ(p->pos(c.parent->root().tokens().tokens()[2].span), "1:36");
  EXPECT_EQ(p->pos(c.skips.find("a")->span), "1:74");
  ASSERT_EQ(c.parse_warnings.size(), 1u);
  EXPECT_EQ(p->pos(c.parse_warnings[0].messages[0].start), "1:121");
}

}  // namespace
}  // namespace lw::attr
