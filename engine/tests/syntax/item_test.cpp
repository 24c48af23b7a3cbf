// Items: every form with its key nodes, round trips, the contextual keywords in blocks, and
// errors with positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::dump;
using testing::error_of;
using testing::parse_item_src;
using testing::parse_with;
using testing::round_trips;

// A row for `check_all`. `source` has to hold exactly one item, because `parse_item_src` runs a
// single `parse_item` in module context and needs the tokens used up.
struct Case {
  const char* source;
  NodeKind kind;
  std::vector<const char*> pieces;  // each must occur in the item's s-expression
};

// Checks a table of items that must parse: the kind of the top node, fragments of its dump, and
// the round trip. The macros inside record failures against the running test, so callers need no
// return value.
void check_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto r = parse_item_src(c.source);
    // `r.get()` below reads the tree out of the result, so a failed parse must stop here. ASSERT
    // returns from this helper alone: the remaining rows are skipped, while the calling test goes
    // on after `check_all`.
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(kind_name(r.get().kind()), kind_name(c.kind)) << c.source;
    std::string d = dump(r.get());
    for (const char* piece : c.pieces) {
      // Pieces are looked up independently, so neither their order nor their number of occurrences
      // is checked. An unclosed piece such as `(Generics` accepts anything after it, while a
      // closed one such as `(Variant A)` also proves that nothing follows inside the node.
      EXPECT_NE(d.find(piece), std::string::npos) << c.source << "\n  lacks: " << piece
                                                  << "\n  in:    " << d;
    }
    // The pieces cover parts of the tree, so this is what catches a token lost elsewhere. It
    // compares token count, content, spans and the `match` links between delimiters.
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

TEST(ItemTest, Functions) {
  // An item without `pub` still has an empty `(Visibility)` node, so the child order stays the
  // same. A bodiless function ends in `;` as a leaf of ItemFn, outside the Signature, as the `safe
  // fn f();` row shows.
  check_all({
      {"fn f() {}", NodeKind::ItemFn, {"(ItemFn (Visibility) (Signature fn f ( )) (Block"}},
      {"pub(crate) const unsafe extern \"C\" fn f<T>(x: T) -> u8 where T: A;",
       NodeKind::ItemFn,
       {"(Visibility pub ( crate ))", "(Signature const unsafe (Abi extern \"C\") fn f (Generics",
        "(FnParam", "(ReturnType ->", "(WhereClause where"}},
      {"async fn f(&self) {}", NodeKind::ItemFn, {"(Signature async fn f ( (Receiver & self) )"}},
      {"fn f(self, mut self, &self, &'a mut self, self: Box<Self>, mut self: T) {}",
       NodeKind::ItemFn,
       {"(Receiver self)", "(Receiver mut self)", "(Receiver & self)",
        "(Receiver & (Lifetime 'a) mut self)",
        "(Receiver self : (TypePath (Path (PathSegment Box",
        "(Receiver mut self : (TypePath (Path (PathSegment T))))"}},
      {"fn f(#[cfg(x)] a: u8, #[attr] &self) {}", NodeKind::ItemFn,
       {"(FnParam (Attribute # [ (Meta (Path (PathSegment cfg))",
        "(Receiver (Attribute # [ (Meta (Path (PathSegment attr))) ]) & self)"}},
      {"unsafe extern \"C\" fn printf(f: *const u8, args: ...) {}", NodeKind::ItemFn,
       {"(Variadic (PatIdent args) : ...)"}},
      {"fn f() -> impl Iterator<Item = u8> + '_ {}", NodeKind::ItemFn,
       {"(ReturnType -> (TypeImplTrait impl (TraitBound", "+ (Lifetime '_))"}},
      {"crate fn f() {}", NodeKind::ItemFn, {"(Visibility crate)"}},
      {"fn r#match() {}", NodeKind::ItemFn, {"fn r#match ("}},
      {"safe fn f();", NodeKind::ItemFn, {"(Signature safe fn f ( )) ;)"}},
      {"const async unsafe fn f() {}", NodeKind::ItemFn, {"(Signature const async unsafe fn f"}},
      {"extern fn f() {}", NodeKind::ItemFn, {"(Signature (Abi extern) fn f"}},
  });
}

