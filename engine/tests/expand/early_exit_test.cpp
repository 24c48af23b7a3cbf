#include "expand/early_exit.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

TEST(EarlyExit, ReturnsTriesAndMacrosOutsideNestedBodies) {
  struct Case {
    const char* body;  // the statements between a function's braces
    bool may_exit;
  } cases[] = {
      {"", false},
      {"1", false},
      {"let a = f(x); a.b().c[0] + 1", false},
      {"if a { b } else { c }", false},
      {"loop { break 3; }", false},
      {"'outer: for i in v { if i > 2 { break 'outer; } continue; }", false},
      {"return 1", true},
      {"if a { return; } b", true},
      {"match a { Some(x) => x, None => return 0 }", true},
      {"let a = f()?; a", true},
      {"g(h()?)", true},
      {"{ { { x? } } }", true},
      {"unsafe { return p.read() }", true},
      {"let Some(x) = o else { return None; }; x", true},
      {"become f()", true},
      // Closures, async and gen blocks, items: their exits are their own.
      {"let f = |x: u8| { return x; }; f(1)", false},
      {"v.iter().map(|s| s.parse::<u8>()).collect::<Result<Vec<_>, _>>()", false},
      {"v.iter().map(|s| Ok(s.parse::<u8>()?)).count()", false},
      {"let f = move || -> Result<(), E> { g()?; Ok(()) }; 0", false},
      {"let fut = async { x.await?; Ok(()) }; fut", false},
      {"let fut = async move { return 1 }; fut", false},
      {"fn inner() -> u8 { return 1; } inner()", false},
      {"impl T { fn m(&self) -> Option<u8> { self.0? ; None } } 0", false},
      {"const C: u8 = { 1 }; struct S; C", false},
      {"|x| x; x?", true},  // after the closure, at the body's own level
      {"c || d?", true},
      // Macros: the standard library's known ones are looked into, anything else may exit.
      {"println!(\"{}\", a); assert_eq!(a, 1); vec![1, 2].len()", false},
      {"std::println!(\"x\"); ::core::assert!(true); format!(\"{a:?}\")", false},
      {"panic!(\"no\")", false},
      {"write!(f, \"{}\", x).unwrap()", false},
      {"println!(\"{}\", f()?)", true},
      {"assert!({ return; })", true},
      {"bail!(\"no\")", true},
      {"my::println!(\"x\")", true},
      {"try!(f())", true},
      {"logweave::info!(\"x\")", true},
      {"include!(\"code.rs\")", true},
      {"macro_rules! m { () => { return 1 }; } 1", false},  // a definition is no exit
      {"macro_rules! m { () => { return 1 }; } m!()", true},
      {"let v: Vec<u8> = vec![]; v.len()", false},
      // Attributes are no code.
      {"#[allow(clippy::needless_return)] let a = 1; a", false},
      // A body that does not parse may do anything.
      {"let = ;", true},
  };
  for (const Case& c : cases) {
    auto src = testing::lex_source(c.body);
    EXPECT_EQ(body_may_exit_early(src->tokens), c.may_exit) << c.body;
  }
}

TEST(EarlyExit, DeepBodiesAreWalkedWithoutRecursion) {
  // Nested blocks as deep as the grammar goes, a `?` in the innermost one.
  std::string body;
  for (int i = 0; i < 200; ++i) body += "{ ";
  body += "x?";
  for (int i = 0; i < 200; ++i) body += " }";
  auto src = testing::lex_source(body);
  EXPECT_TRUE(body_may_exit_early(src->tokens));
}

}  // namespace
}  // namespace lw::expand
