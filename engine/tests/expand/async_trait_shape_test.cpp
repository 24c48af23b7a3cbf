#include "expand/async_trait_shape.h"

#include <gtest/gtest.h>

#include <string>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::parse_item_source;
using testing::ParsedItem;
using testing::text_of;


// What detection found, as text: "none", "block <expr>", "boxed <expr>" or
// "inner <item> self <type>|-", each with the replaced statement after " @ ".
std::string describe(const std::optional<AsyncInfo>& info) {
  if (!info) return "none";
  std::string out;
  if (const auto* b = info->shape.async_block()) {
    out = (b->boxed ? "boxed " : "block ") + text_of(b->expr);
    if (info->self_type) out += " UNEXPECTED SELF TYPE";
  } else if (const auto* f = info->shape.inner_function()) {
    out = "inner " + text_of(f->item_fn) + " self " +
          (info->self_type ? text_of(info->self_type) : std::string("-"));
  }
  return out + " @ " + text_of(info->replaced_statement);
}

struct Case {
  const char* source;
  // "none", or the shape: `block`/`boxed` with the async block's text, or `inner` with the
  // inner function's text and the self type, then ` @ ` and the replaced statement's text.
  const char* expected;
};

void check(const Case& c) {
  ParsedItem p = parse_item_source(c.source);
  ASSERT_TRUE(p.item) << c.source;
  std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.fn());
  if (info) {
    EXPECT_TRUE(info->outer_function == p.fn()) << c.source;
  }
  std::string want = c.expected;
  if (want != "none") {
    // Canonical text of each part, so the table can be written as plain source.
    size_t sp = want.find(' ');
    size_t at = want.find(" @ ");
    std::string kind = want.substr(0, sp);
    std::string what = want.substr(sp + 1, at - sp - 1);
    std::string stmt = want.substr(at + 3);
    if (kind == "inner") {
      size_t self = what.rfind(" self ");
      std::string ty = what.substr(self + 6);
      what = canon(what.substr(0, self)) + " self " + (ty == "-" ? ty : canon(ty));
    } else {
      what = canon(what);
    }
    want = kind + " " + what + " @ " + canon(stmt);
  }
  EXPECT_EQ(describe(info), want) << c.source;
}

TEST(AsyncTraitShape, AsyncBlockShapes) {
  const Case cases[] = {
      {"fn f() -> F { async move { 1 } }", "block async move { 1 } @ async move { 1 }"},
      {"fn f() -> F { async { 1 } }", "block async { 1 } @ async { 1 }"},
      {"fn f() -> F { Box::pin(async move { 1 }) }",
       "boxed async move { 1 } @ Box::pin(async move { 1 })"},
      {"fn f() -> F { std::boxed::Box::pin(async { 1 }) }",
       "boxed async { 1 } @ std::boxed::Box::pin(async { 1 })"},
      {"fn f() -> F { ::std::boxed::Box::pin(async {}) }",
       "boxed async {} @ ::std::boxed::Box::pin(async {})"},
      {"fn f() -> F { Box::<T>::pin(async {}) }", "boxed async {} @ Box::<T>::pin(async {})"},
      // Further arguments of the pinning call are not looked at.
      {"fn f() -> F { Box::pin(async {}, 2) }", "boxed async {} @ Box::pin(async {}, 2)"},
      // The last expression statement counts, with or without `;`, whatever follows it.
      {"fn f() { let a = 1; Box::pin(async move { a }); let b = 2; }",
       "boxed async move { a } @ Box::pin(async move { a });"},
      {"fn f() { async move {}; fn g() {} m!(); }", "block async move {} @ async move {};"},
      // Attributes on the block, and on the statement.
      {"fn f() -> F { Box::pin(#[allow(unused)] async move {}) }",
       "boxed #[allow(unused)] async move {} @ Box::pin(#[allow(unused)] async move {})"},
      {"fn f() -> F { #[allow(unused)] async move {} }",
       "block #[allow(unused)] async move {} @ #[allow(unused)] async move {}"},
      {"fn f() -> F { #[allow(unused)] Box::pin(async move {}) }",
       "boxed async move {} @ #[allow(unused)] Box::pin(async move {})"},
      // Only the last expression statement is looked at.
      {"fn f() { Box::pin(async {}); g() }", "none"},
  };
  for (const Case& c : cases) check(c);
}