// `async`, `await`, `dyn` and `try` name items, parameters and fields as in 2015; `async fn`
// keeps the keyword.
TEST(ItemTest, KeywordsOf2018AsNames) {
  // The token after `dyn` settles its meaning: `Box<dyn Tr>` gives a TypeTraitObject, but in `dyn
  // + Send`, `dyn {}` and `impl dyn for async` it is an ordinary path segment. Changes to the type
  // or bound readers must keep both readings.
  check_all({
      {"fn async() {}", NodeKind::ItemFn, {"(Signature fn async ( ))"}},
      {"async fn try() {}", NodeKind::ItemFn, {"(Signature async fn try ( ))"}},
      {"fn f(try: u8, async: &str, await: bool, dyn: Box<dyn Tr>) {}", NodeKind::ItemFn,
       {"(FnParam (PatIdent try) :", "(FnParam (PatIdent async) :",
        "(FnParam (PatIdent await) :",
        "(FnParam (PatIdent dyn) : (TypePath (Path (PathSegment Box (AngleArgs < "
        "(TypeTraitObject dyn"}},
      {"fn f<try, async: dyn + Send>() where await: dyn {}", NodeKind::ItemFn,
       {"(TypeParam try)", "(TypeParam async : (TraitBound (Path (PathSegment dyn))) +",
        "(WherePredicate (TypePath (Path (PathSegment await))) : (TraitBound (Path "
        "(PathSegment dyn))))"}},
      {"struct S { async: u8, try: u8, await: u8, dyn: u8 }", NodeKind::ItemStruct,
       {"(FieldDef (Visibility) async :", "(FieldDef (Visibility) dyn :"}},
      {"enum try { async, await(u8) }", NodeKind::ItemEnum,
       {"enum try", "(Variant async)", "(Variant await ("}},
      {"mod async {}", NodeKind::ItemMod, {"mod async {"}},
      {"use a::{async, try as dyn};", NodeKind::ItemUse, {"(UseTree async)",
                                                           "(UseTree try as dyn)"}},
      {"extern crate try;", NodeKind::ItemExternCrate, {"extern crate try ;"}},
      {"trait dyn: try {}", NodeKind::ItemTrait,
       {"trait dyn : (TraitBound (Path (PathSegment try)))"}},
      {"impl dyn for async {}", NodeKind::ItemImpl,
       {"impl (TypePath (Path (PathSegment dyn))) for (TypePath (Path (PathSegment async)))"}},
      {"impl dyn {}", NodeKind::ItemImpl, {"impl (TypePath (Path (PathSegment dyn))) {"}},
      {"type await = try::async;", NodeKind::ItemType, {"type await ="}},
      {"const try: u8 = 1;", NodeKind::ItemConst, {"const try :"}},
      {"static dyn: u8 = 1;", NodeKind::ItemStatic, {"static dyn :"}},
      {"try!(x);", NodeKind::ItemMacro, {"(MacroCall (Path (PathSegment try)) !"}},
  });
}

TEST(ItemTest, TraitFunctionsMayOmitParameterNames) {
  // A parameter is named when a `:` follows its pattern, and bare otherwise. Other colons must not
  // count: `Foo::<u8>(y): F` has a `::` before the real one, and `impl I<Item: C>` has a colon
  // nested in its angle brackets yet remains a BareParam.
  check_all({
      {"trait T { fn f(u8, &str, Vec<u8>); fn g(&self, _: u8) -> u8 { 1 } }",
       NodeKind::ItemTrait,
       {"(BareParam (TypePath (Path (PathSegment u8))))", "(BareParam (TypeRef &",
        "(BareParam (TypePath (Path (PathSegment Vec", "(Receiver & self)", "(FnParam"}},
      {"trait T { fn f((a, b): (u8, u8), S { x }: S, Foo::<u8>(y): F, z: impl I<Item: C>); }",
       NodeKind::ItemTrait,
       {"(FnParam (PatTuple", "(FnParam (PatStruct", "(FnParam (PatTupleStruct",
        "(FnParam (PatIdent z) : (TypeImplTrait"}},
      {"trait T { fn f(HashMap<u8, u16>, Box<dyn Fn() -> u8>, impl I<Item: C>, a::B); }",
       NodeKind::ItemTrait,
       {"(BareParam (TypePath (Path (PathSegment HashMap", "(BareParam (TypePath (Path "
        "(PathSegment Box", "(BareParam (TypeImplTrait", "(BareParam (TypePath (Path "
        "(PathSegment a) :: (PathSegment B))))"}},
  });
  // Outside traits a parameter needs its pattern.
  auto r = parse_item_src("fn f(u8) {}");
  // Input that runs out inside a group is reported at the closing delimiter. In `fn f(u8) {}` the
  // `)` is column 8, hence 1:8 and not the 0:0 used when the whole source ends.
  EXPECT_EQ(error_of(r), "1:8: unexpected end of input, expected `:`");
}

