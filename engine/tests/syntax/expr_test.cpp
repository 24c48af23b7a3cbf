// Expressions: precedence and associativity, every form with its round trip, the contexts
// without struct literals, attributes, invisible groups, and errors with their positions.
#include <gtest/gtest.h>

#include <regex>

#include "syntax/tree.h"
#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::error_of;
using testing::parse_with;
using testing::round_trips;

testing::Parsed parse_expr_src(std::string_view s) {
  return parse_with(s, [](Parser& p) { return parse_expr(p); });
}

// The s-expression with one-segment paths shortened: `(ExprPath a)` for
// `(ExprPath (Path (PathSegment a)))`.
std::string tree(NodeRef n) {
  // Matches a path of one segment with nothing else in it. The character class excludes spaces and
  // parentheses, so a segment with arguments such as `Vec::<u8>` is left in full, and so are
  // `a::b` and a path with a leading `::`. The pattern is static so that it is compiled once and
  // not again for each tree.
  static const std::regex one_segment(R"(\(Path \(PathSegment ([^ ()]+)\)\))");
  return std::regex_replace(debug_tree(n), one_segment, "$1");
}

struct TreeCase {
  const char* source;
  // Written in the shortened form that tree() returns. Commas, semicolons and other punctuation
  // appear in it as leaves, so dropping one changes the text.
  const char* expected;
};

// Runs a table of sources that must parse. Each row is checked twice: for the shape of the tree,
// and for the round trip back to tokens, which does not depend on how the expected text was
// written.
void expect_trees(const TreeCase* begin, const TreeCase* end) {
  for (const TreeCase* c = begin; c != end; ++c) {
    testing::Parsed r = parse_expr_src(c->source);
    // A row that fails to parse has no tree to look at. ASSERT returns from this helper alone, so
    // the remaining rows are skipped while the calling test carries on.
    ASSERT_TRUE(r.ok()) << c->source << ": " << error_of(r);
    EXPECT_EQ(tree(r.get()), c->expected) << c->source;
    EXPECT_TRUE(round_trips(r)) << c->source;
  }
}

