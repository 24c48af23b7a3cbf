// Nesting: input nested 100,000 levels deep is an error value ("nesting too deep"), never a
// stack overflow; long flat input (many elements, statements, arms, alternatives) parses.
//
// Operator chains (`a + a + ...`, `x.f().f()...`, `x as T as T ...`) are read by a loop: each
// operator nests the tree one level deeper, and as no walker of the flat tree recurses, a chain
// of 100,000 operators parses, prints and compares like any other input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

using testing::parse_with;
using testing::round_trips;

// Both tests use the same count, so what separates their outcomes is the shape of the input and
// not its length.
constexpr int kDeep = 100000;

// Reserves the final size first, so the text is built in one allocation: `a = 1; ` repeated
// 100,000 times takes 700,000 bytes. n must not be negative, as it is converted to size_t for the
// product.
std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// `before`, then `s` n times, then `after`.
std::string around(std::string_view before, std::string_view s, int n, std::string_view after) {
  std::string out;
  out.reserve(before.size() + s.size() * n + after.size());
  out.append(before);
  for (int i = 0; i < n; ++i) out.append(s);
  out.append(after);
  return out;
}

// `open` n times, `middle`, `close` n times.
std::string nest(std::string_view open, std::string_view middle, std::string_view close, int n) {
  // With `(`, `x`, `)` and n = 2 this gives `((x))`. The closers are one repeated string, so an
  // opener with several brackets needs its closer written in reverse order.
  std::string out = repeat(open, n);
  out.append(middle);
  out.append(repeat(close, n));
  return out;
}

enum class Reader { Expr, Stmts, Pat };
enum class Outcome { TooDeep, Parses };

// parse_expr and parse_pat return a node and can be passed on directly. Statements take the longer
// way after the switch.
testing::Parsed run(Reader reader, std::string_view source) {
  switch (reader) {
    case Reader::Expr: return parse_with(source, [](Parser& p) { return parse_expr(p); });
    case Reader::Pat: return parse_with(source, [](Parser& p) { return parse_pat(p); });
    case Reader::Stmts: break;
  }
  // parse_stmts returns a status, so a Block node is opened around it to give the statements a
  // parent and the caller a node.
  return parse_with(source, [](Parser& p) -> Expected<NodeId> {
    Marker block = p.start();
    LW_TRY_STATUS(parse_stmts(p));
    return p.finish(block, NodeKind::Block);
  });
}

struct Case {
  const char* name;
  Reader reader;
  // A function and not a string, so that each text is built when its case is checked and freed
  // afterwards; the table itself stays small.
  std::function<std::string()> source;
  Outcome outcome;
};

// The ASSERT lines leave only this function, so a failing case doesn't keep the following ones
// from running.
void check(const Case& c) {
  std::string source = c.source();
  testing::Parsed r = run(c.reader, source);
  // Checked on its own, so that a failure in the lexer can't be taken for the parser's depth
  // error.
  ASSERT_TRUE(r.lexed) << c.name;
  if (c.outcome == Outcome::Parses) {
    EXPECT_TRUE(r.ok()) << c.name << ": " << testing::error_of(r);
    EXPECT_TRUE(round_trips(r)) << c.name;
  } else {
    ASSERT_FALSE(r.node.ok()) << c.name;
    // Looks for the message anywhere in the text, so the position reported with it doesn't matter.
    EXPECT_NE(r.node.error().first_text().find("nesting too deep"), std::string::npos)
        << c.name << ": " << r.node.error().first_text();
  }
}

// The cases nest in two ways: with brackets around the middle, or with prefixes such as `!`, `&`
// and `|| `, where each one takes the rest of the input as its operand. Assignments belong here
// because they group to the right: in `a = a = a` the second `=` lies inside the right side of the
// first. Additions group to the left and are in the other test.
TEST(DepthTest, DeepInputIsAnError) {
  const Case cases[] = {
      {"parentheses", Reader::Expr, [] { return nest("(", "x", ")", kDeep); }, Outcome::TooDeep},
      {"tuples", Reader::Expr, [] { return nest("(", "x", ",)", kDeep); }, Outcome::TooDeep},
      {"arrays", Reader::Expr, [] { return nest("[", "x", "]", kDeep); }, Outcome::TooDeep},
      {"blocks", Reader::Expr, [] { return nest("{", "x", "}", kDeep); }, Outcome::TooDeep},
      {"closures", Reader::Expr, [] { return around("", "|| ", kDeep, "x"); }, Outcome::TooDeep},
      {"negations", Reader::Expr, [] { return around("", "- ", kDeep, "x"); }, Outcome::TooDeep},
      {"nots", Reader::Expr, [] { return around("", "!", kDeep, "x"); }, Outcome::TooDeep},
      {"borrows", Reader::Expr, [] { return around("", "&", kDeep, "x"); }, Outcome::TooDeep},
      {"boxes", Reader::Expr, [] { return around("", "box ", kDeep, "x"); }, Outcome::TooDeep},
      {"prefix ranges", Reader::Expr, [] { return around("", ".. ", kDeep, "x"); },
       Outcome::TooDeep},
      {"assignments", Reader::Expr, [] { return around("", "a = ", kDeep, "a"); },
       Outcome::TooDeep},
      {"calls in arguments", Reader::Expr, [] { return nest("f(", "x", ")", kDeep); },
       Outcome::TooDeep},
      {"nested ifs", Reader::Expr, [] { return nest("if a { ", "x", " }", kDeep); },
       Outcome::TooDeep},
      {"else-if chain", Reader::Expr, [] { return around("", "if a {} else ", kDeep, "{}"); },
       Outcome::TooDeep},
      {"nested matches", Reader::Expr,
       [] { return nest("match a { _ => ", "x", " }", kDeep); }, Outcome::TooDeep},
      {"nested loops in statements", Reader::Stmts,
       [] { return nest("loop { ", "x", " }", kDeep); }, Outcome::TooDeep},
      {"nested lets", Reader::Stmts,
       [] { return nest("let x = { ", "x", " };", kDeep); }, Outcome::TooDeep},
      {"pattern references", Reader::Pat, [] { return around("", "&", kDeep, "x"); },
       Outcome::TooDeep},
      {"pattern tuples", Reader::Pat, [] { return nest("(", "x", ",)", kDeep); },
       Outcome::TooDeep},
      {"pattern slices", Reader::Pat, [] { return nest("[", "x", "]", kDeep); },
       Outcome::TooDeep},
      {"tuple-struct patterns", Reader::Pat, [] { return nest("S(", "x", ")", kDeep); },
       Outcome::TooDeep},
      {"bindings", Reader::Pat, [] { return around("", "x @ ", kDeep, "_"); }, Outcome::TooDeep},
  };
  for (const Case& c : cases) check(c);
}

