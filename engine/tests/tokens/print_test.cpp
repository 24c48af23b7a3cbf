/*
 * Checks two ways of turning a token stream back into text. Source strings are lexed into streams,
 * or streams are built by hand, and then given to print_source or canonical_text. For print_source
 * the main property is a round trip: lexing its output must give the same tokens again, whatever
 * happened to the whitespace. Tables of exact strings pin the spacing of both functions, and very
 * deep nesting checks that depth alone does not break them.
 */
#include "tokens/print.h"

#include <gtest/gtest.h>

#include <string>

#include "tokens/lexer.h"

namespace lw {
namespace {

TokenStream lexed(std::string_view src) {
  Expected<TokenStream> s = lex_with_span(src, Span::call_site());
  // A lexing failure is recorded without ending the test, and the caller then goes on with an
  // empty stream. The error text is read just when lexing failed, since a successful result holds
  // no error.
  EXPECT_TRUE(s.ok()) << src << ": " << (s.ok() ? "" : s.error().first_text());
  return s.ok() ? std::move(s).value() : TokenStream();
}

// Source that lexes to tokens the printer must keep apart or together.
TEST(PrintSource, RelexesToTheSameTokens) {
  const char* cases[] = {
      "fn f<'a>(x: &'a str) -> &'a str { x }",
      "'outer: loop { break 'outer; }",
      "a::b::<C>::d",
      ": :",
      "a: ::b",
      "x.0.1",
      "x.0 .1",
      "1. + 1.0 + 1e3 + 0x1f + 1u8 + 1.5f32",
      "1 .max(2)",
      "a..b ..= c ...",
      "'a' '\\'' b'x' \"s\" r#\"raw \" str\"# b\"\\x00\" c\"c\"",
      "a && b || !c & d | e",
      "a< -b",
      "a<-b",
      "x => y, |a| a, || 0",
      "a != b == c <= d >= e << f >> g <<= h >>= i -> j",
      "r#match r#fn r#type match",
      "f(a, b,); [1; 3] {} () [] (()) ((a)) {[(x)]}",
      "#[doc = \" text\"] #![allow(unused)]",
      "/// outer doc\n//! inner doc\nfn f() {}",
      "/** block \"quoted\" doc */ struct S;",
      "$x # ! @ ~ ^ % ? ; , :",
      "a+-b*-c/ -d",
      "- 1 -1 --1",
      "r #x b 'x' c \"y\"",
      "&&& &&=",
      "",
  };
  for (const char* src : cases) {
    TokenStream s = lexed(src);
    std::string printed = print_source(s);
    TokenStream again = lexed(printed);
    // Tokens are compared instead of text because the printer may choose other whitespace: `a<-b`
    // need not come back character for character, but its tokens must.
    EXPECT_TRUE(again.same_as(s)) << "source:  " << src << "\nprinted: " << printed;
  }
}

TEST(PrintSource, IsReadable) {
  struct Case {
    const char* src;
    const char* printed;
  };
  // Spacing is worked out from the tokens, not copied from the source: `f(a,b);` gains a space
  // after the comma, while `{ }` loses the one inside.
  const Case cases[] = {
      {"f(a,b);", "f(a, b);"},
      {"a::b::<C>", "a::b::< C >"},
      {"x: ::y", "x: ::y"},
      {": :", ": :"},
      {"&'a T", "& 'a T"},
      {"'l: loop { break 'l; }", "'l: loop { break 'l; }"},
      {"r#match", "r#match"},
      {"x . 0 .await.y.0.1", "x.0 . await.y.0.1"},
      {"1 .max(2)", "1 . max(2)"},
      {"()", "()"},
      {"{ }", "{}"},
      {"vec![1, 2]", "vec![1, 2]"},
      {"if !(a) { v[0]? } match (a) {}", "if !(a) { v[0]? } match (a) {}"},
      {"#[a] #![b]", "#[a] #![b]"},
      {"a: , b", "a: , b"},
      {"a -> b => c", "a -> b => c"},
      {"fn f<'a>(x: &'a u8) -> Option<u8> { x.0.1; a::b }",
       "fn f < 'a > (x: & 'a u8) -> Option < u8 > { x.0.1; a::b }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print_source(lexed(c.src)), c.printed) << c.src;
  }
}

TEST(PrintSource, InvisibleGroupPrintsItsContent) {
  TokenStream inner = lexed("a + b");
  TokenStream s;
  s.push(Token::ident("x", Span::call_site()));
  s.push(Token::punct('*', Spacing::Alone, Span::call_site()));
  s.append_group(Delimiter::None, Span::call_site(), Span::call_site(), inner);
  // An empty invisible group must leave no trace, not even a second space: the `;` follows `b` as
  // if the group were not there.
  s.append_group(Delimiter::None, Span::call_site(), Span::call_site(), TokenSlice());
  s.push(Token::punct(';', Spacing::Alone, Span::call_site()));
  EXPECT_EQ(print_source(s), "x * a + b;");
  EXPECT_EQ(canonical_text(s), "x * a + b ;");
}

TEST(PrintSource, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 100000;
  std::string src(kDepth, '(');
  src += "x";
  src.append(kDepth, ')');
  TokenStream s = lexed(src);
  // 100000 opening tokens, one identifier and 100000 closing tokens make 200001.
  ASSERT_EQ(s.size(), 2u * kDepth + 1);
  std::string printed = print_source(s);
  EXPECT_EQ(printed, src);
  EXPECT_TRUE(lexed(printed).same_as(s));
  EXPECT_EQ(canonical_text(s), src);

  // The same depth built by hand, with brackets and braces and an invisible level.
  TokenStream built;
  const Delimiter delims[] = {Delimiter::Bracket, Delimiter::Brace, Delimiter::None,
                              Delimiter::Parenthesis};
  // The delimiter kind repeats every four levels. close() is given no delimiter, so each call ends
  // the innermost group still open.
  for (int i = 0; i < kDepth; ++i) built.open(delims[i % 4], Span::call_site());
  for (int i = 0; i < kDepth; ++i) built.close(Span::call_site());
  std::string text = canonical_text(built);
  // Every fourth level is invisible and writes nothing, so 75000 visible levels give 150000
  // characters. The third level is such a one, which is why `(` from the fourth directly follows
  // `[{`.
  EXPECT_EQ(text.size(), 2u * (kDepth - kDepth / 4));
  EXPECT_EQ(text.substr(0, 3), "[{(");
}

TEST(CanonicalText, OneSpaceExceptAfterJointAndInsideDelimiters) {
  struct Case {
    const char* src;
    const char* text;
  };
  // Spaces depend on token boundaries and joint punctuation: `a->b` keeps its arrow whole, `a : :
  // b` keeps the colons apart, and `x.0.1` becomes `x . 0.1` because `0.1` is a single literal
  // token.
  const Case cases[] = {
      {"::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"f\", a = a,)",
       ":: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "
       "\"f\" , a = a ,)"},
      {"f(a, b)", "f (a , b)"},
      {"x => { a || b }", "x => {a || b}"},
      {"&'a T", "& 'a T"},
      {"a->b", "a -> b"},
      {"a : : b", "a : : b"},
      {"#[doc = \" x\"]", "# [doc = \" x\"]"},
      {"r#match ( ( ) )", "r#match (())"},
      {"x.0.1", "x . 0.1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical_text(lexed(c.src)), c.text) << c.src;
  }
}

}  // namespace
}  // namespace lw
