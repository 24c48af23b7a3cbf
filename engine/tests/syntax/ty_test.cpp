// Types and bounds: every form, the `+` rules, round trips, errors and the depth limit.
#include <gtest/gtest.h>

#include <string>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::dump;
using testing::error_of;
using testing::parse_type_src;
using testing::parse_with;
using testing::round_trips;

// Parses short type snippets and compares the tree's dump, or the error text, with a literal
// string. Most tests fill a table of rows and pass it to check_all, which also asks for the round
// trip. The tests for array lengths, single-bound positions, invisible groups, errors and depth
// call the parser themselves, because they look at one child, expect a failure or build input a
// row can't hold. `expected` is a dump in the tables for check_all, and "line:column: message" in
// ErrorsWithPositions.
struct Case {
  const char* source;
  const char* expected;
};

// Takes a pointer range so that tables of different lengths share one loop. It must return void,
// because ASSERT_TRUE leaves the function with a plain `return`. That return leaves only
// check_all: a row that doesn't parse ends its table, while a wrong dump or round trip is recorded
// and the next row still runs.
void check_all(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    auto r = parse_type_src(c->source);
    // The next line reads the tree out of `r`, so a failed parse has to stop here.
    ASSERT_TRUE(r.ok()) << c->source << ": " << error_of(r);
    EXPECT_EQ(dump(r.get()), c->expected) << c->source;
    EXPECT_TRUE(round_trips(r)) << c->source;
  }
}

TEST(TypeTest, SimpleForms) {
  // Near twins sit together on purpose. The trailing comma alone makes `(u8,)` a TypeTuple, where
  // `(u8)` is a TypeParen. `&&T` gives two nested TypeRef nodes, one for each `&`. In `<T as
  // Tr>::A` the part in angle brackets becomes a QSelf, and the Path after it keeps its leading
  // `::`. A macro's arguments stay raw TokenTrees, so the `u8` in `m!(u8)` is no TypePath.
  const Case cases[] = {
      {"u8", "(TypePath (Path (PathSegment u8)))"},
      {"!", "(TypeNever !)"},
      {"_", "(TypeInfer _)"},
      {"()", "(TypeTuple ( ))"},
      {"(u8,)", "(TypeTuple ( (TypePath (Path (PathSegment u8))) , ))"},
      {"(u8, T)",
       "(TypeTuple ( (TypePath (Path (PathSegment u8))) , (TypePath (Path (PathSegment T))) ))"},
      {"(u8)", "(TypeParen ( (TypePath (Path (PathSegment u8))) ))"},
      {"[u8]", "(TypeSlice [ (TypePath (Path (PathSegment u8))) ])"},
      {"&'a mut T", "(TypeRef & (Lifetime 'a) mut (TypePath (Path (PathSegment T))))"},
      {"&&T", "(TypeRef & (TypeRef & (TypePath (Path (PathSegment T)))))"},
      {"&pin mut T", "(TypeRef & pin mut (TypePath (Path (PathSegment T))))"},
      {"*const T", "(TypePtr * const (TypePath (Path (PathSegment T))))"},
      {"*mut *const u8",
       "(TypePtr * mut (TypePtr * const (TypePath (Path (PathSegment u8)))))"},
      {"Self", "(TypePath (Path (PathSegment Self)))"},
      {"crate::a::B", "(TypePath (Path (PathSegment crate) :: (PathSegment a) :: (PathSegment B)))"},
      {"<T as Tr>::A",
       "(TypePath (QSelf < (TypePath (Path (PathSegment T))) as (Path (PathSegment Tr)) >) "
       "(Path :: (PathSegment A)))"},
      {"m!(u8)", "(TypeMacro (MacroCall (Path (PathSegment m)) ! (TokenTrees ( u8 ))))"},
  };
  check_all(std::begin(cases), std::end(cases));
}

TEST(TypeTest, ArrayLengthIsAnExpression) {
  auto r = parse_type_src("[u8; N * 2]");
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.get().kind(), NodeKind::TypeArray);
  // The element type `u8` is a child of the array node too. Choosing by expression kind passes
  // over it and finds the length, without tying this test to the way `N * 2` is dumped.
  const NodeRef len = r.get().child_if(is_expr_kind);
  ASSERT_TRUE(len);
  EXPECT_TRUE(round_trips(r));
}