TEST(ItemTest, StructsEnumsUnions) {
  // A parenthesis after `pub` is ambiguous in tuple fields: `pub (A, B)` is a public field of
  // tuple type, `pub(crate) C` a restricted visibility. The where clause also moves: it follows
  // the fields of a tuple struct but comes before the braces of a struct with named fields. For
  // `a: u8 = 1` the piece stops at the type, and the round trip covers the default value.
  check_all({
      {"struct S;", NodeKind::ItemStruct, {"(ItemStruct (Visibility) struct S ;)"}},
      {"pub struct S(pub u8, pub (A, B), pub(crate) C) where T: A;", NodeKind::ItemStruct,
       {"(FieldsUnnamed ( (FieldDef (Visibility pub) (TypePath",
        "(FieldDef (Visibility pub) (TypeTuple ( (TypePath",
        "(FieldDef (Visibility pub ( crate )) (TypePath", "(WhereClause where"}},
      {"struct S<T> where T: A { pub a: u8, #[attr] b: T, }", NodeKind::ItemStruct,
       {"(Generics <", "(WhereClause where", "(FieldsNamed { (FieldDef (Visibility pub) a :",
        "(FieldDef (Attribute # [ (Meta (Path (PathSegment attr))) ]) (Visibility) b :"}},
      {"struct S { a: u8 = 1 }", NodeKind::ItemStruct, {"(FieldDef (Visibility) a : (TypePath"}},
      {"struct S<T>(T) where T: Copy;", NodeKind::ItemStruct, {"(FieldsUnnamed", "(WhereClause"}},
      {"enum E { A, B(u8), C { x: u8 } = 3, #[a] D = 1 }", NodeKind::ItemEnum,
       {"(Variant A)", "(Variant B (FieldsUnnamed ( (FieldDef (Visibility) (TypePath",
        "(Variant C (FieldsNamed { (FieldDef (Visibility) x :", "=",
        "(Variant (Attribute # [ (Meta (Path (PathSegment a))) ]) D ="}},
      {"enum E<T> where T: A {}", NodeKind::ItemEnum, {"(Generics", "(WhereClause"}},
      {"pub union U<T> { a: u8, b: T }", NodeKind::ItemUnion,
       {"(ItemUnion (Visibility pub) union U (Generics", "(FieldsNamed {"}},
  });
}

TEST(ItemTest, TraitsAndImpls) {
  // After `impl`, a `<` may open generics or a qualified self type: `impl<T> Tr` yields Generics,
  // `impl <T as Tr>::A` yields a QSelf. `const` is kept where it was written, so `const impl` and
  // `impl const` give different dumps. A trait with `=` in place of a body gets its own kind,
  // ItemTraitAlias.
  check_all({
      {"pub unsafe auto trait Send {}", NodeKind::ItemTrait,
       {"(ItemTrait (Visibility pub) unsafe auto trait Send { })"}},
      {"pub const trait A: [const] B + ?Sized {}", NodeKind::ItemTrait,
       {"const trait A : (TraitBound [ const ] (Path (PathSegment B)))", "(TraitBound ?"}},
      {"trait A<T>: B where T: C { const N: u8 = 1; type X: Clone = u8; fn f(); }",
       NodeKind::ItemTrait,
       {"(ItemConst (Visibility) const N :", "(ItemType (Visibility) type X : (TraitBound",
        "(ItemFn (Visibility) (Signature fn f ( )) ;)"}},
      {"trait A = B + C where Self: D;", NodeKind::ItemTraitAlias,
       {"trait A = (TraitBound", "(WhereClause where"}},
      {"impl<T> Tr for S<T> where T: A { fn f() {} }", NodeKind::ItemImpl,
       {"(ItemImpl (Visibility) impl (Generics <", "for (TypePath", "(WhereClause",
        "(ItemFn"}},
      {"unsafe impl Send for X {}", NodeKind::ItemImpl, {"unsafe impl (TypePath"}},
      {"impl<T> !Send for X<T> {}", NodeKind::ItemImpl, {"(Generics < (TypeParam T) >) ! (TypePath"}},
      {"impl const Tr for X {}", NodeKind::ItemImpl, {"impl const (TypePath"}},
      {"impl<T> const Tr for X<T> {}", NodeKind::ItemImpl, {">) const (TypePath"}},
      {"const impl<T> X<T> {}", NodeKind::ItemImpl, {"(ItemImpl (Visibility) const impl (Generics"}},
      {"default impl<T> Tr for T { default fn f() {} default type A = u8; }",
       NodeKind::ItemImpl,
       {"(ItemImpl (Visibility) default impl", "(ItemFn (Visibility) default (Signature",
        "(ItemType (Visibility) default type A"}},
      {"impl Tr for .. {}", NodeKind::ItemImpl, {"for .. { })"}},
      {"impl <T as Tr>::A {}", NodeKind::ItemImpl, {"impl (TypePath (QSelf <"}},
      {"impl dyn Any + Send { #![attr] }", NodeKind::ItemImpl,
       {"impl (TypeTraitObject dyn", "{ (Attribute # ! ["}},
      {"impl Debug for ! {}", NodeKind::ItemImpl, {"for (TypeNever !)"}},
      {"impl<'a, const N: usize, #[a] T: X> S {}", NodeKind::ItemImpl,
       {"(LifetimeParam", "(ConstParam", "(TypeParam (Attribute"}},
  });
}

