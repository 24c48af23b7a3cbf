// Arguments written by `macro_rules!` macros: substituted fragments arrive in invisible groups.
#include "attr/invisible_groups.h"

#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::text_of;

// Lexes `text`, where `«` and `»` stand for the delimiters of an invisible group.
TokenStream with_invisible_groups(const std::string& text) {
  std::string src;
  std::vector<bool> invisible;  // per opening delimiter, in order
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "«") == 0) {
      src += " ( ";
      invisible.push_back(true);
      i += 2;
    } else if (text.compare(i, 2, "»") == 0) {
      src += " ) ";
      i += 2;
    } else {
      if (text[i] == '(') invisible.push_back(false);
      src += text[i++];
    }
  }
  std::vector<Token> toks = lex_with_span(src, Span::call_site())->tokens();
  std::vector<bool> open;
  size_t next = 0;
  for (Token& t : toks) {
    if (t.is_open()) {
      open.push_back(t.is_open(Delimiter::Parenthesis) && invisible[next++]);
    }
    if ((t.is_open() || t.is_close()) && open.back()) t.delim = Delimiter::None;
    if (t.is_close()) open.pop_back();
  }
  TokenStream r(std::move(toks));
  EXPECT_TRUE(r.relink());
  return r;
}

TEST(InvisibleGroups, SingleTokensAreUnwrappedNestedOnesToo) {
  struct {
    const char* input;
    size_t tokens_after;
  } cases[] = {
      {"«x»", 1},
      {"«««x»»»", 1},
      {"a «b» (c «d»)", 6},
      {"«a b»", 4},
      {"«(a)»", 5},
      {"«»", 2},
  };
  for (const auto& c : cases) {
    TokenStream in = with_invisible_groups(c.input);
    TokenStream out = unwrap_single_token_groups(in);
    EXPECT_EQ(out.size(), c.tokens_after) << c.input;
    EXPECT_EQ(text_of(out), text_of(in)) << c.input;
  }
}

TEST(InvisibleGroups, FragmentsAsArgumentValues) {
  struct {
    const char* input;
    const char* summary;
  } cases[] = {
      {"name = «\"f\"», level = «««2»»», target = «T»",
       "level: :: logweave :: Level :: DEBUG | name: \"f\" | target: T"},
      {"skip(«a»), err(«Debug»)", "skip: a | err(-, Debug)"},
      // A fragment of several tokens stays one group: one expression or path, or arguments
      // of their own (a `$m:meta`), each token that starts no argument a warning.
      {"parent = «a + b»", "parent: a + b"},
      {"level = «Level::WARN»", "level: Level :: WARN"},
      {"«skip(a)», «level = \"debug\"», fields(«x» = «1 + 2»)",
       "level: :: logweave :: Level :: DEBUG | skip: a | fields: x = :: logweave :: field :: Value :: to_field_value (& (1 + 2))"},
      {"ret(«level = \"warn\"», «Display»)", "ret(:: logweave :: Level :: WARN, Display)"},
      {"«a b»", "warnings: call site call site"},
  };
  for (const auto& c : cases) {
    testing::Parsed p;
    p.tokens = with_invisible_groups(c.input);
    p.result.emplace(parse_instrument_args(p.tokens));
    ASSERT_TRUE(p.ok()) << c.input << ": " << p.error();
    EXPECT_EQ(testing::summary(p), c.summary) << c.input;
  }
}

}  // namespace
}  // namespace lw::attr
