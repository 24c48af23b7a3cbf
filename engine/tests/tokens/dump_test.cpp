/*
 * Pins the text that dump_tokens gives for a token stream: a line for each token and for each
 * group, indented by two spaces per enclosing group, with `@line:column` added when a span table
 * is passed. Most streams are built by hand, where close() ends the group opened last, so the
 * order of the calls sets the nesting. The last test takes its stream and positions from the
 * lexer.
 */
#include "tokens/dump.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(Dump, EveryTokenKindAndGroupsInPreOrder) {
  TokenStream ts;
  // The final `true` marks the identifier as raw, hence `r#match`.
  ts.push(Token::ident("match", Span::call_site(), true));
  ts.push(Token::punct(':', Spacing::Joint, Span::call_site()));
  ts.push(Token::punct(':', Spacing::Alone, Span::call_site()));
  ts.open(Delimiter::None, Span::call_site());
  ts.open(Delimiter::Brace, Span::call_site());
  ts.push(Token::literal("b\"x\"", Span::call_site()));
  ts.close(Span::call_site());
  ts.open(Delimiter::Bracket, Span::call_site());
  ts.close(Span::call_site());
  ts.close(Span::call_site());
  ts.open(Delimiter::Parenthesis, Span::call_site());
  ts.push(Token::ident("x", Span::call_site()));
  ts.close(Span::call_site());
  EXPECT_EQ(dump_tokens(ts, nullptr),
            "Ident r#match\n"
            "Punct : joint\n"
            "Punct : alone\n"
            "Group none\n"
            "  Group {}\n"
            "    Literal b\"x\"\n"
            "  Group []\n"
            "Group ()\n"
            "  Ident x\n");
}

TEST(Dump, SpansGiveTheStartOfEachTokenAndTheOpeningDelimiter) {
  SpanTable spans;
  Span a = spans.add(SourcePos{3, 7, 40, 41});
  Span open = spans.add(SourcePos{3, 9, 42, 43});
  // The closing delimiter's own position, 5:1, appears nowhere in the dump, since a group has a
  // single line.
  Span close = spans.add(SourcePos{5, 1, 60, 61});
  TokenStream ts;
  ts.push(Token::ident("a", a));
  ts.open(Delimiter::Parenthesis, open);
  // A joined span starts where its first span starts; the call site has no position.
  ts.push(Token::punct('+', Spacing::Alone, Span::join(a, close)));
  ts.push(Token::ident("generated", Span::call_site()));
  ts.close(close);
  EXPECT_EQ(dump_tokens(ts, &spans),
            "Ident a @3:7\n"
            "Group () @3:9\n"
            "  Punct + alone @3:7\n"
            "  Ident generated @0:0\n");
}

TEST(Dump, EmptyStreamIsEmpty) { EXPECT_EQ(dump_tokens(TokenStream(), nullptr), ""); }

TEST(Dump, LexedSourceRoundTripsToTheCompilersFormat) {
  SpanTable spans;
  // The doc comment turns into the tokens of `#[doc = " d"]`, all placed at the comment's start,
  // 1:1. A lifetime is two tokens at one position, that of its quote.
  auto ts = lex("/// d\nfn f<'a>() -> &'a u8 {}", spans);
  ASSERT_TRUE(ts);
  EXPECT_EQ(dump_tokens(*ts, &spans),
            "Punct # alone @1:1\n"
            "Group [] @1:1\n"
            "  Ident doc @1:1\n"
            "  Punct = alone @1:1\n"
            "  Literal \" d\" @1:1\n"
            "Ident fn @2:1\n"
            "Ident f @2:4\n"
            "Punct < alone @2:5\n"
            "Punct ' joint @2:6\n"
            "Ident a @2:6\n"
            "Punct > alone @2:8\n"
            "Group () @2:9\n"
            "Punct - joint @2:12\n"
            "Punct > alone @2:13\n"
            "Punct & alone @2:15\n"
            "Punct ' joint @2:16\n"
            "Ident a @2:16\n"
            "Ident u8 @2:19\n"
            "Group {} @2:22\n");
}

}  // namespace
}  // namespace lw