TEST(ItemTest, ModulesUseAndExternCrate) {
  // Use trees nest: a brace group holds further UseTree nodes with the commas as leaves between
  // them, and a trailing comma is kept, as in `{a, b,}`. `self`, `*` and `_` are accepted as
  // leaves where a name could stand.
  check_all({
      {"mod m;", NodeKind::ItemMod, {"(ItemMod (Visibility) mod m ;)"}},
      {"pub mod m { #![allow(x)] fn f() {} }", NodeKind::ItemMod,
       {"mod m { (Attribute # ! [", "(ItemFn"}},
      {"unsafe mod m {}", NodeKind::ItemMod, {"unsafe mod m { }"}},
      {"use a::{b, c::*, d as _, self, e::{f, g}};", NodeKind::ItemUse,
       {"(UseTree a :: { (UseTree b) , (UseTree c :: *) , (UseTree d as _) , (UseTree self) , "
        "(UseTree e :: { (UseTree f) , (UseTree g) }) })"}},
      {"pub use ::std as s;", NodeKind::ItemUse, {"(UseTree :: std as s)"}},
      {"use {a, b,};", NodeKind::ItemUse, {"(UseTree { (UseTree a) , (UseTree b) , })"}},
      {"use *;", NodeKind::ItemUse, {"(UseTree *)"}},
      {"extern crate std as s;", NodeKind::ItemExternCrate, {"extern crate std as s ;"}},
      {"extern crate self as me;", NodeKind::ItemExternCrate, {"crate self as me"}},
      {"extern crate a as _;", NodeKind::ItemExternCrate, {"as _ ;"}},
  });
}

TEST(ItemTest, ConstsStaticsTypeAliases) {
  // A type alias may have its where clause before the `=` or after the aliased type. Both rows
  // give ItemType, with the clause left at its written place so that the tokens print back in
  // order.
  check_all({
      {"const X: u8 = 1;", NodeKind::ItemConst, {"(ItemConst (Visibility) const X : (TypePath"}},
      {"const _: () = ();", NodeKind::ItemConst, {"const _ : (TypeTuple"}},
      {"const X<T>: u8 = 1 where T: A;", NodeKind::ItemConst, {"(Generics", "(WhereClause"}},
      {"pub static mut X: u8 = 0;", NodeKind::ItemStatic, {"static mut X :"}},
      {"static S: &str = \"\";", NodeKind::ItemStatic, {"static S : (TypeRef &"}},
      {"type A<T> where T: B = C<T>;", NodeKind::ItemType, {"type A (Generics", "(WhereClause"}},
      {"type A = B where Self: C;", NodeKind::ItemType, {"= (TypePath", "(WhereClause where"}},
      {"pub type X = fn(u8) -> u8;", NodeKind::ItemType, {"(TypeBareFn fn"}},
  });
}

TEST(ItemTest, ExternBlocks) {
  // Members of an extern block reuse the ordinary item kinds, though statics and types have no
  // value there. `safe` and `unsafe` sit inside the Signature for a function but directly under
  // ItemStatic for a static. A lone `...` gives `(Variadic ...)` without the pattern that `args:
  // ...` has.
  check_all({
      {"unsafe extern \"C\" { pub safe fn f(x: u8, ...) -> u8; pub unsafe static X: u8; safe "
       "static Y: u8; type T; m!(); static mut Z: u8; }",
       NodeKind::ItemForeignMod,
       {"(ItemForeignMod (Visibility) unsafe (Abi extern \"C\") {",
        "(ItemFn (Visibility pub) (Signature safe fn f", "(Variadic ...)",
        "(ItemStatic (Visibility pub) unsafe static X", "(ItemStatic (Visibility) safe static Y",
        "(ItemType (Visibility) type T ;)", "(ItemMacro (Visibility) (MacroCall",
        "static mut Z"}},
      {"extern {}", NodeKind::ItemForeignMod, {"(Abi extern) { }"}},
  });
}

TEST(ItemTest, Macros) {
  // The closing `;` of a parenthesised macro belongs to ItemMacro and not to the MacroCall inside
  // it, and a braced macro needs none. In `macro_rules! m` the name is a leaf between `!` and the
  // token trees. `union::m!` checks that a contextual keyword can start a macro path.
  check_all({
      {"macro_rules! m { () => {} }", NodeKind::ItemMacro,
       {"(ItemMacro (Visibility) (MacroCall (Path (PathSegment macro_rules)) ! m (TokenTrees {"}},
      {"macro_rules! m ( () => {} );", NodeKind::ItemMacro, {"(TokenTrees ( ( ) => { } ))) ;)"}},
      {"foo!(x);", NodeKind::ItemMacro, {"(MacroCall (Path (PathSegment foo)) ! (TokenTrees ( x ))) ;"}},
      {"a::b! { x }", NodeKind::ItemMacro, {"(PathSegment a) :: (PathSegment b)"}},
      {"union::m! {}", NodeKind::ItemMacro, {"(PathSegment union)"}},
      {"pub macro m($x:expr) { $x }", NodeKind::ItemMacro2,
       {"(ItemMacro2 (Visibility pub) macro m (TokenTrees (", "(TokenTrees {"}},
      {"macro m { () => {} }", NodeKind::ItemMacro2, {"macro m (TokenTrees {"}},
  });
}

