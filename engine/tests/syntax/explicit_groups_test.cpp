// Printing for a place of the expansion's own making: invisible groups whose delimiters carry
// meaning become parentheses, every other token prints as it is.
#include "syntax/explicit_groups.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax_fixture.h"

namespace lw::syn {
namespace {

// The tokens separated by spaces, an invisible group's delimiters as `«` and `»`.
std::string text(const TokenStream& s) {
  std::string out;
  for (const Token& t : s.tokens()) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::Ident: out += t.ident_text(); break;
      case TokenKind::Literal: out += t.text; break;
      case TokenKind::Punct: out += t.ch; break;
      case TokenKind::Open: out += t.delim == Delimiter::None ? "«" : std::string(1, open_char(t.delim)); break;
      case TokenKind::Close: out += t.delim == Delimiter::None ? "»" : std::string(1, close_char(t.delim)); break;
    }
  }
  return out;
}

// A row names its parser because the text does not say which grammar it belongs to: `&$(x)` could
// be an expression, a type or a pattern.
enum class Reader { Expr, Type, Pat };

// In an expression, a group becomes parentheses when it is an operand beside a prefix, binary or
// postfix operator and holds more than one tree, as in `$(1 + 2) * 2`. An argument, an array
// element or the right side of `=` is already set off and stays a group. In a type, `dyn A + Send`
// after `&` gets parentheses but the path `Vec<u8>` does not. Nested groups such as `$($(1 + 2))`
// end up as one pair, and macro arguments are left alone.
TEST(ExplicitGroups, OperandGroupsOfSeveralTreesGetParentheses) {
  struct Case {
    Reader reader;
    const char* source;  // `$( )` is an invisible group
    const char* expected;
  };
  const Case cases[] = {
      {Reader::Expr, "$(1 + 2) * 2", "( 1 + 2 ) * 2"},
      {Reader::Expr, "2 * $(1 + 2)", "2 * ( 1 + 2 )"},
      {Reader::Expr, "$($(1 + 2)) * 2", "( 1 + 2 ) * 2"},
      {Reader::Expr, "-$(a + b)", "- ( a + b )"},
      {Reader::Expr, "$(-1).abs()", "( - 1 ) . abs ( )"},
      {Reader::Expr, "$(a + b) as u8", "( a + b ) as u8"},
      {Reader::Expr, "$(|| 1)()", "( | | 1 ) ( )"},
      {Reader::Expr, "$(a.b)[0]?", "( a . b ) [ 0 ] ?"},
      // One tree, the whole expression, or a place the group cannot be taken apart: as it is.
      {Reader::Expr, "$(x) * 2", "« x » * 2"},
      {Reader::Expr, "$((a + b)) * 2", "« ( a + b ) » * 2"},
      {Reader::Expr, "$(a + b)", "« a + b »"},
      {Reader::Expr, "f($(a + b), [$(c - d)])", "f ( « a + b » , [ « c - d » ] )"},
      {Reader::Expr, "x = $(a + b)", "x = « a + b »"},
      {Reader::Expr, "m!($(a + b) * 2)", "m ! ( « a + b » * 2 )"},
      {Reader::Type, "&$(dyn A + Send)", "& ( dyn A + Send )"},
      {Reader::Type, "*const $(impl A + B)", "* const ( impl A + B )"},
      {Reader::Type, "&$(Vec<u8>)", "& « Vec < u8 > »"},
      {Reader::Pat, "&$(mut x)", "& ( mut x )"},
      {Reader::Pat, "&$(A | B)", "& ( A | B )"},
      {Reader::Pat, "&$(x)", "& « x »"},
  };
  for (const Case& c : cases) {
    SpanTable spans;
    TokenStream s = testing::with_invisible_groups(c.source, spans);
    Expected<Tree> r = parse_all(s, [&](Parser& p) {
      switch (c.reader) {
        case Reader::Expr: return parse_expr(p);
        case Reader::Type: return parse_type(p);
        case Reader::Pat: return parse_pat(p);
      }
      // No enumerator leads here; the lambda still needs a return on the path past the switch.
      return parse_expr(p);
    });
    ASSERT_TRUE(r.ok()) << c.source << ": " << r.error().first_text();
    EXPECT_EQ(text(to_tokens_explicit(r->top())), c.expected) << c.source;
  }
}

TEST(ExplicitGroups, ParenthesesTakeTheGroupsSpans) {
  SpanTable spans;
  TokenStream s = testing::with_invisible_groups("$(1 + 2) * 2", spans);
  Expected<Tree> r = parse_all(s, parse_expr);
  ASSERT_TRUE(r.ok());
  TokenStream out = to_tokens_explicit(r->top());
  const Token& open = out.tokens().front();
  // Index 4 is the closer in both streams: the opener, `1`, `+`, `2`, then the closer. Swapping
  // delimiters one for one leaves the later indices unchanged.
  const Token& close = out.tokens()[4];
  ASSERT_TRUE(open.is_open(Delimiter::Parenthesis) && close.is_close());
  EXPECT_EQ(open.span, s.tokens().front().span);
  EXPECT_EQ(close.span, s.tokens()[4].span);
  // An opener holds the index of its closer, which has to be right in the rewritten stream too.
  EXPECT_EQ(open.match, 4u);
}

}  // namespace
}  // namespace lw::syn
