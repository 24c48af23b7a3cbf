// The warning tokens: one block per unrecognised token tree, every token of a block carrying
// that token's span, all inside one brace group at the call site.
#include <gtest/gtest.h>

#include "attr/instrument_args.h"
#include "attr_test_util.h"

namespace lw::attr {
namespace {

using testing::parse_args;
using testing::text_of;

// The text of a block whose message carries no suggestion. Inputs compared with it must therefore
// use words such as `foo` that resemble no option.
constexpr const char* kBlock =
    "# [warn (deprecated)] {# [deprecated (since = \"not actually deprecated\" , note = "
    "\"found unrecognized input, expected one of: `name`, string literal, `target`, "
    "`parent`, `follows_from`, `level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`\")] "
    "const LOGWEAVE_INSTRUMENT_WARNING : () = () ; let _ = LOGWEAVE_INSTRUMENT_WARNING ;}";

// The content of the outer group split into its top-level trees, two per block.
std::vector<TokenStream> blocks_of(const TokenStream& w) {
  // `bump_tree` steps over a whole group at once, so the range from `start` to the cursor is
  // always balanced and keeps its delimiters, with the tokens' own spans.
  std::vector<TokenStream> out;
  TokenCursor outer(w);
  TokenCursor c = outer.group_content();
  while (!c.eof()) {
    TokenStream b;
    const Token* start = c.pos;
    c.bump_tree();  // `#`
    c.bump_tree();  // `[...]`
    c.bump_tree();  // `{...}`
    b.append(start, c.pos);
    out.push_back(std::move(b));
  }
  return out;
}

TEST(Warnings, NoneGiveAnEmptyBraceGroup) {
  auto p = parse_args("skip_all");
  ASSERT_TRUE(p->ok());
  TokenStream w = p->args().warnings();
  // The two tokens are the opening and closing brace: without warnings the group is still
  // produced, only empty.
  ASSERT_EQ(w.size(), 2u);
  EXPECT_TRUE(w.tokens()[0].is_open(Delimiter::Brace));
  EXPECT_TRUE(w.tokens()[0].span.is_call_site());
  EXPECT_TRUE(w.tokens()[1].span.is_call_site());
}

// `foo = 1` is three trees and gives three blocks. In `foo(bar)` the parenthesised group is a
// single tree, so `bar` gets no block of its own and the second block sits at the opening
// parenthesis, 1:4.
TEST(Warnings, OneBlockPerTokenTreeInOrderWithItsSpan) {
  struct {
    const char* input;
    std::vector<std::string> positions;  // of the block's tokens, one per block
  } cases[] = {
      {"foo", {"1:1"}},
      {"foo = 1", {"1:1", "1:5", "1:7"}},
      {"foo(bar)", {"1:1", "1:4"}},
  };
  for (const auto& c : cases) {
    auto p = parse_args(c.input);
    ASSERT_TRUE(p->ok()) << c.input;
    TokenStream w = p->args().warnings();
    ASSERT_EQ(w.tree_count(), 1u);
    // The first and last tokens are the outer braces. They belong to no warning, so they stay at
    // the call site while the blocks inside carry input positions.
    EXPECT_TRUE(w.tokens().front().span.is_call_site());
    EXPECT_TRUE(w.tokens().back().span.is_call_site());
    std::vector<TokenStream> blocks = blocks_of(w);
    ASSERT_EQ(blocks.size(), c.positions.size()) << c.input;
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(text_of(blocks[i]), kBlock) << c.input;
      // Walks the flat token list, so tokens nested inside the block's brackets and braces are
      // checked too.
      for (const Token& t : blocks[i].tokens()) {
        EXPECT_EQ(p->pos(t.span), c.positions[i]) << c.input << " block " << i;
        if (t.is_punct()) {
          EXPECT_EQ(t.spacing, Spacing::Alone);
        }
      }
    }
  }
}

// The error is put into the arguments by hand to get a quote, a backslash and a newline into the
// message. Each must come out escaped, since the note is the source text of a string literal.
TEST(Warnings, NoteEscapesTheMessage) {
  InstrumentArgs a;
  a.parse_warnings.push_back(Error("say \"hi\" \\ now\n", Span::input(3)));
  TokenStream w = a.warnings();
  const Token* note = nullptr;
  for (const Token& t : w.tokens()) {
    // Picks the note by its wording, as the `since` value is a string literal too. The pointer
    // refers into `w`, which lives to the end of the test.
    if (t.is_literal() && t.text.view().find("found") != std::string::npos) note = &t;
  }
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text.view(), "\"found unrecognized input, say \\\"hi\\\" \\\\ now\\n\"");
  EXPECT_EQ(note->lit, LitKind::Str);
  EXPECT_EQ(note->span, Span::input(3));
}

}  // namespace
}  // namespace lw::attr