// In a block the same word may open an item or an expression, so `peek_item_start` has to look
// past it: `union U {}` is an item, `union.x` is not.
TEST(ItemTest, ContextualKeywordsInBlocks) {
  struct BlockCase {
    const char* source;
    // The answer expected from `peek_item_start`. False means that the block reader should treat
    // the text as an expression or statement.
    bool item;
  };
  // Context matters as well as spelling. `foo!()` and `try!(x);` are not items here, although
  // `foo!(x);` and `try!(x);` parse as ItemMacro in module context; `macro_rules! m {}` is an item
  // in both.
  const BlockCase cases[] = {
      {"fn f() {}", true},          {"unsafe {}", false},       {"unsafe fn f() {}", true},
      {"unsafe impl A for B {}", true}, {"unsafe extern \"C\" {}", true},
      {"async {}", false},          {"async move {}", false},   {"async fn f() {}", true},
      {"const {}", false},          {"const fn f() {}", true},  {"const X: u8 = 1;", true},
      {"const _: u8 = 1;", true},   {"union U {}", true},       {"union.x", false},
      {"union = 1", false},         {"auto trait A {}", true},  {"auto = 1", false},
      {"default fn f() {}", true},  {"default()", false},       {"default.x", false},
      {"safe fn f();", true},       {"safe = 1", false},        {"macro_rules! m {}", true},
      {"foo!()", false},            {"static X: u8 = 1;", true}, {"static mut X: u8 = 1;", true},
      {"static || {}", false},      {"static move || {}", false},
      {"extern \"C\" fn f() {}", true}, {"extern crate a;", true}, {"pub fn f() {}", true},
      {"crate::f()", false},        {"impl X {}", true},        {"x", false},
      {"trait T {}", true},         {"type A = B;", true},      {"use a;", true},
      {"mod m {}", true},           {"struct S;", true},        {"enum E {}", true},
      {"macro m {}", true},         {"gen {}", false},
      // keywords of 2018 on: the item's name before its `:`, or a 2015 identifier
      {"const try: u8 = 1;", true}, {"const async || {}", false},
      {"static async: u8 = 0;", true}, {"static async || {}", false},
      {"async(1)", false},          {"async.f()", false},       {"try!(x);", false},
  };
  for (const BlockCase& c : cases) {
    SpanTable spans;
    auto toks = lex(c.source, spans);
    ASSERT_TRUE(toks.ok()) << c.source;
    ParseState state;
    Parser p(*toks, state);
    // This parser is used for the peek alone. The full parse below lexes the source again and
    // starts with a fresh one, so the two checks cannot influence each other.
    EXPECT_EQ(peek_item_start(p, ItemContext::Block), c.item) << c.source;
    // Rows marked false have no item to parse, so for them the check ends with the peek.
    if (c.item) {
      auto r = parse_with(c.source, [](Parser& q) {
        // The marker is taken with nothing read yet, which stands for an item without attributes.
        return parse_item_after_attrs(q, ItemContext::Block, q.start());
      });
      // `round_trips` is false for a failed parse too, so no separate `ok()` check is needed. The
      // message then tells the cases apart: a parse error with its position, or "no error" when
      // the tokens differ.
      EXPECT_TRUE(round_trips(r)) << c.source << ": " << error_of(r);
    }
  }
}

