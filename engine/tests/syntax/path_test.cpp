// Paths: styles, generic arguments of every kind, qualified paths, lifetimes, macro calls.
#include <gtest/gtest.h>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::dump;
using testing::error_of;
using testing::parse_with;
using testing::round_trips;

// The style settles what a `<` after a segment means. Mod takes no arguments, Expr takes them
// after `::`, and Type takes them with or without the `::`. The reader stops in front of what its
// style doesn't allow, and parse_all then reports the leftover token.
testing::Parsed parse_path_src(std::string_view s, PathStyle style) {
  return parse_with(s, [style](Parser& p) { return parse_path(p, style); });
}

// Reads a path that starts with `<T>` or `<T as Trait>`. The node kind handed in becomes the root,
// so the expected strings start with TypePath even for the row in Expr style, whereas
// parse_path_src yields a bare Path.
testing::Parsed parse_qpath_src(std::string_view s, PathStyle style) {
  return parse_with(s, [style](Parser& p) { return parse_qpath(p, style, NodeKind::TypePath); });
}

// Shared by the tests for plain and for qualified paths; in the latter the expected string
// describes the TypePath around the Path.
struct Case {
  const char* source;
  PathStyle style;
  const char* expected;  // the s-expression of the Path node
};

// The expected strings come from the fixture's dump, which shortens nothing, so one-segment paths
// appear in full. Among the arguments a bare name such as `N` is read as a type, while literals
// become expressions and `-1` an ExprUnary around a literal. `Name = ...` and `Name: ...` both
// become an AssocItemArg. `Vec<Vec<u8>>` checks that the final `>>` closes two lists, one `>` for
// each.
TEST(PathTest, FormsParseWithTheirStructure) {
  const Case cases[] = {
      {"a::b", PathStyle::Mod, "(Path (PathSegment a) :: (PathSegment b))"},
      {"::std::io", PathStyle::Mod, "(Path :: (PathSegment std) :: (PathSegment io))"},
      {"self::super::crate::Self", PathStyle::Mod,
       "(Path (PathSegment self) :: (PathSegment super) :: (PathSegment crate) :: "
       "(PathSegment Self))"},
      {"r#fn::x", PathStyle::Mod, "(Path (PathSegment r#fn) :: (PathSegment x))"},
      {"Vec:: <u8>::new", PathStyle::Expr,
       "(Path (PathSegment Vec (AngleArgs :: < (TypePath (Path (PathSegment u8))) >)) :: "
       "(PathSegment new))"},
      {"Vec<u8>", PathStyle::Type,
       "(Path (PathSegment Vec (AngleArgs < (TypePath (Path (PathSegment u8))) >)))"},
      {"Vec:: <u8>", PathStyle::Type,
       "(Path (PathSegment Vec (AngleArgs :: < (TypePath (Path (PathSegment u8))) >)))"},
      {"Ref<'a, '_>", PathStyle::Type,
       "(Path (PathSegment Ref (AngleArgs < (Lifetime 'a) , (Lifetime '_) >)))"},
      {"I<Item = u8>", PathStyle::Type,
       "(Path (PathSegment I (AngleArgs < (AssocItemArg Item = (TypePath (Path (PathSegment "
       "u8)))) >)))"},
      {"I<Item: Send + 'a>", PathStyle::Type,
       "(Path (PathSegment I (AngleArgs < (AssocItemArg Item : (TraitBound (Path (PathSegment "
       "Send))) + (Lifetime 'a)) >)))"},
      {"L<Item<'a> = &'a u8>", PathStyle::Type,
       "(Path (PathSegment L (AngleArgs < (AssocItemArg Item (AngleArgs < (Lifetime 'a) >) = "
       "(TypeRef & (Lifetime 'a) (TypePath (Path (PathSegment u8))))) >)))"},
      {"T<N = 3>", PathStyle::Type,
       "(Path (PathSegment T (AngleArgs < (AssocItemArg N = (ExprLit 3)) >)))"},
      {"A<3, -1, true, N>", PathStyle::Type,
       "(Path (PathSegment A (AngleArgs < (ExprLit 3) , (ExprUnary - (ExprLit 1)) , (ExprLit "
       "true) , (TypePath (Path (PathSegment N))) >)))"},
      {"Fn(u8, &str) -> u8", PathStyle::Type,
       "(Path (PathSegment Fn (ParenArgs ( (TypePath (Path (PathSegment u8))) , (TypeRef & "
       "(TypePath (Path (PathSegment str)))) ) (ReturnType -> (TypePath (Path (PathSegment "
       "u8)))))))"},
      {"FnOnce()", PathStyle::Type, "(Path (PathSegment FnOnce (ParenArgs ( ))))"},
      {"T::method(..)", PathStyle::Type,
       "(Path (PathSegment T) :: (PathSegment method (ParenArgs ( .. ))))"},
      {"Vec<Vec<u8>>", PathStyle::Type,
       "(Path (PathSegment Vec (AngleArgs < (TypePath (Path (PathSegment Vec (AngleArgs < "
       "(TypePath (Path (PathSegment u8))) >)))) >)))"},
      {"Trailing<A, >", PathStyle::Type,
       "(Path (PathSegment Trailing (AngleArgs < (TypePath (Path (PathSegment A))) , >)))"},
  };
  for (const Case& c : cases) {
    auto r = parse_path_src(c.source, c.style);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    // dump prints `::`, `->` and `..` as one leaf although each is several punctuation tokens, so
    // a count of leaves in the string isn't a count of tokens.
    EXPECT_EQ(dump(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// Walks down the tree by node kind instead of comparing the whole s-expression. A missing child
// comes back as a NodeRef that tests false, and each ASSERT stops the test before the next step
// would descend from it.
TEST(PathTest, ConstBlockArgumentIsAnExpressionBlock) {
  auto r = parse_path_src("A<{ N + 1 }>", PathStyle::Type);
  ASSERT_TRUE(r.ok()) << error_of(r);
  const NodeRef args = r.get().child(NodeKind::PathSegment).child(NodeKind::AngleArgs);
  ASSERT_TRUE(args);
  const NodeRef block = args.child(NodeKind::ExprBlock);
  ASSERT_TRUE(block);
  // The braces and their content sit in a Block below the ExprBlock, the same shape a block has in
  // expression position.
  EXPECT_TRUE(block.child(NodeKind::Block));
  EXPECT_TRUE(round_trips(r));
}

// The self type and the optional trait go into QSelf together with the angle brackets, and what
// follows stays a Path that starts with `::`. The last row nests one qualified path in another, so
// its `<<` must open two levels and the `>>` after `E` must close the arguments of `D` and then
// the outer QSelf.
TEST(PathTest, QualifiedPaths) {
  const Case cases[] = {
      {"<T as Trait>::A", PathStyle::Type,
       "(TypePath (QSelf < (TypePath (Path (PathSegment T))) as (Path (PathSegment Trait)) >) "
       "(Path :: (PathSegment A)))"},
      {"<T>::f:: <u8>", PathStyle::Expr,
       "(TypePath (QSelf < (TypePath (Path (PathSegment T))) >) (Path :: (PathSegment f "
       "(AngleArgs :: < (TypePath (Path (PathSegment u8))) >))))"},
      {"<<A as B>::C as D<E>>::F", PathStyle::Type,
       "(TypePath (QSelf < (TypePath (QSelf < (TypePath (Path (PathSegment A))) as (Path "
       "(PathSegment B)) >) (Path :: (PathSegment C))) as (Path (PathSegment D (AngleArgs < "
       "(TypePath (Path (PathSegment E))) >))) >) (Path :: (PathSegment F)))"},
  };
  for (const Case& c : cases) {
    auto r = parse_qpath_src(c.source, c.style);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(dump(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

TEST(PathTest, ExpressionStyleLeavesALessThanAlone) {
  // In an expression `a < b` is a comparison: the path is `a` alone.
  auto r = parse_with("a::b < c", [](Parser& p) -> Expected<NodeId> {
    // Opened before the path is read, so that finish() can wrap the path and the tokens after it
    // in one node. parse_all needs a single root with nothing left over.
    const Marker holder = p.start();
    // The returned id isn't needed, as the path already lies inside the open marker; an error
    // leaves the lambda here.
    LW_TRY_STATUS(parse_path(p, PathStyle::Expr));
    // Checked before the rest is bumped, since afterwards a `<` taken by the path reader could no
    // longer be told from one left alone.
    if (!p.peek_punct("<")) return p.error("the `<` was taken");
    while (!p.eof()) p.bump();
    // ExprBinary serves as a container here. No operand is parsed, which is why `c` appears as a
    // bare leaf and not as an ExprPath.
    return p.finish(holder, NodeKind::ExprBinary);
  });
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(dump(r.get()), "(ExprBinary (Path (PathSegment a) :: (PathSegment b)) < c)");
}

TEST(PathTest, TypeStyleLeavesLessOrEqualAlone) {
  // `x as u32 <= y` compares: `<=` never opens generic arguments; `<<` does.
  for (const char* s : {"u32 <= y", "u32 <<= y"}) {
    auto r = parse_with(s, [](Parser& p) -> Expected<NodeId> {
      const Marker holder = p.start();
      LW_TRY_STATUS(parse_path(p, PathStyle::Type));
      while (!p.eof()) p.bump();
      return p.finish(holder, NodeKind::ExprBinary);
    });
    ASSERT_TRUE(r.ok()) << s << ": " << error_of(r);
    // One element for the path plus one for each token left over: `<`, `=` and `y` make 4 in all
    // for `<=`, and the second `<` makes 5 for `<<=`. `u32 ` fills the first four characters, so
    // s[5] is where the two sources differ.
    EXPECT_EQ(r.get().element_count(), 1u + (s[4] == '<' && s[5] == '<' ? 4u : 3u)) << s;
    // A segment with a single element holds its name and no argument list, so nothing after `u32`
    // was taken into the path.
    EXPECT_EQ(r.get().child(size_t{0}).child(NodeKind::PathSegment).element_count(), 1u) << s;
  }
  // The counterpart without a `=`: the first `<` opens the arguments of `Vec` and the second opens
  // the qualified path that is its argument.
  auto shl = parse_path_src("Vec<<T as Tr>::A>", PathStyle::Type);
  ASSERT_TRUE(shl.ok()) << error_of(shl);
  EXPECT_TRUE(round_trips(shl));
}

// The path itself reads well as `a::b`. The error comes from parse_all, which finds the `<` in
// column 5 unread.
TEST(PathTest, ModStyleTakesNoArguments) {
  auto r = parse_path_src("a::b<T>", PathStyle::Mod);
  EXPECT_EQ(error_of(r), "1:5: unexpected token");
}

TEST(PathTest, Lifetimes) {
  // Beside a plain name these cover a keyword, the underscore and a raw name, which an ordinary
  // identifier check might turn away.
  for (const char* s : {"'a", "'static", "'_", "'r#async"}) {
    auto r = parse_with(s, [](Parser& p) { return parse_lifetime(p); });
    ASSERT_TRUE(r.ok()) << s << ": " << error_of(r);
    EXPECT_EQ(r.get().kind(), NodeKind::Lifetime);
    EXPECT_TRUE(round_trips(r)) << s;
  }
}

TEST(PathTest, MacroCalls) {
  struct MacroCase {
    const char* source;
    const char* expected;
  };
  const MacroCase cases[] = {
      {"vec![1, 2]", "(MacroCall (Path (PathSegment vec)) ! (TokenTrees [ 1 , 2 ]))"},
      {"a::b!{ x }", "(MacroCall (Path (PathSegment a) :: (PathSegment b)) ! (TokenTrees { x }))"},
      {"macro_rules! m { () => {} }",
       "(MacroCall (Path (PathSegment macro_rules)) ! m (TokenTrees { ( ) => { } }))"},
  };
  for (const MacroCase& c : cases) {
    auto r = parse_with(c.source, [](Parser& p) -> Expected<NodeId> {
      // Mod style leaves the `!` and the group behind it untouched. The macro reader then gets the
      // id of the finished path and makes that node the first child of the MacroCall. In
      // `macro_rules! m { ... }` the name after the `!` stays a plain leaf between the `!` and the
      // tokens.
      LW_TRY(NodeId path, parse_path(p, PathStyle::Mod));
      return parse_macro_call_after_path(p, path);
    });
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(dump(r.get()), c.expected);
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// For `a::` in Mod style the trailing `::` isn't taken into the path, so the leftover is reported
// at column 2 and not at the end of the input. `A<-x>` fails at the `x`, because a minus in an
// argument must be followed by a literal.
TEST(PathTest, ErrorsWithPositions) {
  struct ErrCase {
    const char* source;
    PathStyle style;
    const char* error;
  };
  const ErrCase cases[] = {
      {"a::", PathStyle::Mod, "1:2: unexpected token"},
      {"fn", PathStyle::Mod, "1:1: expected identifier, found keyword `fn`"},
      {"Vec<u8", PathStyle::Type, "0:0: unexpected end of input, expected `,` or `>`"},
      {"Vec<u8 u16>", PathStyle::Type, "1:8: expected `,` or `>`"},
      {"Vec<,>", PathStyle::Type, "1:5: expected type"},
      {"A<-x>", PathStyle::Type, "1:4: expected literal"},
      {"Fn(u8 u16)", PathStyle::Type, "1:7: expected `,`"},
      {"<T as Tr>", PathStyle::Type, "0:0: unexpected end of input, expected `::`"},
      {"<T Tr>::A", PathStyle::Type, "1:4: expected `>`"},
  };
  for (const ErrCase& c : cases) {
    // A leading `<` selects the reader for qualified paths, so one table can hold both kinds of
    // source.
    auto r = (c.source[0] == '<') ? parse_qpath_src(c.source, c.style)
                                  : parse_path_src(c.source, c.style);
    EXPECT_EQ(error_of(r), c.error) << c.source;
  }
}

}  // namespace
}  // namespace lw::syn