// From tightest to loosest the rows give: postfix, unary, `as`, `* / %`, `+ -`, shifts, `&`, `^`,
// `|`, comparisons, `&&`, `||`, ranges, assignment. Bitwise operators bind tighter than
// comparisons, the reverse of C, so `a & b == c` is `(a & b) == c`. Arithmetic groups to the left:
// `a - b - c` is `(a - b) - c`. Comparisons do not group at all, since chaining them is an error.
TEST(ExprTest, PrecedenceAndAssociativity) {
  // A prefix `..` can stand as an operand: in `-..x` the minus applies to the whole range, and in
  // `a ^ .. -= b` the range is empty because `-=` starts no expression. `&&` is read by position:
  // between operands it is the logical operator, while before an operand it is two borrows, so
  // `&&mut a` nests one ExprRef in another and `break && a` gives `break` a value. In the same way
  // the `<<` after `break` opens two nested qualified paths.
  const TreeCase cases[] = {
      {"a + b * c", "(ExprBinary (ExprPath a) + (ExprBinary (ExprPath b) * (ExprPath c)))"},
      {"a * b + c", "(ExprBinary (ExprBinary (ExprPath a) * (ExprPath b)) + (ExprPath c))"},
      {"a - b - c", "(ExprBinary (ExprBinary (ExprPath a) - (ExprPath b)) - (ExprPath c))"},
      {"a / b % c", "(ExprBinary (ExprBinary (ExprPath a) / (ExprPath b)) % (ExprPath c))"},
      {"a << b + c", "(ExprBinary (ExprPath a) << (ExprBinary (ExprPath b) + (ExprPath c)))"},
      {"a & b << c", "(ExprBinary (ExprPath a) & (ExprBinary (ExprPath b) << (ExprPath c)))"},
      {"a | b ^ c & d",
       "(ExprBinary (ExprPath a) | (ExprBinary (ExprPath b) ^ (ExprBinary (ExprPath c) & "
       "(ExprPath d))))"},
      {"a == b | c", "(ExprBinary (ExprPath a) == (ExprBinary (ExprPath b) | (ExprPath c)))"},
      {"a & b == c", "(ExprBinary (ExprBinary (ExprPath a) & (ExprPath b)) == (ExprPath c))"},
      {"a < -b", "(ExprBinary (ExprPath a) < (ExprUnary - (ExprPath b)))"},
      {"a < b && c >= d",
       "(ExprBinary (ExprBinary (ExprPath a) < (ExprPath b)) && (ExprBinary (ExprPath c) >= "
       "(ExprPath d)))"},
      {"a || b && c", "(ExprBinary (ExprPath a) || (ExprBinary (ExprPath b) && (ExprPath c)))"},
      {"a && b || c", "(ExprBinary (ExprBinary (ExprPath a) && (ExprPath b)) || (ExprPath c))"},
      {"a >> b > c", "(ExprBinary (ExprBinary (ExprPath a) >> (ExprPath b)) > (ExprPath c))"},
      // assignment: right-associative, loosest
      {"a = b = c", "(ExprAssign (ExprPath a) = (ExprAssign (ExprPath b) = (ExprPath c)))"},
      {"a += b -= c", "(ExprAssign (ExprPath a) += (ExprAssign (ExprPath b) -= (ExprPath c)))"},
      {"a <<= b >>= c",
       "(ExprAssign (ExprPath a) <<= (ExprAssign (ExprPath b) >>= (ExprPath c)))"},
      {"a = b || c", "(ExprAssign (ExprPath a) = (ExprBinary (ExprPath b) || (ExprPath c)))"},
      {"a %= b ^= c | d",
       "(ExprAssign (ExprPath a) %= (ExprAssign (ExprPath b) ^= (ExprBinary (ExprPath c) | "
       "(ExprPath d))))"},
      // ranges: between `||` and assignment, ends optional
      {"a..b", "(ExprRange (ExprPath a) .. (ExprPath b))"},
      {"a..=b", "(ExprRange (ExprPath a) ..= (ExprPath b))"},
      {"..", "(ExprRange ..)"},
      {"a..", "(ExprRange (ExprPath a) ..)"},
      {"..b", "(ExprRange .. (ExprPath b))"},
      {"..=b", "(ExprRange ..= (ExprPath b))"},
      {"a = b..c", "(ExprAssign (ExprPath a) = (ExprRange (ExprPath b) .. (ExprPath c)))"},
      {"a || b..c || d",
       "(ExprRange (ExprBinary (ExprPath a) || (ExprPath b)) .. (ExprBinary (ExprPath c) || "
       "(ExprPath d)))"},
      {"..a + b", "(ExprRange .. (ExprBinary (ExprPath a) + (ExprPath b)))"},
      {"x = ..", "(ExprAssign (ExprPath x) = (ExprRange ..))"},
      {"-..x", "(ExprUnary - (ExprRange .. (ExprPath x)))"},
      {"&..=a + b", "(ExprRef & (ExprRange ..= (ExprBinary (ExprPath a) + (ExprPath b))))"},
      {"a ^ .. -= b", "(ExprAssign (ExprBinary (ExprPath a) ^ (ExprRange ..)) -= (ExprPath b))"},
      // what starts no operand ends a jump's value: `break <= a` compares `break`
      {"break <= a", "(ExprBinary (ExprBreak break) <= (ExprPath a))"},
      {"break as u8", "(ExprCast (ExprBreak break) as (TypePath u8))"},
      {"return -= 1", "(ExprAssign (ExprReturn return) -= (ExprLit 1))"},
      {"break != a", "(ExprBinary (ExprBreak break) != (ExprPath a))"},
      {"break && a", "(ExprBreak break (ExprRef & (ExprRef & (ExprPath a))))"},
      {"break <<T>::A as B>::f", "(ExprBreak break (ExprPath (QSelf < (TypePath (QSelf < "
                                 "(TypePath T) >) (Path :: (PathSegment A))) as B >) (Path :: "
                                 "(PathSegment f))))"},
      // casts: tighter than `*`, looser than unary
      {"a as u8 as u16 + 1",
       "(ExprBinary (ExprCast (ExprCast (ExprPath a) as (TypePath u8)) as (TypePath u16)) + "
       "(ExprLit 1))"},
      {"a * b as T", "(ExprBinary (ExprPath a) * (ExprCast (ExprPath b) as (TypePath T)))"},
      {"-a as T", "(ExprCast (ExprUnary - (ExprPath a)) as (TypePath T))"},
      {"&x as *const T",
       "(ExprCast (ExprRef & (ExprPath x)) as (TypePtr * const (TypePath T)))"},
      // unary over postfix
      {"-a * b", "(ExprBinary (ExprUnary - (ExprPath a)) * (ExprPath b))"},
      {"-a.b()?", "(ExprUnary - (ExprTry (ExprMethodCall (ExprPath a) . b ( )) ?))"},
      {"!*x[0]", "(ExprUnary ! (ExprUnary * (ExprIndex (ExprPath x) [ (ExprLit 0) ])))"},
      {"- - x", "(ExprUnary - (ExprUnary - (ExprPath x)))"},
      {"&mut a.b", "(ExprRef & mut (ExprField (ExprPath a) . b))"},
      {"&&mut a", "(ExprRef & (ExprRef & mut (ExprPath a)))"},
      {"& &a", "(ExprRef & (ExprRef & (ExprPath a)))"},
      {"a & &b", "(ExprBinary (ExprPath a) & (ExprRef & (ExprPath b)))"},
      {"a && &b", "(ExprBinary (ExprPath a) && (ExprRef & (ExprPath b)))"},
      {"-1", "(ExprUnary - (ExprLit 1))"},
      {"box x.y", "(ExprBox box (ExprField (ExprPath x) . y))"},
      // closures and jumps take everything after them
      {"|x| x + 1", "(ExprClosure | (ClosureParam (PatIdent x)) | (ExprBinary (ExprPath x) + "
                    "(ExprLit 1)))"},
      {"x = || a = b",
       "(ExprAssign (ExprPath x) = (ExprClosure || (ExprAssign (ExprPath a) = (ExprPath b))))"},
      {"return a + b", "(ExprReturn return (ExprBinary (ExprPath a) + (ExprPath b)))"},
      {"a || return", "(ExprBinary (ExprPath a) || (ExprReturn return))"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// A postfix operator wraps what stands to its left, so the last one written is the outermost node:
// `x.await?` is an ExprTry around an ExprAwait. Parentheses decide between a method and a field:
// `x.f()` is one method call, while `(x.f)()` calls the value of the field. `{ x }[0]` is an index
// here because the text is read as an expression; as a statement, the block would end at its
// brace.
TEST(ExprTest, PostfixForms) {
  // The lexer reads `0.1` as one float, so `x.0.1` has a single member leaf, and `x.0.1.2` is
  // `0.1` followed by `2`. Macro arguments are kept as raw TokenTrees: in `m!(a).b` the `.b` is
  // parsed but the `a` gets no ExprPath. A raw identifier after a dot is a plain field, so
  // `r#match` does not start a match the way `.match {` does.
  const TreeCase cases[] = {
      {"f(a, b,)", "(ExprCall (ExprPath f) ( (ExprPath a) , (ExprPath b) , ))"},
      {"f(a)(b)", "(ExprCall (ExprCall (ExprPath f) ( (ExprPath a) )) ( (ExprPath b) ))"},
      {"a[b][c]", "(ExprIndex (ExprIndex (ExprPath a) [ (ExprPath b) ]) [ (ExprPath c) ])"},
      {"x.f::<T, u8>(1)",
       "(ExprMethodCall (ExprPath x) . f (AngleArgs ::< (TypePath T) , (TypePath u8) >) ( "
       "(ExprLit 1) ))"},
      {"x.0", "(ExprField (ExprPath x) . 0)"},
      {"x.0.1", "(ExprField (ExprPath x) . 0.1)"},
      {"x.0.1.2", "(ExprField (ExprField (ExprPath x) . 0.1) . 2)"},
      {"x.0x1", "(ExprField (ExprPath x) . 0x1)"},
      {"x.a.b", "(ExprField (ExprField (ExprPath x) . a) . b)"},
      {"x.await?", "(ExprTry (ExprAwait (ExprPath x) . await) ?)"},
      {"x??", "(ExprTry (ExprTry (ExprPath x) ?) ?)"},
      {"x.use", "(ExprUse (ExprPath x) . use)"},
      {"x.f().match { _ => 1 }",
       "(ExprMatch (ExprMethodCall (ExprPath x) . f ( )) . match { (Arm (PatWild _) => (ExprLit "
       "1)) })"},
      {"(x.f)()", "(ExprCall (ExprParen ( (ExprField (ExprPath x) . f) )) ( ))"},
      {"r#type.r#match", "(ExprField (ExprPath r#type) . r#match)"},
      {"m!(a).b", "(ExprField (ExprMacro (MacroCall m ! (TokenTrees ( a )))) . b)"},
      {"{ x }.f()",
       "(ExprMethodCall (ExprBlock (Block { (StmtExpr (ExprPath x)) })) . f ( ))"},
      {"{ x }[0]", "(ExprIndex (ExprBlock (Block { (StmtExpr (ExprPath x)) })) [ (ExprLit 0) ])"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// `t.1.23` means index 1, then index 23, yet one ExprField is built. Code that walks fields has to
// split the leaf's text at the dot to get both indices. Keeping the leaf whole is what lets the
// tree give back the very tokens it was parsed from.
TEST(ExprTest, TupleIndexFloatIsOneLeafForTwoIndices) {
  testing::Parsed r = parse_expr_src("t.1.23");
  ASSERT_TRUE(r.ok()) << error_of(r);
  const NodeRef field = r.get();
  ASSERT_EQ(field.kind(), NodeKind::ExprField);
  // The member ends the field expression, so the last token reaches it without going through the
  // children.
  const Token& member = *field.last_token();
  EXPECT_TRUE(member.is_literal());
  EXPECT_EQ(member.lit, LitKind::Float);
  EXPECT_EQ(member.text.view(), "1.23");
  EXPECT_TRUE(round_trips(r));
}

// The comma makes the tuple: `(a)` is a parenthesised expression, `(a,)` a tuple of one and `()`
// the empty tuple. An `else if` is an ExprIf nested after `else`, a plain `else` an ExprBlock. A
// statement keeps its own semicolon, so `{ a; b }` holds one StmtExpr with `;` and a last one
// without, which is how the value of the block can be recognised.
TEST(ExprTest, AtomsAndBlockForms) {
  // In a pattern a bare name is a PatIdent, so `A | B` gives two of them even if they name
  // constants, which syntax alone cannot tell. A block body may be followed by the next arm
  // without a comma, as in `_ => {} _ => 1`; where a comma is written, it belongs to the arm
  // before it. The open range in `for x in 0.. {}` stops before `{`, leaving the brace to the loop
  // body.
  const TreeCase cases[] = {
      {"1", "(ExprLit 1)"},
      {"\"s\"", "(ExprLit \"s\")"},
      {"true", "(ExprLit true)"},
      {"_", "(ExprInfer _)"},
      {"self", "(ExprPath self)"},
      {"Self::X", "(ExprPath (Path (PathSegment Self) :: (PathSegment X)))"},
      {"::a::b", "(ExprPath (Path :: (PathSegment a) :: (PathSegment b)))"},
      {"Vec::<u8>::new",
       "(ExprPath (Path (PathSegment Vec (AngleArgs ::< (TypePath u8) >)) :: (PathSegment "
       "new)))"},
      {"<T as Tr>::f", "(ExprPath (QSelf < (TypePath T) as Tr >) (Path :: (PathSegment f)))"},
      {"<[u8]>::len",
       "(ExprPath (QSelf < (TypeSlice [ (TypePath u8) ]) >) (Path :: (PathSegment len)))"},
      {"()", "(ExprTuple ( ))"},
      {"(a)", "(ExprParen ( (ExprPath a) ))"},
      {"(a,)", "(ExprTuple ( (ExprPath a) , ))"},
      {"(a, b)", "(ExprTuple ( (ExprPath a) , (ExprPath b) ))"},
      {"[]", "(ExprArray [ ])"},
      {"[a, b,]", "(ExprArray [ (ExprPath a) , (ExprPath b) , ])"},
      {"[0u8; N * 2]",
       "(ExprRepeat [ (ExprLit 0u8) ; (ExprBinary (ExprPath N) * (ExprLit 2)) ])"},
      {"S { a, b: 1, 0: x, ..base }",
       "(ExprStruct S { (FieldValue a) , (FieldValue b : (ExprLit 1)) , (FieldValue 0 : "
       "(ExprPath x)) , .. (ExprPath base) })"},
      {"S { a, .. }", "(ExprStruct S { (FieldValue a) , .. })"},
      {"S {}", "(ExprStruct S { })"},
      {"<T as Tr>::Assoc { x }",
       "(ExprStruct (QSelf < (TypePath T) as Tr >) (Path :: (PathSegment Assoc)) { "
       "(FieldValue x) })"},
      {"m!(a, b)", "(ExprMacro (MacroCall m ! (TokenTrees ( a , b ))))"},
      {"a::m![x]", "(ExprMacro (MacroCall (Path (PathSegment a) :: (PathSegment m)) ! "
                   "(TokenTrees [ x ])))"},
      {"builtin # offset_of(T, a)",
       "(ExprBuiltin builtin # offset_of (TokenTrees ( T , a )))"},
      {"{ a; b }",
       "(ExprBlock (Block { (StmtExpr (ExprPath a) ;) (StmtExpr (ExprPath b)) }))"},
      {"'a: { 1 }", "(ExprBlock (Label (Lifetime 'a) :) (Block { (StmtExpr (ExprLit 1)) }))"},
      {"unsafe { x }", "(ExprUnsafe unsafe (Block { (StmtExpr (ExprPath x)) }))"},
      {"const { 1 }", "(ExprConst const (Block { (StmtExpr (ExprLit 1)) }))"},
      {"try { x? }", "(ExprTryBlock try (Block { (StmtExpr (ExprTry (ExprPath x) ?)) }))"},
      {"async {}", "(ExprAsync async (Block { }))"},
      {"async move {}", "(ExprAsync async move (Block { }))"},
      {"gen {}", "(ExprGen gen (Block { }))"},
      {"gen move {}", "(ExprGen gen move (Block { }))"},
      {"async gen move {}", "(ExprGen async gen move (Block { }))"},
      {"if a {} else if b {} else {}",
       "(ExprIf if (ExprPath a) (Block { }) else (ExprIf if (ExprPath b) (Block { }) else "
       "(ExprBlock (Block { }))))"},
      {"match x { A | B if y => 1, _ => {} }",
       "(ExprMatch match (ExprPath x) { (Arm (PatOr (PatIdent A) | (PatIdent B)) if (ExprPath "
       "y) => (ExprLit 1) ,) (Arm (PatWild _) => (ExprBlock (Block { }))) })"},
      {"match x { #![a] #[b] _ => {} _ => 1 }",
       "(ExprMatch match (ExprPath x) { (Attribute #! [ (Meta a) ]) (Arm (Attribute # [ "
       "(Meta b) ]) (PatWild _) => (ExprBlock (Block { }))) (Arm (PatWild _) => (ExprLit 1)) "
       "})"},
      {"match x { Some(y) if let Ok(z) = y => z, _ => 0, }",
       "(ExprMatch match (ExprPath x) { (Arm (PatTupleStruct Some ( (PatIdent y) )) if "
       "(ExprLet let (PatTupleStruct Ok ( (PatIdent z) )) = (ExprPath y)) => (ExprPath z) ,) "
       "(Arm (PatWild _) => (ExprLit 0) ,) })"},
      {"loop {}", "(ExprLoop loop (Block { }))"},
      {"'a: while x {}", "(ExprWhile (Label (Lifetime 'a) :) while (ExprPath x) (Block { }))"},
      {"for (i, x) in v.iter() {}",
       "(ExprFor for (PatTuple ( (PatIdent i) , (PatIdent x) )) in (ExprMethodCall (ExprPath "
       "v) . iter ( )) (Block { }))"},
      {"'o: for x in 0.. {}",
       "(ExprFor (Label (Lifetime 'o) :) for (PatIdent x) in (ExprRange (ExprLit 0) ..) "
       "(Block { }))"},
      {"break", "(ExprBreak break)"},
      {"break 'a", "(ExprBreak break (Lifetime 'a))"},
      {"break 'a x", "(ExprBreak break (Lifetime 'a) (ExprPath x))"},
      {"break ('a: loop {})",
       "(ExprBreak break (ExprParen ( (ExprLoop (Label (Lifetime 'a) :) loop (Block { })) )))"},
      {"continue 'a", "(ExprContinue continue (Lifetime 'a))"},
      {"return", "(ExprReturn return)"},
      {"yield x", "(ExprYield yield (ExprPath x))"},
      {"become f(x)", "(ExprBecome become (ExprCall (ExprPath f) ( (ExprPath x) )))"},
  };
  // `break ('a: loop {})` has its counterpart in the error table, where the same text without
  // parentheses is rejected, because a lifetime right after `break` reads as the label to break
  // to.
  expect_trees(std::begin(cases), std::end(cases));
}

// Spacing shows in the tree: `||` is printed as one mark and `| |` as two, and both mean an empty
// parameter list. The body is a full expression, so `|| || x` is a closure that returns a closure.
// A declared return type calls for a block as body: `|| -> u8 { 1 }` parses, while the error table
// rejects `|| -> u8 1`.
TEST(ExprTest, Closures) {
  // Attributes can sit on a parameter or on the body and stay with the node they precede. The
  // modifiers `static`, `const`, `async` and `move`, and a `for<'a>` binder, come ahead of the
  // first `|`. A comma after the last parameter is kept, so `|a, b,|` shows `,|`.
  const TreeCase cases[] = {
      {"|| 1", "(ExprClosure || (ExprLit 1))"},
      {"| | 1", "(ExprClosure | | (ExprLit 1))"},
      {"|a, b,| a", "(ExprClosure | (ClosureParam (PatIdent a)) , (ClosureParam (PatIdent b)) "
                    ",| (ExprPath a))"},
      {"|&x, (a, b): (u8, u8), mut m| x",
       "(ExprClosure | (ClosureParam (PatRef & (PatIdent x))) , (ClosureParam (PatTuple ( "
       "(PatIdent a) , (PatIdent b) )) : (TypeTuple ( (TypePath u8) , (TypePath u8) ))) , "
       "(ClosureParam (PatIdent mut m)) | (ExprPath x))"},
      {"|#[a] x| x",
       "(ExprClosure | (ClosureParam (Attribute # [ (Meta a) ]) (PatIdent x)) | (ExprPath x))"},
      {"move |x| x", "(ExprClosure move | (ClosureParam (PatIdent x)) | (ExprPath x))"},
      {"async move || x", "(ExprClosure async move || (ExprPath x))"},
      {"static move || x", "(ExprClosure static move || (ExprPath x))"},
      {"const || x", "(ExprClosure const || (ExprPath x))"},
      {"|| -> u8 { 1 }",
       "(ExprClosure || (ReturnType -> (TypePath u8)) (ExprBlock (Block { (StmtExpr (ExprLit "
       "1)) })))"},
      {"for<'a> |x: &'a u8| -> &'a u8 { x }",
       "(ExprClosure (BoundLifetimes for < (LifetimeParam (Lifetime 'a)) >) | (ClosureParam "
       "(PatIdent x) : (TypeRef & (Lifetime 'a) (TypePath u8))) | (ReturnType -> (TypeRef & "
       "(Lifetime 'a) (TypePath u8))) (ExprBlock (Block { (StmtExpr (ExprPath x)) })))"},
      {"|| || x", "(ExprClosure || (ExprClosure || (ExprPath x)))"},
      {"|x| #[a] x", "(ExprClosure | (ClosureParam (PatIdent x)) | (ExprPath (Attribute # [ "
                     "(Meta a) ]) x))"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// `raw` belongs to the borrow when `const` or `mut` follows it; otherwise it is an ordinary name,
// so `&raw.f` borrows a field of a variable. In `&&raw const x` the first `&` is a plain borrow
// and the second takes `raw const`.
TEST(ExprTest, BorrowsAndRawPointers) {
  const TreeCase cases[] = {
      {"&raw const x", "(ExprRef & raw const (ExprPath x))"},
      {"&raw mut x", "(ExprRef & raw mut (ExprPath x))"},
      {"&raw", "(ExprRef & (ExprPath raw))"},  // a variable named `raw`
      {"&raw.f", "(ExprRef & (ExprField (ExprPath raw) . f))"},
      {"&pin mut x", "(ExprRef & pin mut (ExprPath x))"},
      {"&&raw const x", "(ExprRef & (ExprRef & raw const (ExprPath x)))"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// Outer attributes before an operand belong to the prefix-level expression they precede.
TEST(ExprTest, AttributesOnExpressions) {
  // The attribute takes in prefix and postfix operators but stops at a binary one. `#[a] x.f()`
  // puts it on the method call and `#[a] -x` on the negation, while in `#[a] x + y` it lands on
  // `x` alone. A range that starts with `..` takes no attribute; the error table covers that.
  const TreeCase cases[] = {
      {"#[a] x", "(ExprPath (Attribute # [ (Meta a) ]) x)"},
      {"#[a] x + y", "(ExprBinary (ExprPath (Attribute # [ (Meta a) ]) x) + (ExprPath y))"},
      {"#[a] x.f()", "(ExprMethodCall (Attribute # [ (Meta a) ]) (ExprPath x) . f ( ))"},
      {"#[a] -x", "(ExprUnary (Attribute # [ (Meta a) ]) - (ExprPath x))"},
      {"x + #[a] y", "(ExprBinary (ExprPath x) + (ExprPath (Attribute # [ (Meta a) ]) y))"},
      {"f(#[a] x, #[b] y)",
       "(ExprCall (ExprPath f) ( (ExprPath (Attribute # [ (Meta a) ]) x) , (ExprPath "
       "(Attribute # [ (Meta b) ]) y) ))"},
      {"[#[a] 1]", "(ExprArray [ (ExprLit (Attribute # [ (Meta a) ]) 1) ])"},
      {"S { #[a] x: 1, #[b] y }",
       "(ExprStruct S { (FieldValue (Attribute # [ (Meta a) ]) x : (ExprLit 1)) , (FieldValue "
       "(Attribute # [ (Meta b) ]) y) })"},
      {"#[a] || x", "(ExprClosure (Attribute # [ (Meta a) ]) || (ExprPath x))"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// Conditions, scrutinees and iterators read `path {` as a path and a block; a struct literal
// there needs parentheses. Conditions take `let` and let chains.
TEST(ExprTest, ConditionsTakeNoStructLiteral) {
  // The restriction is lifted inside parentheses, call arguments included: in `if f(S {}) {}` the
  // closing `)` shows where the argument ends. The value of a `let` stops at `&&`, so `let Some(x)
  // = a && b == c` is the `let` joined by `&&` to `b == c`, and longer chains group to the left.
  // `if gen {}` has a single block, which has to be the body, so `gen` is a name.
  const TreeCase cases[] = {
      {"if x {}", "(ExprIf if (ExprPath x) (Block { }))"},
      {"if (S {}) {}", "(ExprIf if (ExprParen ( (ExprStruct S { }) )) (Block { }))"},
      {"if x == (S { a }) {}",
       "(ExprIf if (ExprBinary (ExprPath x) == (ExprParen ( (ExprStruct S { (FieldValue a) }) "
       "))) (Block { }))"},
      {"if f(S {}) {}", "(ExprIf if (ExprCall (ExprPath f) ( (ExprStruct S { }) )) (Block { }))"},
      {"while x.y {}", "(ExprWhile while (ExprField (ExprPath x) . y) (Block { }))"},
      {"match s { _ => 1 }",
       "(ExprMatch match (ExprPath s) { (Arm (PatWild _) => (ExprLit 1)) })"},
      {"for x in v {}", "(ExprFor for (PatIdent x) in (ExprPath v) (Block { }))"},
      {"if let Some(x) = a && b == c {}",
       "(ExprIf if (ExprBinary (ExprLet let (PatTupleStruct Some ( (PatIdent x) )) = (ExprPath "
       "a)) && (ExprBinary (ExprPath b) == (ExprPath c))) (Block { }))"},
      {"if let A | B = x {}",
       "(ExprIf if (ExprLet let (PatOr (PatIdent A) | (PatIdent B)) = (ExprPath x)) (Block { "
       "}))"},
      {"while let Some(x) = it.next() {}",
       "(ExprWhile while (ExprLet let (PatTupleStruct Some ( (PatIdent x) )) = (ExprMethodCall "
       "(ExprPath it) . next ( ))) (Block { }))"},
      {"if a && let x = y && let z = w {}",
       "(ExprIf if (ExprBinary (ExprBinary (ExprPath a) && (ExprLet let (PatIdent x) = "
       "(ExprPath y))) && (ExprLet let (PatIdent z) = (ExprPath w))) (Block { }))"},
      {"if || S {}",  // a closure in a condition keeps the restriction for its body
       "(ExprIf if (ExprClosure || (ExprPath S)) (Block { }))"},
      {"if gen {}", "(ExprIf if (ExprPath gen) (Block { }))"},
      {"for i in 0.. {}", "(ExprFor for (PatIdent i) in (ExprRange (ExprLit 0) ..) (Block { }))"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// `async`, `await`, `dyn` and `try` are keywords from the 2018 edition on and identifiers in
// 2015; the tokens carry no edition, so each is a keyword where its construct can stand and an
// identifier elsewhere. Each keyword reading is followed by identifier readings of the word.
TEST(ExprTest, KeywordsOf2018AreIdentifiersElsewhere) {
  // A condition needs a block for its body, so these words are settled by what follows their first
  // block: in `if try {} {}` the first block belongs to `try`, but in `if try { 1 } else { 2 }`
  // the one before `else` has to be the body, and `try` is a name. For `await` the whole operator
  // has to be read: `x.await <= 1` and `x.await == 1` compare an awaited value, while `x.await <<=
  // 1` and `x.await = 1` assign to a field.
  const TreeCase cases[] = {
      // `async`: a block or a closure, else a name
      {"async {}", "(ExprAsync async (Block { }))"},
      {"async move { x }", "(ExprAsync async move (Block { (StmtExpr (ExprPath x)) }))"},
      {"async || x", "(ExprClosure async || (ExprPath x))"},
      {"async move |a| a", "(ExprClosure async move | (ClosureParam (PatIdent a)) | (ExprPath a))"},
      {"async", "(ExprPath async)"},
      {"async + 1", "(ExprBinary (ExprPath async) + (ExprLit 1))"},
      {"async(1)", "(ExprCall (ExprPath async) ( (ExprLit 1) ))"},
      {"async::f()", "(ExprCall (ExprPath (Path (PathSegment async) :: (PathSegment f))) ( ))"},
      {"async.await", "(ExprAwait (ExprPath async) . await)"},
      {"async!(x)", "(ExprMacro (MacroCall async ! (TokenTrees ( x ))))"},
      {"|async| async", "(ExprClosure | (ClosureParam (PatIdent async)) | (ExprPath async))"},
      // `try`: a block, else a name or the macro
      {"try { x? }", "(ExprTryBlock try (Block { (StmtExpr (ExprTry (ExprPath x) ?)) }))"},
      {"try!(f())", "(ExprMacro (MacroCall try ! (TokenTrees ( f ( ) ))))"},
      {"try!(x)?", "(ExprTry (ExprMacro (MacroCall try ! (TokenTrees ( x )))) ?)"},
      {"try::m!(x)",
       "(ExprMacro (MacroCall (Path (PathSegment try) :: (PathSegment m)) ! (TokenTrees ( x ))))"},
      {"try * 2", "(ExprBinary (ExprPath try) * (ExprLit 2))"},
      {"try.0", "(ExprField (ExprPath try) . 0)"},
      {"r#try", "(ExprPath r#try)"},
      // `await`: after `.` unless a call, a turbofish or an assignment makes it a method or a
      // field; a name anywhere else
      {"x.await", "(ExprAwait (ExprPath x) . await)"},
      {"x.await.f", "(ExprField (ExprAwait (ExprPath x) . await) . f)"},
      {"x.await <= 1", "(ExprBinary (ExprAwait (ExprPath x) . await) <= (ExprLit 1))"},
      {"x.await == 1", "(ExprBinary (ExprAwait (ExprPath x) . await) == (ExprLit 1))"},
      {"x.await()", "(ExprMethodCall (ExprPath x) . await ( ))"},
      {"x.await::<T>()",
       "(ExprMethodCall (ExprPath x) . await (AngleArgs ::< (TypePath T) >) ( ))"},
      {"x.await = 1", "(ExprAssign (ExprField (ExprPath x) . await) = (ExprLit 1))"},
      {"x.await += 1", "(ExprAssign (ExprField (ExprPath x) . await) += (ExprLit 1))"},
      {"x.await <<= 1", "(ExprAssign (ExprField (ExprPath x) . await) <<= (ExprLit 1))"},
      {"match x { _ if y.await => 1 }",
       "(ExprMatch match (ExprPath x) { (Arm (PatWild _) if (ExprAwait (ExprPath y) . await) => "
       "(ExprLit 1)) })"},
      {"x.r#await", "(ExprField (ExprPath x) . r#await)"},
      {"await", "(ExprPath await)"},
      {"&await", "(ExprRef & (ExprPath await))"},
      {"await!(f())", "(ExprMacro (MacroCall await ! (TokenTrees ( f ( ) ))))"},
      // `dyn` is never a keyword in an expression
      {"dyn", "(ExprPath dyn)"},
      {"dyn::f()", "(ExprCall (ExprPath (Path (PathSegment dyn) :: (PathSegment f))) ( ))"},
      {"<dyn Tr>::f()",
       "(ExprCall (ExprPath (QSelf < (TypeTraitObject dyn (TraitBound Tr)) >) (Path :: "
       "(PathSegment f))) ( ))"},
      // fields, struct literals and operands
      {"x.async + x.try + x.dyn",
       "(ExprBinary (ExprBinary (ExprField (ExprPath x) . async) + (ExprField (ExprPath x) . "
       "try)) + (ExprField (ExprPath x) . dyn))"},
      {"S { async, try: 1 }",
       "(ExprStruct S { (FieldValue async) , (FieldValue try : (ExprLit 1)) })"},
      {"return dyn", "(ExprReturn return (ExprPath dyn))"},
      {"0..await", "(ExprRange (ExprLit 0) .. (ExprPath await))"},
      // in a condition, `async {` and `try {` are blocks only when the condition's own block
      // follows
      {"match async {} { _ => 1 }",
       "(ExprMatch match (ExprAsync async (Block { })) { (Arm (PatWild _) => (ExprLit 1)) })"},
      {"match async { _ => 1 }",
       "(ExprMatch match (ExprPath async) { (Arm (PatWild _) => (ExprLit 1)) })"},
      {"if async move {} {}",
       "(ExprIf if (ExprAsync async move (Block { })) (Block { }))"},
      {"if try { 1 } else { 2 }",
       "(ExprIf if (ExprPath try) (Block { (StmtExpr (ExprLit 1)) }) else (ExprBlock (Block { "
       "(StmtExpr (ExprLit 2)) })))"},
      {"while !try {}", "(ExprWhile while (ExprUnary ! (ExprPath try)) (Block { }))"},
      {"if try {} {}", "(ExprIf if (ExprTryBlock try (Block { })) (Block { }))"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

TEST(ExprTest, InvisibleGroupIsOneOperand) {
  // `$e * 2` where `$e` was `a + b`: the group keeps `a + b` together.
  SpanTable spans;
  // Both halves are lexed into the same span table, as their tokens end up in one stream.
  Expected<TokenStream> inner = lex("a + b", spans);
  Expected<TokenStream> rest = lex("* 2", spans);
  ASSERT_TRUE(inner.ok() && rest.ok());
  TokenStream s;
  // Plain concatenation would read as `a + (b * 2)`. The None delimiter makes the parser take the
  // group as one finished operand of `*`, so the sum comes first.
  s.append_group(Delimiter::None, Span::call_site(), Span::call_site(), *inner);
  s.append(*rest);
  Expected<Tree> r = parse_all(s, parse_expr);
  ASSERT_TRUE(r.ok()) << r.error().first_text();
  // The debug tree prints the invisible delimiters as `<` and `>`.
  EXPECT_EQ(tree(r->top()),
            "(ExprBinary (ExprGroup < (ExprBinary (ExprPath a) + (ExprPath b)) >) * (ExprLit 2))");
  // The group must survive printing. Were its delimiters dropped, parsing the result again would
  // give the other grouping.
  EXPECT_TRUE(r->top().to_tokens().same_as(s));
}

struct ErrorCase {
  const char* source;
  const char* expected;  // "LINE:COLUMN: message"
};

// A position of 0:0 means the text ran out with no closing delimiter to point at, as in `1 +`.
// Inside a group, running out is reported at the closer: in `(1 +)` the `)` is in column 5. Where
// a token does not fit, the position is that token's, so `a < b < c` gives column 7, the second
// `<`.
TEST(ExprTest, ErrorsAtTheOffendingToken) {
  // `let` is accepted as the whole of a condition or as an operand of `&&` in one. Parentheses,
  // `||`, `!`, a comparison or an assignment around it bring the error, and the position is that
  // of `let` even when the operator that spoils it comes later: `if let x = y || z {}` reports
  // column 4, not the `||`.
  const ErrorCase cases[] = {
      {"", "0:0: unexpected end of input, expected an expression"},
      {"1 +", "0:0: unexpected end of input, expected an expression"},
      {"(1 +)", "1:5: unexpected end of input, expected an expression"},
      {"fn", "1:1: expected an expression"},
      {"a < b < c", "1:7: comparison operators cannot be chained"},
      {"a == b != c", "1:8: comparison operators cannot be chained"},
      {"a < b == c", "1:7: comparison operators cannot be chained"},
      {"a..b..c", "1:5: unexpected token"},
      {"a..=", "0:0: unexpected end of input, inclusive range with no end"},
      {"x<-1", "1:2: unexpected token: `<-`"},
      {"#[a] ..x", "1:1: attributes are not allowed on range expressions starting with `..`"},
      {"(..=)", "1:5: unexpected end of input, inclusive range with no end"},
      {"a...b", "1:2: unexpected token"},
      {"f(a b)", "1:5: expected `,`"},
      {"[1, 2; 3]", "1:6: expected `,`"},
      {"x.fn", "1:3: expected identifier, found keyword `fn`"},
      {"x.0u8", "1:3: suffixes on a tuple index are invalid"},
      {"x.0.1f32", "1:3: suffixes on a tuple index are invalid"},
      {"x.0xau8", "1:3: suffixes on a tuple index are invalid"},
      {"x.", "0:0: unexpected end of input, expected identifier or integer literal"},
      {"x.f::<T>", "0:0: unexpected end of input, expected parentheses"},
      {"let x = 1", "1:1: expected an expression, found `let` statement"},
      {"(let x = 1)", "1:2: expected an expression, found `let` statement"},
      {"if (let x = y) {}", "1:5: expected an expression, found `let` statement"},
      {"if let x = y || z {}", "1:4: expected an expression, found `let` statement"},
      {"if a || let x = y {}", "1:9: expected an expression, found `let` statement"},
      {"if !let x = y {}", "1:5: expected an expression, found `let` statement"},
      {"while let x = y.. {}", "1:7: expected an expression, found `let` statement"},
      {"if a && let x = y = z {}", "1:9: expected an expression, found `let` statement"},
      {"if let x = let y = z {}", "1:12: expected an expression, found `let` statement"},
      {"if a == let x = y {}", "1:9: expected an expression, found `let` statement"},
      {"'a: x", "1:5: expected one of: `loop`, `while`, `for`, curly braces"},
      {"if x {} else y", "1:14: expected `if` or curly braces"},
      {"break 'a: loop {}",
       "1:9: parentheses are required around this expression to avoid confusion with a labeled "
       "break expression"},
      {"if x y", "1:6: expected curly braces"},
      {"match x { a => b c => d }", "1:18: expected `,`"},
      {"match x { a b }", "1:13: expected `=>`"},
      {"S { a: }", "1:8: unexpected end of input, expected an expression"},
      {"S { 0 }", "1:7: unexpected end of input, expected `:`"},
      {"|a b| a", "1:4: expected `,` or `|`"},
      {"|| -> u8 1", "1:10: expected curly braces"},
      {"for x v {}", "1:7: expected `in`"},
      {"unsafe x", "1:1: expected an expression"},
      {"continue a", "1:10: expected a label, found an identifier"},
      {"continue as u8", "1:10: expected a label, found an identifier"},
      {"move x", "1:6: expected `|`"},
  };
  for (const ErrorCase& c : cases) {
    testing::Parsed r = parse_expr_src(c.source);
    // Wording and column are compared exactly, so a reworded message or a different choice of
    // reported token needs a change in the table. Spacing matters as well: `x<-1` fails because
    // the two characters side by side are taken as `<-`, whereas `a < -b` parses as a comparison
    // in the precedence table.
    EXPECT_EQ(error_of(r), c.expected) << c.source;
  }
}

}  // namespace
}  // namespace lw::syn