// What a `macro_rules!` macro substitutes for a fragment (`$vis`, `$item`, `$b:block`, `$m:meta`,
// `$lt:lifetime`, `$p:path`, `$e:expr`, ...) arrives as an invisible group, written `$( )` here:
// wherever the grammar expects what the group holds, the group stands for it.
TEST(ItemTest, InvisibleGroupsFromMacros) {
  // Unlike the pieces in `Case`, `expected` is the complete dump of a whole file, so any change in
  // tree shape shows up here.
  struct GroupCase {
    const char* source;
    const char* expected;
  };
  // Invisible delimiters print as `<` and `>`, just like real angle brackets. In `(Generics <
  // (LifetimeParam (Lifetime < 'a >)) >)` the outer pair is source text and the inner pair the
  // group. The group usually lies inside the node it stands for, and nested groups add up:
  // `$($({}))` gives `(Block < < { } > >)`. Expressions and patterns may instead get a wrapper
  // node, ExprGroup or PatGroup.
  const GroupCase cases[] = {
      {"$(pub(crate)) fn f();",
       "(File (ItemFn (Visibility < pub ( crate ) >) (Signature fn f ( )) ;))"},
      {"$() struct S;", "(File (ItemStruct (Visibility < >) struct S ;))"},
      {"$(struct S;) fn f();",
       "(File (ItemStruct < (Visibility) struct S ; >) (ItemFn (Visibility) (Signature fn f ( )) "
       ";))"},
      {"fn f<T: $(Clone)>();",
       "(File (ItemFn (Visibility) (Signature fn f (Generics < (TypeParam T : (TraitBound < (Path "
       "(PathSegment Clone)) >)) >) ( )) ;))"},
      {"type A = B<$(3)>;",
       "(File (ItemType (Visibility) type A = (TypePath (Path (PathSegment B (AngleArgs < "
       "(ExprGroup < (ExprLit 3) >) >)))) ;))"},
      {"fn f() -> u8 $({ 1 })",
       "(File (ItemFn (Visibility) (Signature fn f ( ) (ReturnType -> (TypePath (Path "
       "(PathSegment u8))))) (Block < { (StmtExpr (ExprLit 1)) } >)))"},
      {"fn f() $($({}))", "(File (ItemFn (Visibility) (Signature fn f ( )) (Block < < { } > >)))"},
      {"#[$(inline)] fn f() {}",
       "(File (ItemFn (Attribute # [ (Meta < (Path (PathSegment inline)) >) ]) (Visibility) "
       "(Signature fn f ( )) (Block { })))"},
      {"#[$(doc = \"x\")] fn f() {}",
       "(File (ItemFn (Attribute # [ (Meta < (Path (PathSegment doc)) = (ExprLit \"x\") >) ]) "
       "(Visibility) (Signature fn f ( )) (Block { })))"},
      {"#[$(a::b)(c)] fn f() {}",
       "(File (ItemFn (Attribute # [ (Meta < (Path (PathSegment a) :: (PathSegment b)) > "
       "(TokenTrees ( c ))) ]) (Visibility) (Signature fn f ( )) (Block { })))"},
      {"fn f<$('a)>(x: &'a u8) {}",
       "(File (ItemFn (Visibility) (Signature fn f (Generics < (LifetimeParam (Lifetime < 'a "
       ">)) >) ( (FnParam (PatIdent x) : (TypeRef & (Lifetime 'a) (TypePath (Path (PathSegment "
       "u8))))) )) (Block { })))"},
      {"fn f<'a>(x: &$('a) mut u8) -> impl Sized + $('a) {}",
       "(File (ItemFn (Visibility) (Signature fn f (Generics < (LifetimeParam (Lifetime 'a)) >) "
       "( (FnParam (PatIdent x) : (TypeRef & (Lifetime < 'a >) mut (TypePath (Path (PathSegment "
       "u8))))) ) (ReturnType -> (TypeImplTrait impl (TraitBound (Path (PathSegment Sized))) + "
       "(Lifetime < 'a >)))) (Block { })))"},
      {"fn f<'a, T: $('a)>() where T: 'a {}",
       "(File (ItemFn (Visibility) (Signature fn f (Generics < (LifetimeParam (Lifetime 'a)) , "
       "(TypeParam T : (Lifetime < 'a >)) >) ( ) (WhereClause where (WherePredicate (TypePath "
       "(Path (PathSegment T))) : (Lifetime 'a)))) (Block { })))"},
      {"impl S { fn f(&$('a) self) {} }",
       "(File (ItemImpl (Visibility) impl (TypePath (Path (PathSegment S))) { (ItemFn "
       "(Visibility) (Signature fn f ( (Receiver & (Lifetime < 'a >) self) )) (Block { })) }))"},
      {"pub(in $(a::b)) fn f() {}",
       "(File (ItemFn (Visibility pub ( in (Path < (PathSegment a) :: (PathSegment b) >) )) "
       "(Signature fn f ( )) (Block { })))"},
      {"fn f($(Some)(x): Option<u8>) {}",
       "(File (ItemFn (Visibility) (Signature fn f ( (FnParam (PatTupleStruct (Path < "
       "(PathSegment Some) >) ( (PatIdent x) )) : (TypePath (Path (PathSegment Option "
       "(AngleArgs < (TypePath (Path (PathSegment u8))) >))))) )) (Block { })))"},
      {"fn f() { match x { $(0)..=$(9) => {} _ => {} } }",
       "(File (ItemFn (Visibility) (Signature fn f ( )) (Block { (StmtExpr (ExprMatch match "
       "(ExprPath (Path (PathSegment x))) { (Arm (PatRange (PatGroup < (PatLit 0) >) .. = "
       "(PatGroup < (PatLit 9) >)) => (ExprBlock (Block { }))) (Arm (PatWild _) => (ExprBlock "
       "(Block { }))) })) })))"},
      {"fn f() { let s = $(a::S) { a: 1 }; }",
       "(File (ItemFn (Visibility) (Signature fn f ( )) (Block { (StmtLet let (PatIdent s) = "
       "(ExprStruct (Path < (PathSegment a) :: (PathSegment S) >) { (FieldValue a : (ExprLit "
       "1)) }) ;) })))"},
      {"fn f() { $('a): loop { break $('a); } }",
       "(File (ItemFn (Visibility) (Signature fn f ( )) (Block { (StmtExpr (ExprLoop (Label "
       "(Lifetime < 'a >) :) loop (Block { (StmtExpr (ExprBreak break (Lifetime < 'a >)) ;) "
       "}))) })))"},
      {"fn f() { unsafe $({ }) }",
       "(File (ItemFn (Visibility) (Signature fn f ( )) (Block { (StmtExpr (ExprUnsafe unsafe "
       "(Block < { } >))) })))"},
      {"fn f() { if x $({ }) else $({ }) }",
       "(File (ItemFn (Visibility) (Signature fn f ( )) (Block { (StmtExpr (ExprIf if (ExprPath "
       "(Path (PathSegment x))) (Block < { } >) else (ExprBlock (Block < { } >)))) })))"},
      {"extern $(\"C\") fn f() {}",
       "(File (ItemFn (Visibility) (Signature (Abi extern < \"C\" >) fn f ( )) (Block { })))"},
      {"fn f() { $({ 1 }) let x = 1; }",
       "(File (ItemFn (Visibility) (Signature fn f ( )) (Block { (StmtExpr (ExprGroup < "
       "(ExprBlock (Block { (StmtExpr (ExprLit 1)) })) >)) (StmtLet let (PatIdent x) = (ExprLit "
       "1) ;) })))"},
  };
  for (const GroupCase& c : cases) {
    SpanTable spans;
    // `parse_with` cannot be used here, since it would parse the `$` and the parentheses as
    // written. This call drops the `$` and turns its parentheses into `Delimiter::None`.
    TokenStream s = testing::with_invisible_groups(c.source, spans);
    // `with_invisible_groups` returns an empty stream when lexing fails, so emptiness is the error
    // signal.
    ASSERT_FALSE(s.empty()) << c.source;
    auto r = parse_all(s, parse_file);
    ASSERT_TRUE(r.ok()) << c.source << ": " << r.error().first_text();
    EXPECT_EQ(dump(r->top()), c.expected) << c.source;
    // The comparison is with the converted stream and not with the `$( )` text. `round_trips`
    // needs a `Parsed`, which this path does not build.
    EXPECT_TRUE(r->top().to_tokens().same_as(s)) << c.source;
  }
}

