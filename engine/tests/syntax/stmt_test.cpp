// Statements and blocks: where a statement ends (block-like expressions, macro statements),
// every statement form with its round trip, items in blocks, inner attributes, invisible
// groups, and errors.
#include <gtest/gtest.h>

#include <regex>

#include "syntax/tree.h"
#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::error_of;
using testing::parse_with;
using testing::round_trips;

// The statements of a block's content, read into a Block node.
testing::Parsed parse_stmts_src(std::string_view s) {
  return parse_with(s, [](Parser& p) -> Expected<NodeId> {
    // Opened before the statements so that they become children of the Block. Unlike what
    // parse_block builds, this Block has no brace leaves, and the expected strings below start
    // directly with a statement.
    const Marker block = p.start();
    LW_TRY_STATUS(parse_stmts(p));
    return p.finish(block, NodeKind::Block);
  });
}

// For sources that include the braces: parse_block demands them and is also what reads the inner
// attributes after the `{`.
testing::Parsed parse_block_src(std::string_view s) {
  return parse_with(s, [](Parser& p) { return parse_block(p); });
}

// Replaces a path of one bare segment by its name, so `(ExprPath (Path (PathSegment r)))` is
// written `(ExprPath r)` in the tables below. Paths with more segments or with arguments keep
// their full form.
std::string tree(NodeRef n) {
  static const std::regex one_segment(R"(\(Path \(PathSegment ([^ ()]+)\)\))");
  return std::regex_replace(debug_tree(n), one_segment, "$1");
}

// One word per statement: its kind, the kind of what it holds, and `;` when it has one:
// `StmtExpr(ExprMatch) StmtExpr(ExprUnary);`.
std::string shape(NodeRef block) {
  std::string out;
  for (NodeRef s : block.children()) {
    if (!out.empty()) out += ' ';
    out += kind_name(s.kind());
    // These two kinds are wrappers, so the kind inside says what was parsed; a let or a macro
    // statement is named by its own kind alone.
    if (s.kind() == NodeKind::StmtExpr || s.kind() == NodeKind::StmtItem) {
      out += '(';
      // The first child is the expression or item itself even when attributes were written,
      // because those are stored inside it: `#[a] fn f() {}` still gives `StmtItem(ItemFn)`.
      out += kind_name(s.child(size_t{0}).kind());
      out += ')';
    }
    const NodeRef last = s.last_child();
    // True when the statement has a token of its own after its last child node. In `f();` the call
    // ends before the `;`, so the `;` is the statement's. In `struct S;` it belongs to the
    // ItemStruct, both end together, and the shape is `StmtItem(ItemStruct)` without a `;`. An
    // empty statement node has no last token to read, hence the check of empty().
    const bool own_last_token = !s.empty() && (!last || last.rec().end < s.rec().end);
    // StmtEmpty is left out because it consists of nothing but the `;`: `;;` gives `StmtEmpty
    // StmtEmpty`.
    if (own_last_token && s.last_token()->is_punct(';') && s.kind() != NodeKind::StmtEmpty) {
      out += ';';
    }
  }
  return out;
}

// `expected` uses the notation of shape(), one word per statement, which shows where one ends and
// the next begins without spelling out the trees.
struct ShapeCase {
  const char* source;
  const char* expected;
};