TEST(TypeTest, FunctionPointers) {
  // A parameter has a name only when a single `:` follows the identifier. `x: u8` and `_: u16`
  // therefore keep their names, while `a::B` starts with an identifier as well but is wholly a
  // path type. `extern` without a string still gives an Abi node, and the closing `...` is a
  // Variadic, not a BareParam.
  const Case cases[] = {
      {"fn()", "(TypeBareFn fn ( ))"},
      {"fn(u8) -> !",
       "(TypeBareFn fn ( (BareParam (TypePath (Path (PathSegment u8)))) ) (ReturnType -> "
       "(TypeNever !)))"},
      {"unsafe extern \"C\" fn(u8, ...) -> u8",
       "(TypeBareFn unsafe (Abi extern \"C\") fn ( (BareParam (TypePath (Path (PathSegment "
       "u8)))) , (Variadic ...) ) (ReturnType -> (TypePath (Path (PathSegment u8)))))"},
      {"extern fn()", "(TypeBareFn (Abi extern) fn ( ))"},
      {"for<'a> fn(&'a u8)",
       "(TypeBareFn (BoundLifetimes for < (LifetimeParam (Lifetime 'a)) >) fn ( (BareParam "
       "(TypeRef & (Lifetime 'a) (TypePath (Path (PathSegment u8))))) ))"},
      {"fn(x: u8, _: u16)",
       "(TypeBareFn fn ( (BareParam x : (TypePath (Path (PathSegment u8)))) , (BareParam _ : "
       "(TypePath (Path (PathSegment u16)))) ))"},
      {"fn(#[attr] u8)",
       "(TypeBareFn fn ( (BareParam (Attribute # [ (Meta (Path (PathSegment attr))) ]) "
       "(TypePath (Path (PathSegment u8)))) ))"},
      {"fn(a::B)",
       "(TypeBareFn fn ( (BareParam (TypePath (Path (PathSegment a) :: (PathSegment B)))) ))"},
  };
  check_all(std::begin(cases), std::end(cases));
}

TEST(TypeTest, ImplAndDynWithBounds) {
  // Modifiers such as `?`, `~const`, `[const]`, `const` and `async` belong to one bound: in `impl
  // const Tr + async Fn()` each TraitBound holds its own. The parentheses of `(Tr)` are kept
  // inside the TraitBound as well. Lifetimes and `use<...>` stand beside the trait bounds, not
  // inside one. Within `Box<...>` the `+` carries on the bound list up to the `>`.
  const Case cases[] = {
      {"impl Iterator<Item = u8> + 'a",
       "(TypeImplTrait impl (TraitBound (Path (PathSegment Iterator (AngleArgs < (AssocItemArg "
       "Item = (TypePath (Path (PathSegment u8)))) >)))) + (Lifetime 'a))"},
      {"dyn Fn(u8) + Send + Sync",
       "(TypeTraitObject dyn (TraitBound (Path (PathSegment Fn (ParenArgs ( (TypePath (Path "
       "(PathSegment u8))) ))))) + (TraitBound (Path (PathSegment Send))) + (TraitBound (Path "
       "(PathSegment Sync))))"},
      {"impl Sized + use<'a, T>",
       "(TypeImplTrait impl (TraitBound (Path (PathSegment Sized))) + (PreciseCapture use < "
       "(Lifetime 'a) , T >))"},
      {"dyn for<'a> Fn(&'a u8)",
       "(TypeTraitObject dyn (TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime 'a)) >) "
       "(Path (PathSegment Fn (ParenArgs ( (TypeRef & (Lifetime 'a) (TypePath (Path "
       "(PathSegment u8)))) ))))))"},
      {"impl ?Sized", "(TypeImplTrait impl (TraitBound ? (Path (PathSegment Sized))))"},
      {"impl ~const Tr", "(TypeImplTrait impl (TraitBound ~ const (Path (PathSegment Tr))))"},
      {"impl [const] Tr",
       "(TypeImplTrait impl (TraitBound [ const ] (Path (PathSegment Tr))))"},
      {"impl const Tr + async Fn()",
       "(TypeImplTrait impl (TraitBound const (Path (PathSegment Tr))) + (TraitBound async "
       "(Path (PathSegment Fn (ParenArgs ( ))))))"},
      {"dyn (Tr) + Send",
       "(TypeTraitObject dyn (TraitBound ( (Path (PathSegment Tr)) )) + (TraitBound (Path "
       "(PathSegment Send))))"},
      {"Box<dyn Error + Send>",
       "(TypePath (Path (PathSegment Box (AngleArgs < (TypeTraitObject dyn (TraitBound (Path "
       "(PathSegment Error))) + (TraitBound (Path (PathSegment Send)))) >))))"},
  };
  check_all(std::begin(cases), std::end(cases));
}