TEST(ItemTest, AttributesGoFirstInTheItem) {
  // The explicit return type is needed because `LW_TRY_STATUS` may return an error from the
  // lambda, which must share a type with the NodeId result.
  auto r = parse_with("#[inline] pub fn f() {}", [](Parser& p) -> Expected<NodeId> {
    // Must come before the attributes are read: the item's node begins at this marker, so taking
    // it later would leave the attributes outside the item.
    const Marker attrs = p.start();
    LW_TRY_STATUS(parse_outer_attrs(p));
    return parse_item_after_attrs(p, ItemContext::Module, attrs);
  });
  ASSERT_TRUE(r.ok()) << error_of(r);
  // `child` takes either a position or a NodeKind, and `size_t{0}` picks the positional form.
  EXPECT_EQ(r.get().child(size_t{0}).kind(), NodeKind::Attribute);
  EXPECT_EQ(r.get().child(size_t{1}).kind(), NodeKind::Visibility);
  EXPECT_TRUE(round_trips(r));
}

TEST(ItemTest, SignatureAlone) {
  // The text stops after the where clause, with neither body nor `;`. The signature reader must
  // therefore accept the end of input there and must not ask for what an item would need next.
  auto r = parse_with("unsafe fn f<'a>(&'a self, x: &'a u8) -> &'a u8 where Self: Sized",
                      [](Parser& p) { return parse_signature(p); });
  ASSERT_TRUE(r.ok()) << error_of(r);
  EXPECT_EQ(r.get().kind(), NodeKind::Signature);
  // Looking a child up by kind tests for its presence here, wherever it lies among the keywords
  // and punctuation.
  EXPECT_TRUE(r.get().child(NodeKind::Receiver));
  EXPECT_TRUE(r.get().child(NodeKind::FnParam));
  EXPECT_TRUE(r.get().child(NodeKind::WhereClause));
  EXPECT_TRUE(round_trips(r));
}

TEST(ItemTest, SignatureAloneMayHaveParametersWithoutPatterns) {
  // A method of a 2015 trait, seen on its own: a parameter may be a type alone.
  auto r = parse_with("fn f(&self, u8, &'a str, Vec<u8>, x: u8, ::a::B<C>)",
                      [](Parser& p) { return parse_signature(p); });
  ASSERT_TRUE(r.ok()) << error_of(r);
  // The counts separate the two parameter forms. `&self` is a Receiver and adds to neither.
  size_t bare = 0, named = 0;
  for (NodeRef c : r.get().children()) {
    if (c.kind() == NodeKind::BareParam) ++bare;
    if (c.kind() == NodeKind::FnParam) ++named;
  }
  // The four are `u8`, `&'a str`, `Vec<u8>` and `::a::B<C>`. The last one starts with `::`, which
  // must not be mistaken for the `:` after a pattern; `x: u8` is the single named parameter.
  EXPECT_EQ(bare, 4u);
  EXPECT_EQ(named, 1u);
  EXPECT_TRUE(round_trips(r));
}

