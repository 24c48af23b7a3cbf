#include "expand/file_expansion.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"
#include "tokens/quote.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

// Stands for the attribute: `#[done(ARGS)] ITEM`, and a warning at the call site.
Expansion mark(TokenStream args, TokenStream item) {
  Expansion e;
  e.tokens = quote("#[done(#args)] #item", {{"args", args}, {"item", item}});
  e.diagnostics.push_back({Diagnostic::Severity::Warning, text_of(args), Span::call_site()});
  return e;
}

TEST(ExpandFile, ReplacesEveryAttributedItemAtAnyDepth) {
  struct Case {
    const char* source;
    const char* expanded;
  } cases[] = {
      {"#[instrument] fn f() {}", "#[done()] fn f() {}"},
      {"#[instrument(a, b = 1)] pub fn f() {}", "#[done(a, b = 1)] pub fn f() {}"},
      {"#[logweave_attributes::instrument(x)] fn f() {}", "#[done(x)] fn f() {}"},
      {"#[::logweave_attributes::instrument] fn f() {}", "#[done()] fn f() {}"},
      // Other attributes stay, in order, around the removed one.
      {"#[a] #[instrument(x)] #[b] fn f() {}", "#[done(x)] #[a] #[b] fn f() {}"},
      // Impls, traits, modules, nested functions.
      {"mod m { impl S { #[instrument] fn f(&self) {} } }",
       "mod m { impl S { #[done()] fn f(&self) {} } }"},
      {"trait T { #[instrument] fn f(&self) {} #[instrument] fn g(); }",
       "trait T { #[done()] fn f(&self) {} #[done()] fn g(); }"},
      {"fn outer() { let x = 1; #[instrument] fn inner() {} inner() }",
       "fn outer() { let x = 1; #[done()] fn inner() {} inner() }"},
      // Outer first, then what its expansion holds.
      {"#[instrument(o)] fn outer() { #[instrument(i)] fn inner() {} }",
       "#[done(o)] fn outer() { #[done(i)] fn inner() {} }"},
      {"#[instrument(one)] #[instrument(two)] fn f() {}",
       "#[done(two)] #[done(one)] fn f() {}"},
      // Any item is handed over; the expansion decides.
      {"#[instrument] struct S;", "#[done()] struct S;"},
      // Not the attribute, or inside macro tokens: untouched.
      {"#[instrumented] fn f() {} #[other::instrument] fn g() {}",
       "#[instrumented] fn f() {} #[other::instrument] fn g() {}"},
      {"#[instrument = \"x\"] fn f() {}", "#[instrument = \"x\"] fn f() {}"},
      {"#[instrument[x]] fn f() {}", "#[instrument[x]] fn f() {}"},
      {"macro_rules! m { () => { #[instrument] fn f() {} } }",
       "macro_rules! m { () => { #[instrument] fn f() {} } }"},
      {"fn f() { #![instrument] }", "fn f() { #![instrument] }"},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.source);
    FileExpansion r = expand_file(src->tokens, &mark);
    EXPECT_FALSE(r.error) << c.source;
    EXPECT_EQ(text_of(r.tokens), canon(c.expanded)) << c.source;
  }
}

TEST(ExpandFile, GroupsAroundReplacedItemsStayWellFormed) {
  auto src = lex_source("mod a { mod b { #[instrument] fn f() {} } fn g() {} } fn h() {}");
  FileExpansion r = expand_file(src->tokens, &mark);
  TokenStream relinked = r.tokens;
  ASSERT_TRUE(relinked.relink());
  for (size_t i = 0; i < r.tokens.size(); ++i) {
    EXPECT_EQ(r.tokens.tokens()[i].match, relinked.tokens()[i].match) << i;
  }
  EXPECT_EQ(r.tokens.tree_count(), 7u);  // mod a {..} fn h () {}
}

TEST(ExpandFile, DiagnosticsAtTheCallSiteMoveToTheAttribute) {
  auto src = lex_source("fn a() {}\n  #[instrument(x)] fn f() {}\n#[instrument(y)] fn g() {}");
  FileExpansion r = expand_file(src->tokens, &mark);
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[0].message, "x");
  EXPECT_EQ(src->pos(r.diagnostics[0].span), "2:3");
  EXPECT_EQ(r.diagnostics[1].message, "y");
  EXPECT_EQ(src->pos(r.diagnostics[1].span), "3:1");
}

TEST(ExpandFile, AFileThatDoesNotParseIsScannedByTokens) {
  struct Case {
    const char* source;
    const char* expanded;
  } cases[] = {
      {"fn f() { let = ; } #[instrument(x)] fn g() {}",
       "fn f() { let = ; } #[done(x)] fn g() {}"},
      // The item starts at the first outer attribute; its body may be anything.
      {"#[a] #[instrument] #[b] pub async fn f(x: u8) -> u8 where u8: Copy { let = ; }",
       "#[done()] #[a] #[b] pub async fn f(x: u8) -> u8 where u8: Copy { let = ; }"},
      // At any depth, outer first, then nested ones in the next pass.
      {"mod m { let = ; #[instrument(o)] fn f() { #[instrument(i)] fn g() {} } }",
       "mod m { let = ; #[done(o)] fn f() { #[done(i)] fn g() {} } }"},
      // Macro bodies are not entered; an item that is no function is left alone.
      {"let = ; m! { #[instrument] fn f() {} } macro_rules! n { () => { #[instrument] fn g() {} } }",
       "let = ; m! { #[instrument] fn f() {} } macro_rules! n { () => { #[instrument] fn g() {} } }"},
      {"let = ; #[instrument] struct S; #[instrument] fn f();",
       "let = ; #[instrument] struct S; #[instrument] fn f();"},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.source);
    FileExpansion r = expand_file(src->tokens, &mark);
    EXPECT_TRUE(r.error) << c.source;
    EXPECT_EQ(text_of(r.tokens), canon(c.expanded)) << c.source;
    TokenStream relinked = r.tokens;
    EXPECT_TRUE(relinked.relink());
  }
}

}  // namespace
}  // namespace lw::expand