TEST(TypeTest, BareTraitObjectsOf2015) {
  // With no `dyn` to announce it, the `+` turns `Tr` from a plain TypePath into the first bound of
  // a trait object. `(Tr) + 'static` likewise ends as a parenthesised TraitBound, not a TypeParen.
  // `for<'a>` needs no `+`: with a path after it the result is a trait object, with `fn` a
  // function pointer, as in FunctionPointers.
  const Case cases[] = {
      {"Tr + Send",
       "(TypeTraitObject (TraitBound (Path (PathSegment Tr))) + (TraitBound (Path (PathSegment "
       "Send))))"},
      {"(Tr) + 'static",
       "(TypeTraitObject (TraitBound ( (Path (PathSegment Tr)) )) + (Lifetime 'static))"},
      {"for<'a> Tr<'a>",
       "(TypeTraitObject (TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime 'a)) >) "
       "(Path (PathSegment Tr (AngleArgs < (Lifetime 'a) >)))))"},
  };
  check_all(std::begin(cases), std::end(cases));
}

// `dyn` is the keyword before what starts a bound, else (as in 2015) a name; `async` and `try`
// are names in types, and `async` is a bound's modifier only before the bound's path.
TEST(TypeTest, DynIsAKeywordBeforeABound) {
  // What follows `dyn` decides. Before `::` it is the keyword, so `dyn ::a::Tr` is a bound with a
  // leading `::` and not a path that begins with `dyn`. Before `<`, `+`, `!`, a comma or the end
  // it is a name, so `dyn + Send` is an object whose first trait is called `dyn`. `Box<dyn dyn>`
  // has both readings, the keyword first and the trait second.
  const Case cases[] = {
      {"dyn Tr", "(TypeTraitObject dyn (TraitBound (Path (PathSegment Tr))))"},
      {"dyn ::a::Tr",
       "(TypeTraitObject dyn (TraitBound (Path :: (PathSegment a) :: (PathSegment Tr))))"},
      {"dyn 'a + Tr",
       "(TypeTraitObject dyn (Lifetime 'a) + (TraitBound (Path (PathSegment Tr))))"},
      {"dyn ?Sized", "(TypeTraitObject dyn (TraitBound ? (Path (PathSegment Sized))))"},
      {"dyn (Tr)", "(TypeTraitObject dyn (TraitBound ( (Path (PathSegment Tr)) )))"},
      {"dyn for<'a> Tr<'a>",
       "(TypeTraitObject dyn (TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime 'a)) >) "
       "(Path (PathSegment Tr (AngleArgs < (Lifetime 'a) >)))))"},
      {"dyn", "(TypePath (Path (PathSegment dyn)))"},
      {"dyn<T>", "(TypePath (Path (PathSegment dyn (AngleArgs < (TypePath (Path (PathSegment "
                 "T))) >))))"},
      {"dyn + Send",
       "(TypeTraitObject (TraitBound (Path (PathSegment dyn))) + (TraitBound (Path (PathSegment "
       "Send))))"},
      {"dyn!(x)", "(TypeMacro (MacroCall (Path (PathSegment dyn)) ! (TokenTrees ( x ))))"},
      {"&dyn", "(TypeRef & (TypePath (Path (PathSegment dyn))))"},
      {"(dyn, try, async, await)",
       "(TypeTuple ( (TypePath (Path (PathSegment dyn))) , (TypePath (Path (PathSegment try))) , "
       "(TypePath (Path (PathSegment async))) , (TypePath (Path (PathSegment await))) ))"},
      {"try::Tr<async>",
       "(TypePath (Path (PathSegment try) :: (PathSegment Tr (AngleArgs < (TypePath (Path "
       "(PathSegment async))) >))))"},
      {"impl async Fn()",
       "(TypeImplTrait impl (TraitBound async (Path (PathSegment Fn (ParenArgs ( ))))))"},
      {"impl async + Send",
       "(TypeImplTrait impl (TraitBound (Path (PathSegment async))) + (TraitBound (Path "
       "(PathSegment Send))))"},
      {"Box<dyn dyn>",
       "(TypePath (Path (PathSegment Box (AngleArgs < (TypeTraitObject dyn (TraitBound (Path "
       "(PathSegment dyn)))) >))))"},
  };
  check_all(std::begin(cases), std::end(cases));
}