TEST(ItemTest, ImplHeadAlone) {
  // Everything before the brace group of the items, which is left unread.
  struct Case {
    // A trailing `{` asks the loop to add the matching `}` and to check that the head reader
    // stopped in front of that group. Must not be empty, because the loop calls `back()` on it.
    const char* source;
    const char* dump;  // empty: an error, `error` then holds it
    // This field alone decides whether failure is expected. With `dump` and `error` both empty, as
    // in the first row, the head must parse and round trip but its dump is not compared.
    const char* error;
  };
  // The errors show how far the reader gets: for `#[a] pub trait T` it has passed the attribute
  // and `pub`, so the position is 1:10, the start of `trait`. In `impl {` a type is missing at the
  // brace, column 6.
  const Case cases[] = {
      {"#[a] unsafe impl<T> Tr for S<T> where T: A {", "", ""},
      {"impl S", "(ItemImpl (Visibility) impl (TypePath (Path (PathSegment S))))", ""},
      {"default impl<T> Tr for T", "(ItemImpl (Visibility) default impl (Generics", ""},
      {"const impl Tr for X", "(ItemImpl (Visibility) const impl (TypePath", ""},
      {"struct S", "", "1:1: expected `impl`"},
      {"fn f() {}", "", "1:1: expected `impl`"},
      {"#[a] pub trait T", "", "1:10: expected `impl`"},
      {"impl {", "", "1:6: expected type"},
  };
  for (const Case& c : cases) {
    std::string source = c.source;
    bool braces = source.back() == '{';
    if (braces) source += "}";
    auto r = parse_with(source, [braces](Parser& p) -> Expected<NodeId> {
      // Taken before the head is read, so that the node finished below can span the head and the
      // braces together.
      const Marker m = p.start();
      LW_TRY(NodeId head, parse_impl_head(p));
      // Fails if the head reader consumed the brace group. Without this check, a reader that went
      // too far would be harder to tell from other parse errors.
      if (braces && !p.peek_group(Delimiter::Brace)) return p.error("no braces left");
      // With no braces the head is the whole input, so its node can be returned unchanged.
      if (!braces) return head;
      // The braces join the head's node.
      p.bump();
      // `head` is already a finished ItemImpl. It is dissolved before `finish` so that the result
      // is one ItemImpl with the head's parts and the braces, not one nested in another.
      p.dissolve(head);
      return p.finish(m, NodeKind::ItemImpl);
    });
    // A row that expects an error has no tree, so the checks below, which call `r.get()`, must be
    // skipped.
    if (c.error[0]) {
      EXPECT_EQ(error_of(r), c.error) << c.source;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.source << ": " << error_of(r);
    EXPECT_EQ(r.get().kind(), NodeKind::ItemImpl);
    if (c.dump[0]) {
      // `rfind` with position 0 can match at the start alone, which makes this a prefix test. The
      // expected text may therefore stop early, as in `(ItemImpl (Visibility) default impl
      // (Generics`.
      EXPECT_EQ(dump(r.get()).rfind(c.dump, 0), 0u) << c.source << ": " << dump(r.get());
    }
    EXPECT_TRUE(round_trips(r)) << c.source;
  }
}

TEST(ItemTest, ErrorsWithPositions) {
  struct ErrCase {
    const char* source;
    // Written as `error_of` prints it. Normally the position is that of the unexpected token: in
    // `fn f(x: u8 y: u8) {}` the second parameter starts at column 12. At the end of the source
    // there is no such token and the position is 0:0; inside a group it is the closing delimiter,
    // so `trait T { fn f() }` reports the `}` at 1:18.
    const char* error;
  };
  // The wording depends on how many continuations were possible. After `struct S` four are listed
  // with "one of", after `mod m` two are joined by "or", and after `struct S(u8)` just `;`
  // remains.
  const ErrCase cases[] = {
      {"fn", "0:0: unexpected end of input, expected identifier"},
      {"fn f", "0:0: unexpected end of input, expected parentheses"},
      {"fn f() -> {}", "1:11: expected type"},
      {"fn f() u8", "1:8: expected curly braces or `;`"},
      {"fn f(x: u8 y: u8) {}", "1:12: expected `,`"},
      {"struct", "0:0: unexpected end of input, expected identifier"},
      {"struct S", "0:0: unexpected end of input, expected one of: `where`, curly braces, "
                   "parentheses, `;`"},
      {"struct S(u8)", "0:0: unexpected end of input, expected `;`"},
      {"struct S { a u8 }", "1:14: expected `:`"},
      {"enum E { A B }", "1:12: expected `,`"},
      {"impl {}", "1:6: expected type"},
      {"use a::;", "1:8: expected identifier"},
      {"use a::{b c};", "1:11: expected `,`"},
      {"mod m", "0:0: unexpected end of input, expected `;` or curly braces"},
      {"const X = 1;", "1:9: expected `:`"},
      {"static X;", "1:9: expected `:`"},
      {"xyz", "1:1: expected item"},
      {"pub", "0:0: unexpected end of input, expected item"},
      {"#[a]", "0:0: unexpected end of input, expected item"},
      {"foo!(x)", "0:0: unexpected end of input, expected `;`"},
      {"trait T { fn f() }", "1:18: unexpected end of input, expected curly braces or `;`"},
      {"impl A for {}", "1:12: expected type"},
      {"extern crate;", "1:13: expected identifier"},
      {"type A = ;", "1:10: expected type"},
      {"macro m;", "1:8: expected curly braces"},
  };
  for (const ErrCase& c : cases) {
    auto r = parse_item_src(c.source);
    // No `ok()` check is needed: for a snippet that parses, `error_of` gives "no error", which
    // matches no row. Further messages of the same error are not compared, since `error_of` reads
    // the first.
    EXPECT_EQ(error_of(r), c.error) << c.source;
  }
}

}  // namespace
}  // namespace lw::syn