// What the async-trait library (the version the tests run with) makes of `async fn f(&self,
// x: u8) -> u8` in a trait implementation, as the attribute receives it.
constexpr const char* kLibraryOutput =
    "#[allow(clippy::let_unit_value, clippy::no_effect_underscore_binding, clippy::shadow_same, "
    "clippy::type_complexity, clippy::type_repetition_in_bounds, "
    "clippy::used_underscore_binding)] "
    "fn f<'life0, 'async_trait>(&'life0 self, x: u8) -> ::core::pin::Pin<Box<dyn "
    "::core::future::Future<Output = u8> + ::core::marker::Send + 'async_trait>> "
    "where 'life0: 'async_trait, Self: 'async_trait { "
    "Box::pin(async move { "
    "if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<u8> { "
    "return __ret; } "
    "let __self = self; let x = x; let __ret: u8 = { __self.0 + x }; "
    "#[allow(unreachable_code)] __ret }) }";

TEST(AsyncTraitShape, OutputOfTheAsyncTraitLibrary) {
  ParsedItem p = parse_item_source(kLibraryOutput);
  ASSERT_TRUE(p.item);
  std::optional<AsyncInfo> info = AsyncInfo::from_fn(p.fn());
  ASSERT_TRUE(info);
  const auto* block = info->shape.async_block();
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->boxed);
  EXPECT_FALSE(info->self_type);
  EXPECT_EQ(text_of(info->replaced_statement).substr(0, 17), "Box :: pin (async");
}

