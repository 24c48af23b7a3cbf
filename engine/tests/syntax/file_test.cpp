// Whole files and the whole-stream entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::dump;
using testing::error_of;
using testing::parse_file_src;
using testing::round_trips;

constexpr const char* kSource = R"(//! Crate docs.
#![no_std]
#![allow(dead_code)]

/// A thing.
#[derive(Clone)]
pub struct Thing<'a, T: ?Sized> {
    name: &'a T,
}

impl<'a, T: ?Sized + core::fmt::Debug> Thing<'a, T> {
    pub const fn name(&self) -> &'a T { self.name }
}

pub trait Named { fn name(&self) -> &str; }

macro_rules! m { ($x:expr) => { $x }; }
m!(1);

mod inner {
    use super::*;
    pub(super) static S: u8 = 1;
}
)";

TEST(FileTest, ParsesAndReprintsExactly) {
  auto r = parse_file_src(kSource);
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_TRUE(round_trips(r));
  const NodeRef f = r.get();
  EXPECT_EQ(f.kind(), NodeKind::File);
  // Inner attributes first (the `//!` comment is one), then the items in order.
  std::string kinds;
  // Each element directly under the file must be a node; a loose token here would stop the test
  // before `node()` is called on it. Each kind name is followed by a space, which is why the
  // expected string ends in one.
  for (Element e : f.elements()) {
    ASSERT_TRUE(e.is_node());
    kinds += kind_name(e.node().kind());
    kinds += ' ';
  }
  EXPECT_EQ(kinds,
            "Attribute Attribute Attribute ItemStruct ItemImpl ItemTrait ItemMacro ItemMacro "
            "ItemMod ");
  // The `///` comment and `#[derive]` are the struct's outer attributes.
  const NodeRef s = f.child(NodeKind::ItemStruct);
  // `child` takes either a kind or an index, and `size_t{0}` picks the index form.
  EXPECT_EQ(s.child(size_t{0}).kind(), NodeKind::Attribute);
  EXPECT_EQ(s.child(size_t{1}).kind(), NodeKind::Attribute);
  // The struct node starts at its first attribute, not at `pub` or `struct`.
  EXPECT_EQ(s.first_token(), s.child(size_t{0}).first_token());
}

TEST(FileTest, EmptyAndAttributeOnlyFiles) {
  // Empty input is a valid file with no children, not an error.
  auto empty = parse_file_src("");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(dump(empty.get()), "(File)");
  auto attrs = parse_file_src("#![no_std]");
  ASSERT_TRUE(attrs.ok());
  EXPECT_EQ(dump(attrs.get()), "(File (Attribute # ! [ (Meta (Path (PathSegment no_std))) ]))");
}

TEST(FileTest, ErrorsCarryTheirLineAndColumn) {
  auto r = parse_file_src("fn f() {}\n\nstruct ;\n");
  EXPECT_EQ(error_of(r), "3:8: expected identifier");
  // An inner attribute is accepted only ahead of the first item; after `fn f() {}` its `#` is
  // reported as a missing item.
  auto inner_late = parse_file_src("fn f() {}\n#![attr]\n");
  EXPECT_EQ(error_of(inner_late), "2:1: expected item");
  auto in_mod = parse_file_src("mod m {\n    fn f() {}\n    42\n}\n");
  EXPECT_EQ(error_of(in_mod), "3:5: expected item");
  // A braced macro item takes no `;` (the compiler says the same).
  auto semi = parse_file_src("m! {};");
  EXPECT_EQ(error_of(semi), "1:6: expected item");
}

TEST(FileTest, DeepItemNestingIsAnError) {
  const int n = 100000;
  std::string mods;
  // The braces balance, so depth is the only thing wrong with the input. The parser has to report
  // it as an ordinary error instead of recursing until the stack runs out.
  for (int i = 0; i < n; ++i) mods += "mod a {";
  mods += std::string(n, '}');
  auto a = parse_file_src(mods);
  EXPECT_NE(error_of(a).find("nesting too deep"), std::string::npos);

  // Nests within a single item's use tree, unlike the modules above. With n = 2 the text would be
  // `use a::{a::{b}};`.
  std::string uses = "use ";
  for (int i = 0; i < n; ++i) uses += "a::{";
  uses += "b";
  uses += std::string(n, '}');
  uses += ";";
  auto b = parse_file_src(uses);
  EXPECT_NE(error_of(b).find("nesting too deep"), std::string::npos);
}

TEST(FileTest, WholeStreamEntryPoints) {
  SpanTable spans;
  auto toks = lex("pub fn f() {}", spans);
  ASSERT_TRUE(toks.ok());
  auto file = parse_all(*toks, parse_file);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->top().kind(), NodeKind::File);
  auto item = parse_all(*toks, [](Parser& p) { return parse_item(p, ItemContext::Module); });
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->top().kind(), NodeKind::ItemFn);

  auto ty_toks = lex("Vec<u8> x", spans);
  ASSERT_TRUE(ty_toks.ok());
  auto ty = parse_all(*ty_toks, parse_type);
  ASSERT_FALSE(ty.ok());
  EXPECT_EQ(ty.error().first_text(), "unexpected token");  // everything must be consumed

  auto two = lex("fn a() {} fn b() {}", spans);
  ASSERT_TRUE(two.ok());
  EXPECT_FALSE(parse_all(*two, [](Parser& p) { return parse_item(p, ItemContext::Module); }).ok());
  EXPECT_TRUE(parse_all(*two, parse_file).ok());

  auto e = lex("1", spans);
  ASSERT_TRUE(e.ok());
  auto expr = parse_all(*e, parse_expr);
  ASSERT_TRUE(expr.ok());
  EXPECT_TRUE(is_expr_kind(expr->top().kind()));
}

