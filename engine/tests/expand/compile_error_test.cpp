/*
 * Checks how an `Error` turns into Rust `compile_error!{"..."}` tokens. Each message yields five
 * tokens in three trees: the name, `!` and a brace group holding one string literal. The messages
 * follow one another without separators, so the second starts at token 5. The last test compares
 * `string_literal` with the literal found inside the generated tokens.
 */
#include "expand/compile_error.h"

#include <gtest/gtest.h>

#include <string>

namespace lw {
namespace {

// Checks one message's five tokens (three trees) starting at `at`.
void expect_message(const TokenStream& s, size_t at, const std::string& literal, Span start,
                    Span end) {
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_GE(s.size(), at + 5);
  const auto& t = s.tokens();
  EXPECT_TRUE(t[at].is_ident("compile_error"));
  EXPECT_TRUE(t[at + 1].is_punct('!'));
  EXPECT_EQ(t[at + 1].spacing, Spacing::Alone);
  // The start span covers the name and `!`; the end span covers the whole brace group, literal
  // included.
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(t[at + i].span, start) << i;
  EXPECT_TRUE(t[at + 2].is_open(Delimiter::Brace));
  // `match` is the distance from the brace to its partner, not an index, so it stays 2 when `at`
  // is 5.
  EXPECT_EQ(t[at + 2].match, 2u);
  EXPECT_TRUE(t[at + 3].is_literal());
  EXPECT_EQ(t[at + 3].lit, LitKind::Str);
  EXPECT_EQ(t[at + 3].text.view(), literal);
  EXPECT_TRUE(t[at + 4].is_close());
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(t[at + i].span, end) << i;
}

TEST(CompileError, OneMessage) {
  TokenStream s = compile_error_tokens(Error("expected `)`", Span::input(4), Span{7, 9}));
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s.tree_count(), 3u);
  expect_message(s, 0, "\"expected `)`\"", Span::input(4), Span{7, 9});
}

TEST(CompileError, MessagesInOrder) {
  Error e("first", Span::input(1));
  e.combine(Error("second", Span::input(2), Span::input(3)));
  TokenStream s = compile_error_tokens(e);
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s.tree_count(), 6u);
  expect_message(s, 0, "\"first\"", Span::input(1), Span::input(1));
  expect_message(s, 5, "\"second\"", Span::input(2), Span::input(3));
}

TEST(CompileError, MessageWithoutSpansAtCallSite) {
  Error e;
  e.messages.push_back(Message{"no place", Span(), Span()});
  TokenStream s = compile_error_tokens(e);
  expect_message(s, 0, "\"no place\"", Span::call_site(), Span::call_site());
}

TEST(CompileError, NoMessagesNoTokens) {
  EXPECT_TRUE(compile_error_tokens(Error()).empty());
}

TEST(CompileError, Escaping) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain `code` here", "\"plain `code` here\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("nul\0end", 7), "\"nul\\0end\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"\xc2\x85", "\"\\u{85}\""},                             // U+0085, a C1 control
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\xa6\x80", "\"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\xa6\x80\""},
      {"'single'", "\"'single'\""},
      {"bad \xff byte", "\"bad \\u{fffd} byte\""},
      {"cut \xe2\x86", "\"cut \\u{fffd}\\u{fffd}\""},          // truncated sequence
      {"overlong \xc0\xaf", "\"overlong \\u{fffd}\\u{fffd}\""},
      {"surrogate \xed\xa0\x80", "\"surrogate \\u{fffd}\\u{fffd}\\u{fffd}\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(string_literal(c.text), c.literal) << c.text;
    TokenStream s = compile_error_tokens(Error(c.text, Span::input(1)));
    EXPECT_EQ(s.tokens()[3].text.view(), c.literal);
  }
}

}  // namespace
}  // namespace lw