// The same tokens split differently by position. At the start of a statement `match x {}` ends it,
// so `- 1` becomes a second statement with a unary minus; after `let x =` the match is an operand
// and the whole line is one StmtLet. Words such as `union`, `unsafe`, `async`, `const` and
// `static` open an item or an expression depending on what follows, so their rows put both
// readings side by side.
TEST(StmtTest, WhereStatementsEnd) {
  const ShapeCase cases[] = {
      // a block-like expression ends the statement
      {"match x {} - 1", "StmtExpr(ExprMatch) StmtExpr(ExprUnary)"},
      {"if a {} else {} *b = 1;", "StmtExpr(ExprIf) StmtExpr(ExprAssign);"},
      {"{ x } [0]", "StmtExpr(ExprBlock) StmtExpr(ExprArray)"},
      {"{ f } (1)", "StmtExpr(ExprBlock) StmtExpr(ExprParen)"},
      {"unsafe { } x", "StmtExpr(ExprUnsafe) StmtExpr(ExprPath)"},
      {"const { 1 } - 1", "StmtExpr(ExprConst) StmtExpr(ExprUnary)"},
      {"loop {} while a {} for x in y {} 'a: {} x",
       "StmtExpr(ExprLoop) StmtExpr(ExprWhile) StmtExpr(ExprFor) StmtExpr(ExprBlock) "
       "StmtExpr(ExprPath)"},
      {"if a {} ..b", "StmtExpr(ExprIf) StmtExpr(ExprRange)"},
      {"match x {} && y", "StmtExpr(ExprMatch) StmtExpr(ExprRef)"},
      {"if x {};", "StmtExpr(ExprIf);"},
      // ... but `.` and `?` continue it, and what is not block-like goes on
      {"{ x }.f(); y", "StmtExpr(ExprMethodCall); StmtExpr(ExprPath)"},
      {"match x {}?;", "StmtExpr(ExprTry);"},
      {"async {} - 1", "StmtExpr(ExprBinary)"},
      {"S { a } - 1", "StmtExpr(ExprBinary)"},
      {"x = if a { 1 } else { 2 } + 3;", "StmtExpr(ExprAssign);"},
      {"let x = match y {} - 1;", "StmtLet;"},
      // macro invocations: braced ones stand alone unless `.` or `?` follows
      {"m!{} - 1", "StmtMacro StmtExpr(ExprUnary)"},
      {"m!{};", "StmtMacro;"},
      {"m!{}.f()", "StmtExpr(ExprMethodCall)"},
      {"m!{}?;", "StmtExpr(ExprTry);"},
      {"m!(x);", "StmtMacro;"},
      {"m!(x)", "StmtMacro"},
      {"m!(x).f();", "StmtExpr(ExprMethodCall);"},
      {"m![x] + 1", "StmtExpr(ExprBinary)"},
      {"m!(x) as u8;", "StmtExpr(ExprCast);"},
      {"m!(x).. + b;", "StmtExpr(ExprBinary);"},
      {"a::b!(x); self::c![y];", "StmtMacro; StmtMacro;"},
      {"try!(x);", "StmtMacro;"},
      // the rest
      {";;", "StmtEmpty StmtEmpty"},
      {"x = 1; y", "StmtExpr(ExprAssign); StmtExpr(ExprPath)"},
      {"f();", "StmtExpr(ExprCall);"},
      {"return", "StmtExpr(ExprReturn)"},
      {"fn f() {} struct S; x", "StmtItem(ItemFn) StmtItem(ItemStruct) StmtExpr(ExprPath)"},
      {"#[a] fn f() {}", "StmtItem(ItemFn)"},
      {"use a::b; impl A {} const X: u8 = 1; static Y: u8 = 1;",
       "StmtItem(ItemUse) StmtItem(ItemImpl) StmtItem(ItemConst) StmtItem(ItemStatic)"},
      {"macro_rules! m { () => {} } m!();", "StmtItem(ItemMacro) StmtMacro;"},
      {"union U { a: u8 } let union = 1; union.f();",
       "StmtItem(ItemUnion) StmtLet; StmtExpr(ExprMethodCall);"},
      {"unsafe fn f() {} unsafe {}", "StmtItem(ItemFn) StmtExpr(ExprUnsafe)"},
      {"async fn f() {} async {};", "StmtItem(ItemFn) StmtExpr(ExprAsync);"},
      {"const fn f() {} const {}", "StmtItem(ItemFn) StmtExpr(ExprConst)"},
      {"static S: u8 = 1; static || 1;", "StmtItem(ItemStatic) StmtExpr(ExprClosure);"},
      {"let x; let y: u8; let z = 1; let Some(w) = v else { return };",
       "StmtLet; StmtLet; StmtLet; StmtLet;"},
      {"let Some(x) = (if a { b } else { c }) else { return }; let Some(y) = f(|| {}) else {};",
       "StmtLet; StmtLet;"},
      {"let Some(x) = m!(a) else { return }; let Some(y) = a & b else {};",
       "StmtLet; StmtLet;"},
  };
  for (const ShapeCase& c : cases) {
    testing::Parsed r = parse_stmts_src(c.source);
    // Stops the test at the first source that doesn't parse, as shape() below needs the Block
    // node.
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(shape(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// `expected` is the output of tree() for the whole Block, so it shows the leaves and the place of
// each attribute, which shape() leaves out.
struct TreeCase {
  const char* source;
  const char* expected;
};

// Several rows fix where an outer attribute ends up. On a let or a plain macro statement it is a
// child of the statement. In `#[cfg(x)] a + b;` it goes to the leftmost operand `a` and not to the
// sum, while in `#[a] m!(x).f();` it goes to the method call and not to the macro inside it. The
// closing `;` is a leaf of the statement, outside the expression.
TEST(StmtTest, StatementForms) {
  const TreeCase cases[] = {
      {"let x: u8 = 1;", "(Block (StmtLet let (PatIdent x) : (TypePath u8) = (ExprLit 1) ;))"},
      {"let (a, b);", "(Block (StmtLet let (PatTuple ( (PatIdent a) , (PatIdent b) )) ;))"},
      {"let (Ok(x) | Err(x)) = r;",
       "(Block (StmtLet let (PatParen ( (PatOr (PatTupleStruct Ok ( (PatIdent x) )) | "
       "(PatTupleStruct Err ( (PatIdent x) ))) )) = (ExprPath r) ;))"},
      {"let Some(x) = y else { return };",
       "(Block (StmtLet let (PatTupleStruct Some ( (PatIdent x) )) = (ExprPath y) else (Block "
       "{ (StmtExpr (ExprReturn return)) }) ;))"},
      {"#[allow(x)] let a = 1;",
       "(Block (StmtLet (Attribute # [ (Meta allow (TokenTrees ( x ))) ]) let (PatIdent a) = "
       "(ExprLit 1) ;))"},
      {"#[cfg(x)] a + b;",
       "(Block (StmtExpr (ExprBinary (ExprPath (Attribute # [ (Meta cfg (TokenTrees ( x ))) ]) "
       "a) + (ExprPath b)) ;))"},
      {"#[a] m!(x);",
       "(Block (StmtMacro (Attribute # [ (Meta a) ]) (MacroCall m ! (TokenTrees ( x ))) ;))"},
      {"#[a] m!(x).f();",
       "(Block (StmtExpr (ExprMethodCall (Attribute # [ (Meta a) ]) (ExprMacro (MacroCall m ! "
       "(TokenTrees ( x )))) . f ( )) ;))"},
      {"#[a] { x }",
       "(Block (StmtExpr (ExprBlock (Attribute # [ (Meta a) ]) (Block { (StmtExpr (ExprPath "
       "x)) }))))"},
      {"'a: loop { break 'a; }",
       "(Block (StmtExpr (ExprLoop (Label (Lifetime 'a) :) loop (Block { (StmtExpr (ExprBreak "
       "break (Lifetime 'a)) ;) }))))"},
      {"(a, b) = (b, a); _ = f();",
       "(Block (StmtExpr (ExprAssign (ExprTuple ( (ExprPath a) , (ExprPath b) )) = (ExprTuple "
       "( (ExprPath b) , (ExprPath a) ))) ;) (StmtExpr (ExprAssign (ExprInfer _) = (ExprCall "
       "(ExprPath f) ( ))) ;))"},
  };
  for (const TreeCase& c : cases) {
    testing::Parsed r = parse_stmts_src(c.source);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(tree(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// Statements of 2015 code where `async`, `await`, `dyn` and `try` are variables and `try!` a
// macro, beside the statements where they are keywords.
TEST(StmtTest, KeywordsOf2018InStatements) {
  // What follows the word decides: `async fn`, `async {` and `const async ||` keep it a keyword,
  // while `async = 2` makes it a variable. `try!` is a macro call, alone as a StmtMacro and, once
  // `.len()` follows, as the receiver of a method call. In `match try { ... }` the braces hold the
  // arms, so `try` is the matched variable and opens no block of its own.
  const TreeCase cases[] = {
      {"let async = 1; let try = async + await;",
       "(Block (StmtLet let (PatIdent async) = (ExprLit 1) ;) (StmtLet let (PatIdent try) = "
       "(ExprBinary (ExprPath async) + (ExprPath await)) ;))"},
      {"let v = try!(f()); dyn",
       "(Block (StmtLet let (PatIdent v) = (ExprMacro (MacroCall try ! (TokenTrees ( f ( ) )))) "
       ";) (StmtExpr (ExprPath dyn)))"},
      {"try!(f());", "(Block (StmtMacro (MacroCall try ! (TokenTrees ( f ( ) ))) ;))"},
      {"try!(f()).len();",
       "(Block (StmtExpr (ExprMethodCall (ExprMacro (MacroCall try ! (TokenTrees ( f ( ) )))) . "
       "len ( )) ;))"},
      {"async = 2; s.await = 3;",
       "(Block (StmtExpr (ExprAssign (ExprPath async) = (ExprLit 2)) ;) (StmtExpr (ExprAssign "
       "(ExprField (ExprPath s) . await) = (ExprLit 3)) ;))"},
      {"async fn f() {} async {}",
       "(Block (StmtItem (ItemFn (Visibility) (Signature async fn f ( )) (Block { }))) "
       "(StmtExpr (ExprAsync async (Block { }))))"},
      {"const async || {}; const try: u8 = 1;",
       "(Block (StmtExpr (ExprClosure const async || (ExprBlock (Block { }))) ;) (StmtItem "
       "(ItemConst (Visibility) const try : (TypePath u8) = (ExprLit 1) ;)))"},
      {"match try { async => {} }",
       "(Block (StmtExpr (ExprMatch match (ExprPath try) { (Arm (PatIdent async) => (ExprBlock "
       "(Block { }))) })))"},
  };
  for (const TreeCase& c : cases) {
    testing::Parsed r = parse_stmts_src(c.source);
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(tree(r.get()), c.expected) << c.source;
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

// The `#!` attribute becomes a child of the Block, directly after the `{` and ahead of the
// statements, whereas `#[a]` goes into the let it precedes. Swapping the two would attach an
// attribute to the wrong node even though the tokens still round-trip.
TEST(StmtTest, BlockWithInnerAttributes) {
  testing::Parsed r = parse_block_src("{ #![allow(x)] #[a] let y = 1; y }");
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(tree(r.get()),
            "(Block { (Attribute #! [ (Meta allow (TokenTrees ( x ))) ]) (StmtLet (Attribute # [ "
            "(Meta a) ]) let (PatIdent y) = (ExprLit 1) ;) (StmtExpr (ExprPath y)) })");
  EXPECT_TRUE(round_trips(r));
}

// What a macro substitutes for `$s:stmt` or `$i:item` arrives as an invisible group.
TEST(StmtTest, InvisibleGroupsInStatementPosition) {
  // `group` is the content of the invisible group and `after` the tokens that follow it; either
  // may be empty.
  struct Case {
    const char* group;
    const char* after;
    const char* expected;
  };
  // What follows the group affects how it is read. An empty group before `x` is a statement of its
  // own, but before `fn` it is the item's visibility, as is a group holding `pub`. Inside a group
  // `let x = 1` needs no `;`, since the one after the group ends the statement. The group `a + b`
  // stays one operand of `* 2`: with a = 1 and b = 2 that means 6, where the bare tokens would
  // mean 5.
  const Case cases[] = {
      {"let x = 1", ";",
       "(Block (StmtExpr (ExprGroup < (StmtLet let (PatIdent x) = (ExprLit 1)) >) ;))"},
      {"fn f() {}", "",
       "(Block (StmtExpr (ExprGroup < (StmtItem (ItemFn (Visibility) (Signature fn f ( )) "
       "(Block { }))) >)))"},
      {"", "x", "(Block (StmtExpr (ExprGroup < >)) (StmtExpr (ExprPath x)))"},
      {"", "fn f() {}",
       "(Block (StmtItem (ItemFn (Visibility < >) (Signature fn f ( )) (Block { }))))"},
      {"pub", "fn f() {}",
       "(Block (StmtItem (ItemFn (Visibility < pub >) (Signature fn f ( )) (Block { }))))"},
      {"a + b", "* 2;",
       "(Block (StmtExpr (ExprBinary (ExprGroup < (ExprBinary (ExprPath a) + (ExprPath b)) >) "
       "* (ExprLit 2)) ;))"},
  };
  for (const Case& c : cases) {
    // One table serves both lex calls, as their tokens end up in a single stream.
    SpanTable spans;
    Expected<TokenStream> inner = lex(c.group, spans);
    Expected<TokenStream> rest = lex(c.after, spans);
    ASSERT_TRUE(inner.ok() && rest.ok());
    TokenStream s;
    // Source text can't spell a delimiter of kind None, so the stream is put together by hand and
    // goes to parse_all directly instead of through parse_with.
    s.append_group(Delimiter::None, Span::call_site(), Span::call_site(), *inner);
    s.append(*rest);
    Expected<Tree> r = parse_all(s, [](Parser& p) -> Expected<NodeId> {
      const Marker block = p.start();
      LW_TRY_STATUS(parse_stmts(p));
      return p.finish(block, NodeKind::Block);
    });
    // error_of takes a Parsed with its span table, which this test doesn't build, so a failure
    // prints just the text of the first message.
    ASSERT_TRUE(r.ok()) << c.group << ": " << r.error().first_text();
    EXPECT_EQ(tree(r->top()), c.expected) << c.group;
    // The group's invisible delimiters have to come back as well: the printed tokens are compared
    // with the whole assembled stream, not with the visible text.
    EXPECT_TRUE(r->top().to_tokens().same_as(s)) << c.group;
  }
}

// `expected` has the form `LINE:COL: MESSAGE`, where `0:0` means that the input ran out.
struct ErrorCase {
  const char* source;
  const char* expected;
};

// The position tells which token the reader blames. Alternatives without parentheses are reported
// at the start of the pattern, column 5, even if a leading `|` is what stands there. In a let-else
// a `||` is reported at the operator, and a value ending in a brace at its last `}`: column 35 in
// the `if` row, the brace just before the final `else`. The check looks at how the value ends, so
// `a + S {}` and `|| m! {}` are refused too.
TEST(StmtTest, ErrorsAtTheOffendingToken) {
  const ErrorCase cases[] = {
      {"a b", "1:3: expected `;`"},
      {"f() g()", "1:5: expected `;`"},
      {"m!(x) y", "1:7: expected `;`"},
      {"x.. + b", "1:5: expected `;`"},
      {"let x = 1", "0:0: unexpected end of input, expected `;`"},
      {"let x = 1 y", "1:11: expected `;`"},
      {"let = 1;", "1:5: expected pattern"},
      {"let A | B = x;", "1:5: `let` bindings require top-level or-patterns in parentheses"},
      {"let | A = x;", "1:5: `let` bindings require top-level or-patterns in parentheses"},
      {"let x == 1;", "1:7: expected `;`"},
      {"let x = y else z;", "1:16: expected curly braces"},
      {"let Some(x) = a || b else { return };",
       "1:17: a `||` expression cannot be directly assigned in `let...else`"},
      {"let Some(x) = if a { b } else { c } else { return };",
       "1:35: right curly brace `}` before `else` in a `let...else` statement not allowed"},
      {"let Some(x) = a + S {} else { return };",
       "1:22: right curly brace `}` before `else` in a `let...else` statement not allowed"},
      {"let Some(x) = || m! {} else { return };",
       "1:22: right curly brace `}` before `else` in a `let...else` statement not allowed"},
      {"#[a]", "0:0: unexpected end of input, expected an expression"},
      {"{ a b }", "1:5: expected `;`"},
      {"x = ;", "1:5: expected an expression"},
      {"struct 1;", "1:8: expected identifier"},
  };
  for (const ErrorCase& c : cases) {
    testing::Parsed r = parse_stmts_src(c.source);
    // A source that parses by mistake yields `no error` here, so it fails as a mismatch without
    // ending the loop.
    EXPECT_EQ(error_of(r), c.expected) << c.source;
  }
  // This block does have its closing brace. The error is the missing `;` between `b` and `c`,
  // found at `c` in column 8, which shows that positions inside braces are those of the source.
  testing::Parsed unclosed = parse_block_src("{ a; b c }");
  EXPECT_EQ(error_of(unclosed), "1:8: expected `;`");
  // parse_block refuses at the first token when that isn't a `{`; it doesn't fall back to reading
  // `x` as an expression.
  testing::Parsed not_block = parse_block_src("x");
  EXPECT_EQ(error_of(not_block), "1:1: expected curly braces");
}

}  // namespace
}  // namespace lw::syn
