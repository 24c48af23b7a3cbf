// Patterns: every form with its round trip, bindings against paths, ranges, alternatives at
// the top or not, and errors.
#include <gtest/gtest.h>

#include <regex>

#include "syntax/tree.h"
#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::error_of;
using testing::parse_with;
using testing::round_trips;

// Runs parse_pat through parse_with, whose parse_all wants the whole snippet consumed. A valid
// pattern followed by leftovers therefore fails too: `a b` reads `a` and then reports `1:3:
// unexpected token`.
testing::Parsed parse_pat_src(std::string_view s) {
  return parse_with(s, [](Parser& p) { return parse_pat(p); });
}

// Shortens debug_tree's output so that the expected strings stay readable: `(PatPath (Path
// (PathSegment Self)))` becomes `(PatPath Self)`. A path with several segments, a leading `::` or
// generic arguments doesn't match the expression and stays written out in full, as `(Path ::
// (PathSegment C))` does.
std::string tree(NodeRef n) {
  // The name may hold no space or parenthesis, so a match can't run past a single bare segment
  // into its arguments or a second segment. Being static, the expression is compiled once, on the
  // first call.
  static const std::regex one_segment(R"(\(Path \(PathSegment ([^ ()]+)\)\))");
  return std::regex_replace(debug_tree(n), one_segment, "$1");
}

struct TreeCase {
  const char* source;
  // Compared with the output of tree(), so one-segment paths must be written in the short form
  // here.
  const char* expected;
};