TEST(TypeTest, NoBoundsPositionsStopAtPlus) {
  // After `&` only one bound: `&dyn A + Send` is `&dyn A`, then `+` is left.
  auto r = parse_with("&dyn A + Send", [](Parser& p) { return parse_type_no_bounds(p); });
  // Column 8 is the `+`. The type itself was accepted up to `A`, and the error is about the input
  // left over.
  EXPECT_EQ(error_of(r), "1:8: unexpected token");
  auto ok = parse_with("&dyn A", [](Parser& p) { return parse_type_no_bounds(p); });
  ASSERT_TRUE(ok.ok()) << error_of(ok);
  EXPECT_EQ(dump(ok.get()),
            "(TypeRef & (TypeTraitObject dyn (TraitBound (Path (PathSegment A)))))");
  // `fn() -> A + B` gives the return type `A`.
  auto f = parse_type_src("fn() -> A + B");
  EXPECT_EQ(error_of(f), "1:11: unexpected token");
}

TEST(TypeTest, InvisibleGroupsAreTransparent) {
  // An invisible group has no spelling in source text, so the tokens are pushed by hand, with the
  // close matching the open.
  TokenStream s;
  s.open(Delimiter::None, Span::call_site());
  s.push(Token::ident("u8", Span::call_site()));
  s.close(Span::call_site());
  auto r = parse_all(s, parse_type);
  ASSERT_TRUE(r.ok());
  // The group keeps a node of its own, shown with `<` and `>` for its delimiters, and the type
  // inside dumps just as a bare `u8` does.
  EXPECT_EQ(dump(r->top()), "(TypeGroup < (TypePath (Path (PathSegment u8))) >)");
}

TEST(TypeTest, ErrorsWithPositions) {
  // Input that ends at the outermost level is reported at 0:0, as no token is left to point at.
  // Inside a group there is still the closing delimiter: in `[u8; ]` the missing expression is
  // reported at 1:6, the `]`.
  const Case cases[] = {
      {"", "0:0: unexpected end of input, expected type"},
      {"*u8", "1:2: expected `const` or `mut`"},
      {"&", "0:0: unexpected end of input, expected type"},
      {"(u8 u8)", "1:5: expected `,`"},
      {"[u8; ]", "1:6: unexpected end of input, expected an expression"},
      {"impl", "0:0: unexpected end of input, expected at least one type bound"},
      {"impl + A", "1:6: expected at least one type bound"},
      {"fn(u8", "1:3: lexer"},  // unbalanced: a lexing error
      {"{}", "1:1: expected type"},
      {"fn", "0:0: unexpected end of input, expected parentheses"},
      {"u8 u8", "1:4: unexpected token"},
  };
  for (const Case& c : cases) {
    auto r = parse_type_src(c.source);
    // "lexer" in `expected` is only a marker for input that fails before parsing starts. Such a
    // row checks the `lexed` flag and skips the comparison, so its position is not checked.
    if (std::string(c.expected).find("lexer") != std::string::npos) {
      EXPECT_FALSE(r.lexed) << c.source;
      continue;
    }
    EXPECT_EQ(error_of(r), c.expected) << c.source;
  }
}

TEST(TypeTest, DeepNestingIsAnErrorNotACrash) {
  // Each of the three shapes nests through a different part of the type grammar, so each needs the
  // depth limit to hold on its own path. The tests look for a part of the message and leave its
  // position open.
  const int n = 100000;
  std::string refs(n, '&');
  refs += "u8";
  auto a = parse_type_src(refs);
  EXPECT_NE(error_of(a).find("nesting too deep"), std::string::npos);

  std::string parens(n, '(');
  parens += "u8";
  // The parentheses are closed because unbalanced ones would already fail in the lexer, and the
  // depth limit would never be reached.
  parens += std::string(n, ')');
  auto b = parse_type_src(parens);
  EXPECT_NE(error_of(b).find("nesting too deep"), std::string::npos);

  std::string generics;
  for (int i = 0; i < n; ++i) generics += "A<";
  generics += "u8";
  generics += std::string(n, '>');
  auto c = parse_type_src(generics);
  EXPECT_NE(error_of(c).find("nesting too deep"), std::string::npos);

  // Within the limit, deep types parse and round-trip.
  std::string ok(100, '&');
  ok += "u8";
  // A hundred nested references have to fit, so lowering the limit too far fails here.
  auto d = parse_type_src(ok);
  EXPECT_TRUE(round_trips(d)) << error_of(d);
}

}  // namespace
}  // namespace lw::syn
