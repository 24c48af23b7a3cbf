// Generic parameters, where clauses and `for<..>` binders.
#include <gtest/gtest.h>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::dump;
using testing::error_of;
using testing::parse_with;
using testing::round_trips;

// Runs parse_generics over the text and hands its node back through parse_with. A kNoNode result
// is not an error for the parser itself, so the helper turns it into one.
testing::Parsed parse_generics_src(std::string_view s) {
  return parse_with(s, [](Parser& p) -> Expected<NodeId> {
    LW_TRY(NodeId g, parse_generics(p));
    // Without this check, source whose `<` was not taken as generics would reach dump() with no
    // node behind it. Note that `<>` passes: an empty list still makes a Generics node.
    if (g == kNoNode) return p.error("no generics");
    return g;
  });
}

// Same shape as the generics helper: the absence of a clause becomes an error. A lone `where` with
// no predicates counts as a clause and gets through.
testing::Parsed parse_where_src(std::string_view s) {
  return parse_with(s, [](Parser& p) -> Expected<NodeId> {
    LW_TRY(NodeId w, parse_where_clause(p));
    if (w == kNoNode) return p.error("no where clause");
    return w;
  });
}

// The second field is an s-expression in the parsing tables and an error text with its position in
// ErrorsWithPositions.
struct Case {
  const char* source;
  const char* expected;
};

