/*
 * Checks how an `Error` becomes `::core::compile_error! { "..." }` invocations, one per message in
 * order, and how message text is escaped into a string literal. `expect_message` verifies one
 * invocation at a given offset, so a second message is checked ten tokens further on. The escaping
 * table is run both through `string_literal` directly and through the finished tokens.
 */
#include "entry/compile_error.h"

#include <gtest/gtest.h>

#include <string>

namespace lw {
namespace {

// Checks one message's ten tokens (eight trees) starting at `at`.
void expect_message(const TokenStream& s, size_t at, const std::string& literal, Span start,
                    Span end) {
  // A failed ASSERT leaves only this helper, not the calling test; it guards the indexing below.
  ASSERT_GE(s.size(), at + 10);
  const auto& t = s.tokens();
  struct Punct {
    size_t index;
    char ch;
    Spacing spacing;
  };
  // `::` is two colon tokens. The first is Joint and the second Alone, which is what makes them
  // read as one path separator.
  for (Punct p : {Punct{0, ':', Spacing::Joint}, Punct{1, ':', Spacing::Alone},
                  Punct{3, ':', Spacing::Joint}, Punct{4, ':', Spacing::Alone},
                  Punct{6, '!', Spacing::Alone}}) {
    EXPECT_TRUE(t[at + p.index].is_punct(p.ch)) << p.index;
    EXPECT_EQ(t[at + p.index].spacing, p.spacing) << p.index;
  }
  EXPECT_TRUE(t[at + 2].is_ident("core"));
  EXPECT_TRUE(t[at + 5].is_ident("compile_error"));
  // The path and the `!` take the message's start span, the braces and literal its end span.
  // Together they cover the whole range the message is about.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t[at + i].span, start) << i;
  EXPECT_TRUE(t[at + 7].is_open(Delimiter::Brace));
  // `match` is a distance, not an index: the closing brace lies two tokens after the opening one,
  // also when `at` is 10.
  EXPECT_EQ(t[at + 7].match, 2u);
  EXPECT_TRUE(t[at + 8].is_literal());
  EXPECT_EQ(t[at + 8].lit, LitKind::Str);
  EXPECT_EQ(t[at + 8].text, literal);
  EXPECT_TRUE(t[at + 9].is_close());
  for (size_t i = 7; i < 10; ++i) EXPECT_EQ(t[at + i].span, end) << i;
}

TEST(CompileError, OneMessage) {
  TokenStream s = compile_error_tokens(Error("expected `)`", Span::input(4), Span{7, 9}));
  ASSERT_EQ(s.size(), 10u);
  // The brace group's three tokens count as one tree, so ten tokens make 7 + 1 = 8 trees.
  EXPECT_EQ(s.tree_count(), 8u);
  expect_message(s, 0, "\"expected `)`\"", Span::input(4), Span{7, 9});
}

TEST(CompileError, MessagesInOrder) {
  Error e("first", Span::input(1));
  // The first error is built from a single span, which serves as both start and end; the second
  // has two different ones.
  e.combine(Error("second", Span::input(2), Span::input(3)));
  TokenStream s = compile_error_tokens(e);
  ASSERT_EQ(s.size(), 20u);
  EXPECT_EQ(s.tree_count(), 16u);
  expect_message(s, 0, "\"first\"", Span::input(1), Span::input(1));
  expect_message(s, 10, "\"second\"", Span::input(2), Span::input(3));
}

TEST(CompileError, MessageWithoutSpansAtCallSite) {
  Error e;
  // Default spans must come out as the call site.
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
  // Valid UTF-8 stays as it is, while control characters are escaped. Invalid input gives one
  // U+FFFD per byte, not per sequence: the cut two-byte sequence gives two, the three surrogate
  // bytes three. The NUL case passes its length, since a plain C string would end at the NUL.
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
    // Token 8 is the literal, after the seven tokens of `::core::compile_error!` and the opening
    // brace.
    EXPECT_EQ(s.tokens()[8].text, c.literal);
  }
}

}  // namespace
}  // namespace lw
