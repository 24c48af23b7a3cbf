// The options' words, read with the parser's keyword tests: the exact identifier only, the
// display text of the lookahead, and the errors of a read where the word is not.
#include <gtest/gtest.h>

#include <string>

#include "syntax/parser.h"
#include "tokens/lexer.h"

namespace lw::attr {
namespace {

TEST(OptionKeywords, TestDisplayAndRead) {
  constexpr Kw kWords[] = {"err",    "ret",    "name",     "skip",         "level", "fields",
                           "parent", "target", "skip_all", "follows_from", "crate"};
  for (Kw word : kWords) {
    const std::string text(word.text());
    // The exact identifier: tested without being consumed, then read.
    SpanTable spans;
    auto toks = lex(text + " ,", spans);
    ASSERT_TRUE(toks.ok());
    syn::ParseState st;
    syn::Parser p(*toks, st);
    EXPECT_TRUE(p.peek_keyword(word)) << text;
    syn::Lookahead la = p.lookahead();
    EXPECT_TRUE(la.keyword(word)) << text;
    EXPECT_TRUE(p.expect_keyword(word).ok()) << text;
    EXPECT_TRUE(p.peek_punct(",")) << text;

    // Letter case, raw identifiers and longer words do not match; the read fails at the token,
    // and a lookahead lists the word in backticks.
    std::string capitalised = text;
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
    for (const std::string& other : {"r#" + text, text + "_", capitalised}) {
      SpanTable sp;
      auto t = lex(other, sp);
      if (!t.ok()) continue;  // `r#crate` is no identifier
      syn::ParseState s;
      syn::Parser q(*t, s);
      EXPECT_FALSE(q.peek_keyword(word)) << other;
      syn::Lookahead missed = q.lookahead();
      EXPECT_FALSE(missed.keyword(word)) << other;
      EXPECT_EQ(missed.error().first_text(), "expected `" + text + "`") << other;
      Status r = q.expect_keyword(word);
      ASSERT_FALSE(r.ok()) << other;
      EXPECT_EQ(r.error().first_text(), "expected `" + text + "`");
      EXPECT_EQ(r.error().messages[0].start, t->tokens()[0].span);
    }

    // At the end of the input: the end-of-input form at the call site.
    TokenStream empty;
    syn::ParseState s;
    syn::Parser q(empty, s);
    Status r = q.expect_keyword(word);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().first_text(), "unexpected end of input, expected `" + text + "`");
    EXPECT_TRUE(r.error().messages[0].start.is_call_site());
  }
}

}  // namespace
}  // namespace lw::attr