TEST(AsyncTraitShape, InnerFunctionShapes) {
  const Case cases[] = {
      {"fn f(&self) -> F { async fn inner(_self: &Foo) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: &Foo) {} self Foo @ async fn inner(_self: &Foo) {}"},
      {"fn f(&mut self) -> F { async fn inner(_self: &mut Foo) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: &mut Foo) {} self Foo @ async fn inner(_self: &mut Foo) {}"},
      {"fn f(self) -> F { async fn inner(_self: Foo) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: Foo) {} self Foo @ async fn inner(_self: Foo) {}"},
      {"fn f(self: Box<Self>) -> F { async fn inner(_self: Box<Foo>) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: Box<Foo>) {} self Box<Foo> "
       "@ async fn inner(_self: Box<Foo>) {}"},
      {"fn f(&self) -> F { async fn inner(_self: &'a m::Foo<T>) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: &'a m::Foo<T>) {} self m::Foo<T> "
       "@ async fn inner(_self: &'a m::Foo<T>) {}"},
      // One reference level only, and only a path type.
      {"fn f(&self) -> F { async fn inner(_self: &&Foo) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: &&Foo) {} self - @ async fn inner(_self: &&Foo) {}"},
      {"fn f(&self) -> F { async fn inner(_self: &dyn Tr) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: &dyn Tr) {} self - @ async fn inner(_self: &dyn Tr) {}"},
      // `ref`/`mut` do not matter; a non-path `_self` type lets the scan go on.
      {"fn f(&self) -> F { async fn inner(mut _self: Foo) {} Box::pin(inner(self)) }",
       "inner async fn inner(mut _self: Foo) {} self Foo @ async fn inner(mut _self: Foo) {}"},
      {"fn f(&self) -> F { async fn inner(_self: (A,), _self: B) {} Box::pin(inner(self)) }",
       "inner async fn inner(_self: (A,), _self: B) {} self B "
       "@ async fn inner(_self: (A,), _self: B) {}"},
      // Other parameters are passed over; without `_self` there is no self type.
      {"fn f() -> F { async fn inner(a: u8, (_self, b): (A, B)) {} Box::pin(inner(1, x)) }",
       "inner async fn inner(a: u8, (_self, b): (A, B)) {} self - "
       "@ async fn inner(a: u8, (_self, b): (A, B)) {}"},
      {"fn f(x: u8) -> F { async fn inner(x: u8, _self: &Foo) {} Box::pin(inner(x, self)) }",
       "inner async fn inner(x: u8, _self: &Foo) {} self Foo "
       "@ async fn inner(x: u8, _self: &Foo) {}"},
      // Generic arguments of the call; the declaration after the final expression; the first
      // candidate of that name; a raw name.
      {"fn f() -> F { async fn inner<T>() {} Box::pin(inner::<u8>()) }",
       "inner async fn inner<T>() {} self - @ async fn inner<T>() {}"},
      {"fn f() -> F { Box::pin(inner()); async fn inner() {} }",
       "inner async fn inner() {} self - @ async fn inner() {}"},
      {"fn f() -> F { fn inner() {} async fn inner() { 1 } async fn inner() { 2 } "
       "Box::pin(inner()) }",
       "inner async fn inner() { 1 } self - @ async fn inner() { 1 }"},
      {"fn f() -> F { async fn r#inner() {} Box::pin(r#inner()) }",
       "inner async fn r#inner() {} self - @ async fn r#inner() {}"},
      {"fn f() -> F { async unsafe fn inner() {} Box::pin(inner()) }",
       "inner async unsafe fn inner() {} self - @ async unsafe fn inner() {}"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AsyncTraitShape, NearMissesAreNotDetected) {
  const char* cases[] = {
      // An `async fn` is instrumented as one, whatever its body.
      "async fn f() { Box::pin(async move {}) }",
      "async fn f() { async move {} }",
      // Not an async block in the pinning call.
      "fn f() -> F { Box::pin(fut) }",
      "fn f() -> F { Box::pin((async move {})) }",
      "fn f() -> F { Box::pin({ async move {} }) }",
      "fn f() -> F { Box::pin(async || {}) }",
      "fn f() -> F { Box::pin() }",
      // Other functions than `Box::pin`.
      "fn f() -> F { Pin::new(async {}) }",
      "fn f() -> F { MyBox::pin(async {}) }",
      "fn f() -> F { my::MyBox::pin(async {}) }",
      "fn f() -> F { Box::pinned(async {}) }",
      "fn f() -> F { pin(async {}) }",
      "fn f() -> F { Box::pin::inner(async {}) }",
      "fn f() -> F { BOX::pin(async {}) }",
      "fn f() -> F { <Box<_>>::pin(async {}) }",
      "fn f() -> F { <X as Tr>::Box::pin(async {}) }",
      "fn f() -> F { (Box::pin)(async {}) }",
      "fn f() -> F { Box::pin(async {}).into() }",
      // No expression statement, or the final one is something else.
      "fn f() {}",
      "fn f() { let a = async move {}; }",
      "fn f() { m!(async move {}) }",
      "fn f() -> F { async move {}.boxed() }",
      "fn f() -> F { async || {} }",
      "fn f() -> F { { async move {} } }",
      // The inner function is missing, not `async`, not directly in the body, or called by
      // another path.
      "fn f() -> F { Box::pin(inner(self)) }",
      "fn f() -> F { fn inner() {} Box::pin(inner()) }",
      "fn f() -> F { { async fn inner() {} } Box::pin(inner()) }",
      "fn f() -> F { async fn inner() {} Box::pin(self::inner()) }",
      "fn f() -> F { async fn inner() {} Box::pin(Self::inner()) }",
      "fn f() -> F { async fn inner() {} Box::pin(<X>::inner()) }",
      "fn f() -> F { async fn inner() {} Box::pin(other()) }",
      "fn f() -> F { async fn inner() {} Box::pin(r#inner2()) }",
      "fn f() -> F { async fn inner() {} MyBox::pin(inner()) }",
      "fn f() -> F { async fn inner() {} Box::pin(inner) }",
  };
  for (const char* c : cases) check(Case{c, "none"});
}

}  // namespace
}  // namespace lw::expand
