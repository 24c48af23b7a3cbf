// What `logweave-expand` needs from the file expansion besides the tokens: the items it
// expanded, with their names for `--only`, their places in the result and in the source for
// putting each expansion where its item was written, and what each one reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand/file_expansion.h"
#include "expand_test_util.h"
#include "tokens/quote.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

// Stands for the attribute: `#[done(ARGS)] #[more] ITEM` (longer than what it replaces, so
// that the items around it move), and a warning with the argument text. The arguments
// `dangle` give a lone attribute instead, which joins the item after it.
Expansion mark(TokenStream args, TokenStream item) {
  Expansion e;
  if (text_of(args) == "dangle") {
    e.tokens = quote("#[instrument]");
    return e;
  }
  e.tokens = quote("#[done(#args)] #[more] #item", {{"args", args}, {"item", item}});
  e.diagnostics.push_back({Diagnostic::Severity::Warning, text_of(args), Span::call_site()});
  return e;
}

std::string qualified(const ExpandedItem& item) {
  std::string out;
  for (const std::string& o : item.owners) out += o + "::";
  return out + (item.name.empty() ? "<no fn>" : item.name);
}

std::string slice_text(const FileExpansion& r, const ExpandedItem& item) {
  const Token* t = r.tokens.tokens().data();
  return text_of(TokenStream(std::vector<Token>(t + item.begin, t + item.end)));
}

TEST(ExpandedItems, NamesAndOwners) {
  struct Case {
    const char* source;
    std::vector<std::string> names;  // every item, in the order recorded
  } cases[] = {
      {"#[instrument] fn f() {} #[instrument] pub(crate) async unsafe extern \"C\" fn g() {}",
       {"f", "g"}},
      {"#[instrument] fn r#match() {}", {"r#match"}},
      {"mod a { mod b { #[instrument] fn f() {} } }", {"a::b::f"}},
      // Impls: the self type's name, whatever the generics, trait, references and bounds.
      {"impl S { #[instrument] fn f(&self) {} }", {"S::f"}},
      {"impl<T: Fn() -> u8, U> Tr<T> for a::S<T, U> where T: Copy { #[instrument] fn f() {} }",
       {"S::f"}},
      {"unsafe impl<'a> Send for &'a mut S<'a> { #[instrument] fn f() {} }", {"S::f"}},
      {"impl dyn Tr + Send { #[instrument] fn f() {} }", {"Tr::f"}},
      {"impl<const N: usize> S<[u8; N]> { #[instrument] fn f() {} }", {"S::f"}},
      {"impl (u8, u8) { #[instrument] fn f() {} }", {"f"}},
      {"#[cfg(x)] pub trait T: Sized { #[instrument] fn f(&self) {} #[instrument] fn g(); }",
       {"T::f", "T::g"}},
      // The item before an impl ends with `;` or a brace group; its tokens are not the header.
      {"struct S; impl S { #[instrument] fn f() {} }", {"S::f"}},
      {"mod m {} impl S { #[instrument] fn f() {} }", {"S::f"}},
      // A function body or block starts the names afresh.
      {"mod m { fn outer() { #[instrument] fn inner() {} } }", {"inner"}},
      {"mod m { fn outer() { impl S { #[instrument] fn f() {} } } }", {"S::f"}},
      {"mod m { const C: () = { #[instrument] fn f() {} }; }", {"f"}},
      // Outer items first; the items inside an expansion come in the next pass.
      {"#[instrument(o)] fn outer() { #[instrument(i)] fn inner() {} } #[instrument] fn after() {}",
       {"outer", "after", "inner"}},
      {"#[instrument] struct S;", {"<no fn>"}},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.source);
    FileExpansion r = expand_file(src->tokens, &mark);
    std::vector<std::string> names;
    for (const ExpandedItem& item : r.items) names.push_back(qualified(item));
    EXPECT_EQ(names, c.names) << c.source;
    EXPECT_TRUE(r.items_complete) << c.source;
  }
}

TEST(ExpandedItems, PlacesInTheResultAndInTheSource) {
  auto src = lex_source(
      "mod m {\n"
      "  /// doc\n"
      "  #[instrument(a)] fn f() { #[instrument(i)] fn g() {} }\n"
      "}\n"
      "#[x] #[instrument(b)] #[y] fn h() {}\n");
  FileExpansion r = expand_file(src->tokens, &mark);
  ASSERT_EQ(r.items.size(), 3u);
  struct Want {
    const char* name;
    bool in_input;
    const char* expansion;  // the canonical text of [begin, end)
    const char* from;       // `source`: position of its first and last token
    const char* to;
  } want[] = {
      // f grew when g, inside it, was expanded in the second pass.
      {"f", true, "#[done(a)] #[more] #[doc = \" doc\"] fn f() { #[done(i)] #[more] fn g() {} }",
       "2:3", "3:56"},
      {"h", true, "#[done(b)] #[more] #[x] #[y] fn h() {}", "5:1", "5:36"},
      {"g", false, "#[done(i)] #[more] fn g() {}", "", ""},
  };
  for (size_t k = 0; k < 3; ++k) {
    const ExpandedItem& item = r.items[k];
    EXPECT_EQ(item.name, want[k].name);
    EXPECT_EQ(item.in_input, want[k].in_input) << item.name;
    EXPECT_EQ(slice_text(r, item), canon(want[k].expansion)) << item.name;
    if (item.in_input) {
      EXPECT_EQ(src->pos(Span::input(item.source.first)), want[k].from) << item.name;
      EXPECT_EQ(src->pos(Span::input(item.source.last)), want[k].to) << item.name;
    }
  }
}

TEST(ExpandedItems, EachKeepsItsOwnDiagnostics) {
  auto src = lex_source(
      "#[instrument(one)] fn f() { #[instrument(inner)] fn g() {} }\n"
      "#[instrument(two)] fn h() {}");
  FileExpansion r = expand_file(src->tokens, &mark);
  ASSERT_EQ(r.items.size(), 3u);
  for (const ExpandedItem& item : r.items) {
    ASSERT_EQ(item.diagnostics_end - item.diagnostics_begin, 1u) << item.name;
    const Diagnostic& d = r.diagnostics[item.diagnostics_begin];
    EXPECT_EQ(d.message, item.name == "f" ? "one" : item.name == "g" ? "inner" : "two");
    // At the call site: moved to the attribute, `#` to `]`.
    EXPECT_TRUE(d.span.is_joined()) << item.name;
  }
  EXPECT_EQ(src->pos(r.diagnostics[r.items[1].diagnostics_begin].span), "2:1");
}

TEST(ExpandedItems, AReplacementCuttingAcrossAnItemIsFlagged) {
  // The lone attribute left by `f` joins `g`: the second pass replaces tokens from inside
  // f's expansion to the end of g, so f's place is lost.
  auto src = lex_source("#[instrument(dangle)] fn f() {} fn g() {}");
  FileExpansion r = expand_file(src->tokens, &mark);
  EXPECT_FALSE(r.items_complete);
  for (const ExpandedItem& item : r.items) EXPECT_NE(item.name, "f");
  EXPECT_EQ(text_of(r.tokens), canon("#[done()] #[more] fn g() {}"));
}

}  // namespace
}  // namespace lw::expand