// Covers lifetime, type and const parameters with bounds, defaults and attributes. The dumps keep
// punctuation, so a trailing comma and the colon of `T:` with no bounds must both survive in the
// tree.
TEST(GenericsTest, Parameters) {
  // The kind of a const default follows its form: `3` gives ExprLit, `-1` gives ExprUnary around
  // ExprLit 1, but the lone name in `= M` gives a TypePath rather than an expression path.
  const Case cases[] = {
      {"<>", "(Generics < >)"},
      {"<'a, 'b: 'a + 'c>",
       "(Generics < (LifetimeParam (Lifetime 'a)) , (LifetimeParam (Lifetime 'b) : (Lifetime "
       "'a) + (Lifetime 'c)) >)"},
      {"<T>", "(Generics < (TypeParam T) >)"},
      {"<T: ?Sized + Clone, U = u8>",
       "(Generics < (TypeParam T : (TraitBound ? (Path (PathSegment Sized))) + (TraitBound "
       "(Path (PathSegment Clone)))) , (TypeParam U = (TypePath (Path (PathSegment u8)))) >)"},
      {"<T: Iterator<Item = u8>,>",
       "(Generics < (TypeParam T : (TraitBound (Path (PathSegment Iterator (AngleArgs < "
       "(AssocItemArg Item = (TypePath (Path (PathSegment u8)))) >))))) , >)"},
      {"<const N: usize>",
       "(Generics < (ConstParam const N : (TypePath (Path (PathSegment usize)))) >)"},
      {"<const N: usize = 3, const M: i8 = -1, const B: bool = true>",
       "(Generics < (ConstParam const N : (TypePath (Path (PathSegment usize))) = (ExprLit 3)) "
       ", (ConstParam const M : (TypePath (Path (PathSegment i8))) = (ExprUnary - (ExprLit "
       "1))) , (ConstParam const B : (TypePath (Path (PathSegment bool))) = (ExprLit true)) >)"},
      {"<const N: usize = M>",
       "(Generics < (ConstParam const N : (TypePath (Path (PathSegment usize))) = (TypePath "
       "(Path (PathSegment M)))) >)"},
      {"<#[may_dangle] T, #[cfg(x)] 'a>",
       "(Generics < (TypeParam (Attribute # [ (Meta (Path (PathSegment may_dangle))) ]) T) , "
       "(LifetimeParam (Attribute # [ (Meta (Path (PathSegment cfg)) (TokenTrees ( x ))) ]) "
       "(Lifetime 'a)) >)"},
      {"<T: 'static>", "(Generics < (TypeParam T : (Lifetime 'static)) >)"},
      {"<T:>", "(Generics < (TypeParam T :) >)"},
  };
  for (const Case& c : cases) {
    auto r = parse_generics_src(c.source);
    // A failed parse ends the test here, since r.get() below needs a finished tree. The later
    // checks are EXPECTs, so one wrong dump does not hide the cases after it.
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(dump(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// A braced default is an expression of its own kind, ExprBlock, directly under the ConstParam. The
// test looks for that chain of children and leaves the inside of the block to the round trip.
TEST(GenericsTest, ConstDefaultBlock) {
  auto r = parse_generics_src("<const N: usize = { 1 + 2 }>");
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_TRUE(r.get().child(NodeKind::ConstParam).child(NodeKind::ExprBlock));
  EXPECT_TRUE(round_trips(r));
}

// The place of `for<'a>` decides its parent: before the bounded type it is a child of
// WherePredicate, while in `F: for<'a> Fn(..)` it sits inside the TraitBound.
TEST(GenericsTest, WhereClauses) {
  const Case cases[] = {
      {"where", "(WhereClause where)"},
      {"where 'a: 'b + 'c,",
       "(WhereClause where (WherePredicate (Lifetime 'a) : (Lifetime 'b) + (Lifetime 'c)) ,)"},
      {"where T: Clone, Vec<T>: Send",
       "(WhereClause where (WherePredicate (TypePath (Path (PathSegment T))) : (TraitBound "
       "(Path (PathSegment Clone)))) , (WherePredicate (TypePath (Path (PathSegment Vec "
       "(AngleArgs < (TypePath (Path (PathSegment T))) >)))) : (TraitBound (Path (PathSegment "
       "Send)))))"},
      {"where for<'a> &'a T: IntoIterator",
       "(WhereClause where (WherePredicate (BoundLifetimes for < (LifetimeParam (Lifetime 'a)) "
       ">) (TypeRef & (Lifetime 'a) (TypePath (Path (PathSegment T)))) : (TraitBound (Path "
       "(PathSegment IntoIterator)))))"},
      {"where <T as Tr>::A: Copy",
       "(WhereClause where (WherePredicate (TypePath (QSelf < (TypePath (Path (PathSegment T))) "
       "as (Path (PathSegment Tr)) >) (Path :: (PathSegment A))) : (TraitBound (Path "
       "(PathSegment Copy)))))"},
      {"where T::method(..): Send",
       "(WhereClause where (WherePredicate (TypePath (Path (PathSegment T) :: (PathSegment "
       "method (ParenArgs ( .. ))))) : (TraitBound (Path (PathSegment Send)))))"},
      {"where F: for<'a> Fn(&'a u8) -> &'a u8",
       "(WhereClause where (WherePredicate (TypePath (Path (PathSegment F))) : (TraitBound "
       "(BoundLifetimes for < (LifetimeParam (Lifetime 'a)) >) (Path (PathSegment Fn (ParenArgs "
       "( (TypeRef & (Lifetime 'a) (TypePath (Path (PathSegment u8)))) ) (ReturnType -> "
       "(TypeRef & (Lifetime 'a) (TypePath (Path (PathSegment u8)))))))))))"},
  };
  for (const Case& c : cases) {
    auto r = parse_where_src(c.source);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(dump(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// In a function or type the clause is followed by a body, so parse_where_clause has to stop at the
// brace after `A` and leave that group for its caller.
TEST(GenericsTest, WhereClauseEndsBeforeABody) {
  auto r = parse_with("where T: A {}", [](Parser& p) -> Expected<NodeId> {
    // Opened before the clause is parsed, so that the File node finished below encloses both the
    // WhereClause and the braces.
    const Marker m = p.start();
    LW_TRY_STATUS(parse_where_clause(p));
    if (!p.peek_group(Delimiter::Brace)) return p.error("the body was taken");
    p.bump();
    return p.finish(m, NodeKind::File);
  });
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(dump(r.get()), "(File (WhereClause where (WherePredicate (TypePath (Path (PathSegment T))) : (TraitBound (Path (PathSegment A))))) { })");
}

TEST(GenericsTest, BoundLifetimes) {
  auto r = parse_with("for<'a, 'b: 'a>", [](Parser& p) { return parse_bound_lifetimes(p); });
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(dump(r.get()),
            "(BoundLifetimes for < (LifetimeParam (Lifetime 'a)) , (LifetimeParam (Lifetime 'b) "
            ": (Lifetime 'a)) >)");
}

// Positions are line and column, both counted from 1: in `<T U>` the `U` is the fourth character,
// hence 1:4. Running out of tokens at the outermost level has no token to point at and reports
// 0:0.
TEST(GenericsTest, ErrorsWithPositions) {
  const Case cases[] = {
      {"<T", "0:0: unexpected end of input, expected `,` or `>`"},
      {"<T U>", "1:4: expected `,` or `>`"},
      {"<1>", "1:2: expected one of: lifetime, identifier, `const`"},
      {"<const N>", "1:9: expected `:`"},
      {"<const fn: u8>", "1:8: expected identifier, found keyword `fn`"},
      {"<T: Fn(>", "1:7: lexer"},
  };
  for (const Case& c : cases) {
    auto r = parse_generics_src(c.source);
    // The open parenthesis in `<T: Fn(>` has no partner, so lexing fails and no parser runs. The
    // word "lexer" in the table marks this; the test then checks the lexed flag and does not
    // compare the text or position.
    if (std::string(c.expected).find("lexer") != std::string::npos) {
      EXPECT_FALSE(r.lexed);
      continue;
    }
    EXPECT_EQ(error_of(r), c.expected) << c.source;
  }
  // Lifetime and type predicates both insist on their colon. The error points at the token found
  // in its place: `Clone` starts at column 9 here, and `'b` at column 10 in the next source.
  auto w = parse_where_src("where T Clone");
  EXPECT_EQ(error_of(w), "1:9: expected `:`");
  auto lt = parse_where_src("where 'a 'b");
  EXPECT_EQ(error_of(lt), "1:10: expected `:`");
}

}  // namespace
}  // namespace lw::syn