// Lists built from `a, ` end in a comma before the closing bracket, so these cases also need
// trailing commas to be accepted.
TEST(DepthTest, LongFlatInputParses) {
  const Case cases[] = {
      {"array elements", Reader::Expr, [] { return around("[", "a, ", kDeep, "]"); },
       Outcome::Parses},
      {"call arguments", Reader::Expr, [] { return around("f(", "a, ", kDeep, ")"); },
       Outcome::Parses},
      {"statements", Reader::Stmts, [] { return repeat("a = 1; ", kDeep); }, Outcome::Parses},
      {"match arms", Reader::Expr,
       [] { return around("match x { ", "1 => {} ", kDeep, "}"); }, Outcome::Parses},
      {"alternatives", Reader::Pat, [] { return around("", "A | ", kDeep, "A"); },
       Outcome::Parses},
      {"struct fields", Reader::Expr, [] { return around("S { ", "a: 1, ", kDeep, "}"); },
       Outcome::Parses},
      // chains: as long as the other flat input
      {"additions", Reader::Expr, [] { return around("", "a + ", kDeep, "a"); },
       Outcome::Parses},
      {"mixed operators", Reader::Expr, [] { return around("", "a * b + ", kDeep, "a"); },
       Outcome::Parses},
      {"method calls", Reader::Expr, [] { return around("x", ".f()", kDeep, ""); },
       Outcome::Parses},
      {"calls", Reader::Expr, [] { return around("f", "()", kDeep, ""); }, Outcome::Parses},
      {"casts", Reader::Expr, [] { return around("x", " as T", kDeep, ""); }, Outcome::Parses},
      {"tries", Reader::Expr, [] { return around("x", "?", kDeep, ""); }, Outcome::Parses},
      {"chains in first operands", Reader::Expr,
       [] {
         std::string s = "a";
         // Each round puts the text so far in parentheses and adds 125 additions after it. The
         // brackets end up 62 deep, while the tree is 62 * 126 = 7812 levels deep, since each
         // round adds one parenthesis node and 125 binary nodes. Assigning to s is fine although
         // around reads it through a view, because the new string is complete before s changes.
         for (int level = 0; level < 62; ++level) s = around("(", s, 1, ")" + repeat(" + a", 125));
         return s;
       },
       Outcome::Parses},
      {"chains in first right operands", Reader::Expr,
       [] {
         std::string s = "a";
         for (int level = 0; level < 62; ++level) {
           // Here the parentheses are the right operand of the first `+`, so the parser is already
           // inside one chain when it meets the next. A round adds 126 additions, 7812 in all.
           s = around("a + (", s, 1, ")" + repeat(" + a", 125));
         }
         return s;
       },
       Outcome::Parses},
      {"method chains in receivers", Reader::Expr,
       [] {
         std::string s = "x";
         // The same shape with postfix calls: 62 rounds of 125 make 7750 method calls around one
         // `x`.
         for (int level = 0; level < 62; ++level) s = around("(", s, 1, ")" + repeat(".f()", 125));
         return s;
       },
       Outcome::Parses},
      // chains whose first operand, or first right operand, holds a long chain in brackets
      {"a chain of 200 additions", Reader::Expr, [] { return around("", "a + ", 200, "a"); },
       Outcome::Parses},
      {"a chain of 200 method calls", Reader::Expr, [] { return around("x", ".f()", 200, ""); },
       Outcome::Parses},
      {"a chain of 1000 additions", Reader::Expr, [] { return around("", "a + ", 1000, "a"); },
       Outcome::Parses},
      {"a chain of 1000 method calls in a block", Reader::Stmts,
       [] { return around("{ x", ".f()", 1000, " }"); }, Outcome::Parses},
      {"100 nested parentheses", Reader::Expr, [] { return nest("(", "x", ")", 100); },
       Outcome::Parses},
      {"40 nested closures in calls", Reader::Expr,
       [] { return nest("f(|x| { ", "x", " })", 40); }, Outcome::Parses},
  };
  // The last two rows keep the depth limit from being set too low: 100 parentheses must parse, and
  // so must 40 levels that each consist of a call, a closure and a block.
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace lw::syn