// Neighbouring rows pin down choices that hang on one token. A lone `x` binds, but the same kind
// of name as a range bound is a path: `a..` gives `(PatRange (PatPath a) ..)`. `(a)` is a PatParen
// while `(a,)` and `(..)` are tuples, `&&x` gives two nested PatRef nodes, and `| A` is a PatOr
// even with one alternative because the leading bar has to be kept.
TEST(PatTest, Forms) {
  const TreeCase cases[] = {
      {"x", "(PatIdent x)"},
      {"r#type", "(PatIdent r#type)"},
      {"ref mut x @ Some(_)",
       "(PatIdent ref mut x @ (PatTupleStruct Some ( (PatWild _) )))"},
      {"mut x", "(PatIdent mut x)"},
      {"_", "(PatWild _)"},
      {"1", "(PatLit 1)"},
      {"-1", "(PatLit - 1)"},
      {"b'a'", "(PatLit b'a')"},
      {"true", "(PatLit true)"},
      {"1..=5", "(PatRange (PatLit 1) ..= (PatLit 5))"},
      {"1..5", "(PatRange (PatLit 1) .. (PatLit 5))"},
      {"'a'...'z'", "(PatRange (PatLit 'a') ... (PatLit 'z'))"},
      {"-10..=-1", "(PatRange (PatLit - 10) ..= (PatLit - 1))"},
      {"A..=B::C", "(PatRange (PatPath A) ..= (PatPath (Path (PathSegment B) :: (PathSegment "
                   "C))))"},
      {"0..", "(PatRange (PatLit 0) ..)"},
      {"..=9", "(PatRange ..= (PatLit 9))"},
      {"..9", "(PatRange .. (PatLit 9))"},
      {"const { N }..=M",
       "(PatRange (PatConst const (Block { (StmtExpr (ExprPath N)) })) ..= (PatPath M))"},
      {"A::B", "(PatPath (Path (PathSegment A) :: (PathSegment B)))"},
      {"<T as Tr>::C", "(PatPath (QSelf < (TypePath T) as Tr >) (Path :: (PathSegment C)))"},
      {"Self", "(PatPath Self)"},
      {"Self(x)", "(PatTupleStruct Self ( (PatIdent x) ))"},
      {"Some(a | b)", "(PatTupleStruct Some ( (PatOr (PatIdent a) | (PatIdent b)) ))"},
      {"V(a, .., z)",
       "(PatTupleStruct V ( (PatIdent a) , (PatRest ..) , (PatIdent z) ))"},
      {"S { a, ref mut b, c: 1, #[x] 0: y, box z, .. }",
       "(PatStruct S { (PatField (PatIdent a)) , (PatField (PatIdent ref mut b)) , (PatField "
       "c : (PatLit 1)) , (PatField (Attribute # [ (Meta x) ]) 0 : (PatIdent y)) , (PatField "
       "(PatBox box (PatIdent z))) , (PatRest ..) })"},
      {"S { a: A | B }", "(PatStruct S { (PatField a : (PatOr (PatIdent A) | (PatIdent B))) })"},
      {"S {}", "(PatStruct S { })"},
      {"()", "(PatTuple ( ))"},
      {"(a)", "(PatParen ( (PatIdent a) ))"},
      {"(a,)", "(PatTuple ( (PatIdent a) , ))"},
      {"(..)", "(PatTuple ( (PatRest ..) ))"},
      {"(a, b, ..)", "(PatTuple ( (PatIdent a) , (PatIdent b) , (PatRest ..) ))"},
      {"(A | B)", "(PatParen ( (PatOr (PatIdent A) | (PatIdent B)) ))"},
      {"[a, b @ .., c]",
       "(PatSlice [ (PatIdent a) , (PatIdent b @ (PatRest ..)) , (PatIdent c) ])"},
      {"[a.., b]", "(PatSlice [ (PatRange (PatPath a) ..) , (PatIdent b) ])"},
      {"[]", "(PatSlice [ ])"},
      {"&x", "(PatRef & (PatIdent x))"},
      {"&mut &x", "(PatRef & mut (PatRef & (PatIdent x)))"},
      {"&&x", "(PatRef & (PatRef & (PatIdent x)))"},
      {"&(a, b)", "(PatRef & (PatTuple ( (PatIdent a) , (PatIdent b) )))"},
      {"box x", "(PatBox box (PatIdent x))"},
      {"m!(x)", "(PatMacro (MacroCall m ! (TokenTrees ( x ))))"},
      {"deref!(x)", "(PatMacro (MacroCall deref ! (TokenTrees ( x ))))"},
      {"const { 1 }", "(PatConst const (Block { (StmtExpr (ExprLit 1)) }))"},
      // alternatives
      {"A | B", "(PatOr (PatIdent A) | (PatIdent B))"},
      {"| A | B", "(PatOr | (PatIdent A) | (PatIdent B))"},
      {"| A", "(PatOr | (PatIdent A))"},
      {"x @ 1..=5 | 7",
       "(PatOr (PatIdent x @ (PatRange (PatLit 1) ..= (PatLit 5))) | (PatLit 7))"},
  };
  for (const TreeCase& c : cases) {
    testing::Parsed r = parse_pat_src(c.source);
    // An ASSERT, because get() below needs a parsed tree. It leaves the test at the first source
    // that doesn't parse, so later rows aren't run; the EXPECTs after it let the loop go on.
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(tree(r.get()), c.expected) << c.source;
    // The s-expression shows no spans and no links between delimiters; the round trip compares
    // both, token by token.
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// A parameter pattern takes no top-level alternatives: the `|` ends it (closures, fn params).
// `async`, `await`, `dyn` and `try` start no pattern from 2018 on, so they are bindings and
// paths as in 2015.
TEST(PatTest, KeywordsOf2018AreBindings) {
  // The rows put these words wherever a name may stand: a plain binding, after `ref mut`, before
  // `@`, as a shorthand field and as a field name, at the head of a path, before `(` and as a
  // range end. `r#try` keeps its prefix in the tree, so the raw and the plain spelling stay apart.
  const TreeCase cases[] = {
      {"async", "(PatIdent async)"},
      {"ref mut try", "(PatIdent ref mut try)"},
      {"await @ 1..=2", "(PatIdent await @ (PatRange (PatLit 1) ..= (PatLit 2)))"},
      {"(dyn, r#try)", "(PatTuple ( (PatIdent dyn) , (PatIdent r#try) ))"},
      {"S { try, async: a }",
       "(PatStruct S { (PatField (PatIdent try)) , (PatField async : (PatIdent a)) })"},
      {"try::A | dyn(_)",
       "(PatOr (PatPath (Path (PathSegment try) :: (PathSegment A))) | (PatTupleStruct dyn ( "
       "(PatWild _) )))"},
      {"0..=async::MAX",
       "(PatRange (PatLit 0) ..= (PatPath (Path (PathSegment async) :: (PathSegment MAX))))"},
  };
  for (const TreeCase& c : cases) {
    testing::Parsed r = parse_pat_src(c.source);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(tree(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// Drives the parser by hand instead of through parse_with, since parse_all would turn the unread
// `| B` into an error, and that remainder is what the test looks at.
TEST(PatTest, NoTopAlternativesStopAtTheBar) {
  SpanTable spans;
  Expected<TokenStream> toks = lex("A | B", spans);
  ASSERT_TRUE(toks.ok());
  ParseState state;
  Parser p(*toks, state);
  Expected<NodeId> pat = parse_pat_no_top_alt(p);
  ASSERT_TRUE(pat.ok());
  const Tree t = state.tree(*pat);
  EXPECT_EQ(tree(t.top()), "(PatIdent A)");
  // peek() hands back a pointer, so the null check has to stop the test before the next line reads
  // through it.
  ASSERT_NE(p.peek(), nullptr);
  // The bar must still be the next token: the caller needs it, for instance as the end of a
  // closure's parameter list.
  EXPECT_TRUE(p.peek()->is_punct('|'));
}

// `&` takes its operand without a range: `&0..=5` is not a pattern.
TEST(PatTest, ErrorsAtTheOffendingToken) {
  // `expected` is the text error_of builds, `LINE:COL: MESSAGE`, with both numbers counted from 1.
  struct Case {
    const char* source;
    const char* expected;
  };
  // Running out of input at the top level has no token to point at and gives `0:0`, as for `1..=`.
  // Inside a group the closing delimiter supplies the position: in `S { a: }` the missing pattern
  // is reported at the `}` in column 8. `S { .., a }` fails at the comma in column 7, as `..` must
  // come last in a struct pattern.
  const Case cases[] = {
      {"", "0:0: unexpected end of input, expected pattern"},
      {"a b", "1:3: unexpected token"},
      {"(a b)", "1:4: expected `,`"},
      {"1..=", "0:0: unexpected end of input, inclusive range with no end"},
      {"1...", "0:0: unexpected end of input, inclusive range with no end"},
      {"...5", "1:1: expected pattern"},
      {"&0..=5", "1:3: unexpected token"},
      {"- x", "1:3: expected literal"},
      {"ref 1", "1:5: expected identifier"},
      {"mut fn", "1:5: expected identifier, found keyword `fn`"},
      {"S { a: }", "1:8: unexpected end of input, expected pattern"},
      {"S { .., a }", "1:7: unexpected token, expected `}`"},
      {"A || B", "1:3: unexpected token"},
      {"{ a }", "1:1: expected pattern"},
      {"fn", "1:1: expected pattern"},
  };
  for (const Case& c : cases) {
    testing::Parsed r = parse_pat_src(c.source);
    // No check of ok() is needed first: error_of returns `no error` for a source that parses,
    // which shows up as a mismatch and lets the other rows run.
    EXPECT_EQ(error_of(r), c.expected) << c.source;
  }
}

}  // namespace
}  // namespace lw::syn