// A tree reads its tokens where they stand: in a stream lent to it (which a copy of the tree
// shares), or in a stream handed over to it (which a copy copies); a node amid a longer parse
// (`as_tree`) gets a copy of its own.
TEST(FileTest, TreesReadTheirInputsTokens) {
  SpanTable spans;
  auto toks = lex("fn f() {} fn g() {}", spans);
  ASSERT_TRUE(toks.ok());
  const Token* lent = toks->tokens().data();
  auto file = parse_all(*toks, parse_file);
  ASSERT_TRUE(file.ok());
  EXPECT_FALSE(file->owns_tokens());
  EXPECT_EQ(file->top().begin(), lent);
  Tree shared = *file;
  EXPECT_EQ(shared.top().begin(), lent);

  TokenStream given = *toks;
  const Token* handed = given.tokens().data();
  auto own = parse_all(std::move(given), parse_file);
  ASSERT_TRUE(own.ok());
  EXPECT_TRUE(own->owns_tokens());
  EXPECT_EQ(own->top().begin(), handed);
  Tree copy = *own;
  EXPECT_TRUE(copy.owns_tokens());
  EXPECT_NE(copy.top().begin(), handed);
  EXPECT_TRUE(copy.top().same_as(own->top()));
  own = Error("gone", Span::call_site());  // the copy's tokens are its own
  EXPECT_EQ(debug_tree(copy), debug_tree(*file));

  ParseState state;
  Parser p(*toks, state);
  ASSERT_TRUE(parse_item(p, ItemContext::Module).ok());
  auto second = as_tree(p, parse_item(p, ItemContext::Module));
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second->owns_tokens());
  EXPECT_EQ(second->top().token_count(), 6u);
  EXPECT_TRUE(second->top().first_token()->is_ident("fn"));
}

// A large stream's records are put in preorder where they stand; they must be those that the
// copy of a node's subtree gets, record for record, lent or handed over, however the tree
// nests (and a small stream's, copied, the same).
TEST(FileTest, RecordsInPreorderInPlaceAreTheCopysRecords) {
  std::string large = "fn f() {";
  for (int i = 0; i < 12000; ++i) {
    large += " let x = (a + b[i]) * g(c, { d }); if x { " + std::string(i % 7, '(') + "y" +
             std::string(i % 7, ')') + "; }";
  }
  large += " } struct S;";
  const std::string sources[] = {large, kSource, "struct S;"};
  for (const std::string& source : sources) {
    SpanTable spans;
    auto toks = lex(source, spans);
    ASSERT_TRUE(toks.ok()) << source;
    ParseState state;
    Parser p(*toks, state);
    auto copied = as_tree(p, parse_file(p));
    auto lent = parse_all(*toks, parse_file);
    TokenStream given = *toks;
    auto owned = parse_all(std::move(given), parse_file);
    ASSERT_TRUE(copied.ok() && lent.ok() && owned.ok()) << source;
    for (const Tree* t : {&*lent, &*owned}) {
      const std::vector<NodeRec>& want = copied->nodes();
      const std::vector<NodeRec>& got = t->nodes();
      ASSERT_EQ(got.size(), want.size()) << source;
      for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(got[i].kind == want[i].kind && got[i].first == want[i].first &&
                    got[i].end == want[i].end && got[i].size == want[i].size)
            << source.substr(0, 40) << ": record " << i;
      }
    }
  }
}

// Inputs the fuzzer once failed on (engine/tests/data/fuzz-regressions): each must lex or
// fail to lex, and every reader that accepts it must print it back exactly.
TEST(FileTest, FuzzRegressionsReplay) {
  std::filesystem::path dir = std::filesystem::path(LW_TEST_DATA) / "fuzz-regressions";
  // A missing directory skips the test, while an existing but empty one passes with zero inputs
  // replayed.
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no regression inputs";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps line endings and other bytes as stored, so the parser sees the exact
    // input.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string source = ss.str();
    // The same bytes go through the file, type and expression readers in turn. A rejection by any
    // of them is acceptable; only a successful parse has to reprint exactly.
    auto as_file = parse_file_src(source);
    if (as_file.ok()) {
      EXPECT_TRUE(round_trips(as_file)) << entry.path();
    }
    auto as_type = testing::parse_type_src(source);
    if (as_type.ok()) {
      EXPECT_TRUE(round_trips(as_type)) << entry.path();
    }
    auto as_expr = testing::parse_with(source, [](Parser& p) { return parse_expr(p); });
    if (as_expr.ok()) {
      EXPECT_TRUE(round_trips(as_expr)) << entry.path();
    }
    ++replayed;
  }
  SUCCEED() << replayed << " inputs replayed";
}

}  // namespace
}  // namespace lw::syn
