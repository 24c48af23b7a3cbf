// `fields(...)`: parsing the entries, emitting them in the framework's field syntax, the name
// access of the span construction, and the in-place rewriting of values.
#include "attr/fields.h"

#include <gtest/gtest.h>

#include "attr_test_util.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "syntax/rewrite.h"

namespace lw::attr {
namespace {

using testing::Case;
using testing::outcome;
using testing::parse_args;

// Parameterised over a table row, so one test body serves both tables below: `outcome` gives the
// emitted summary when the parse succeeds and "message @ line:column" when it fails. A row that
// should be rejected but parses therefore fails on the text comparison, and the other way round.
class FieldList : public ::testing::TestWithParam<Case> {};

TEST_P(FieldList, Outcome) {
  auto p = parse_args(GetParam().input);
  EXPECT_EQ(outcome(*p), GetParam().expected) << GetParam().input;
}

// Which wrapper a value gets depends on the sigils. `?` gives `debug`, `%` gives `display`, and a
// sigil on the value wins over one on the name: `%a = ?x` emits `debug (& x)`. Without either
// sigil a value goes through `to_field_value`. A bare name is emitted as `Empty`, but with a sigil
// it becomes its own value, so `?a` borrows `a`. A comma is emitted only where one was written,
// hence the trailing one for `(a,)`.
INSTANTIATE_TEST_SUITE_P(
    Emitted, FieldList,
    ::testing::Values(
        Case{"fields()", "fields: "},
        Case{"fields(a)", "fields: a = :: logweave :: field :: Empty"},
        Case{"fields(a,)", "fields: a = :: logweave :: field :: Empty ,"},
        Case{"fields(?a)", "fields: a = :: logweave :: field :: debug (& a)"},
        Case{"fields(%a, ?b,)", "fields: a = :: logweave :: field :: display (& a) , b = :: logweave :: field :: debug (& b) ,"},
        Case{"fields(a = 1)", "fields: a = :: logweave :: field :: Value :: to_field_value (& 1)"},
        Case{"fields(a = ?x)", "fields: a = :: logweave :: field :: debug (& x)"},
        Case{"fields(?a = x)", "fields: a = :: logweave :: field :: debug (& x)"},
        Case{"fields(%a = b)", "fields: a = :: logweave :: field :: display (& b)"},
        Case{"fields(?a = %x)", "fields: a = :: logweave :: field :: display (& x)"},
        Case{"fields(%a = ?x)", "fields: a = :: logweave :: field :: debug (& x)"},
        Case{"fields(a.b.c = 1)", "fields: a . b . c = :: logweave :: field :: Value :: to_field_value (& 1)"},
        Case{"fields(type = 1, self.x = 2, r#fn = 3)",
             "fields: type = :: logweave :: field :: Value :: to_field_value (& 1) , self . x = :: logweave :: field :: Value :: to_field_value (& 2) , r#fn = :: logweave :: field :: Value :: to_field_value (& 3)"},
        Case{"fields({ NAME } = 1)", "fields: {NAME} = :: logweave :: field :: Value :: to_field_value (& 1)"},
        Case{"fields({ NAME })", "fields: {NAME} = :: logweave :: field :: Empty"},
        Case{"fields(%{ A::B })", "fields: % {A :: B}"},
        Case{"fields(a = f(x, y), b = [1, 2]), skip_all",
             "skip_all | fields: a = :: logweave :: field :: Value :: to_field_value (& f (x , y)) , b = :: logweave :: field :: Value :: to_field_value (& [1 , 2])"},
        // A value that binds less tightly than `&` is borrowed whole; a place keeps its dots.
        Case{"fields(a = x + 1, b = x as u8, c = -x, ?d.e)",
             "fields: a = :: logweave :: field :: Value :: to_field_value (& (x + 1)) , b = :: logweave :: field :: Value :: to_field_value (& (x as u8)) , c = :: logweave :: field :: Value :: to_field_value (& - x) , d . e = :: logweave :: field :: debug (& d . e)"}));

// Where input runs out decides the position. Inside a group the error sits on the closing
// delimiter: in `fields(a.)` that is column 10. For a bare `fields` no group encloses the end, so
// it falls on the call site. Errors about a wrong token point at that token, as with `b` at column
// 10 in `fields(a b)`.
INSTANTIATE_TEST_SUITE_P(
    Rejected, FieldList,
    ::testing::Values(
        Case{"fields", "unexpected end of input, expected parentheses @ call site"},
        Case{"fields = a", "expected parentheses @ 1:8"},
        Case{"fields[a]", "expected parentheses @ 1:7"},
        Case{"fields(a b)", "expected `,` @ 1:10"},
        Case{"fields(a.)", "unexpected end of input, expected ident @ 1:10"},
        Case{"fields(a.1)", "expected ident @ 1:10"},
        Case{"fields(1)", "expected ident @ 1:8"},
        Case{"fields(a, , b)", "expected ident @ 1:11"},
        Case{"fields(?)", "unexpected end of input, expected ident @ 1:9"},
        Case{"fields(a =)", "unexpected end of input, expected an expression @ 1:11"},
        Case{"fields(a = ?, b)", "expected an expression @ 1:13"},
        Case{"fields({})", "unexpected end of input, expected an expression @ 1:9"},
        Case{"fields({ a b })", "unexpected token, expected `}` @ 1:12"}));

// Checks spans by token index, so the text and the token count are asserted first: a change in the
// emitted shape stops the test there instead of comparing the wrong tokens.
TEST(Fields, GeneratedTokensAtTheCallSiteOrTheValueUserTokensKeepTheirSpans) {
  auto p = parse_args("fields(%a = b, c)");
  ASSERT_TRUE(p->ok()) << p->error();
  TokenStream s = p->args().fields->tokens();
  ASSERT_EQ(testing::text_of(s),
            "a = :: logweave :: field :: display (& b) , c = :: logweave :: field :: Empty");
  // Each `::` counts as two punctuation tokens. The first field takes indices 0 to 14, its comma
  // is 15, and `c = ::logweave::field::Empty` fills 16 to 26.
  ASSERT_EQ(s.size(), 27u);
  const auto& t = s.tokens();
  EXPECT_EQ(p->pos(t[0].span), "1:9");      // a
  EXPECT_TRUE(t[1].span.is_call_site());    // =
  // `::logweave::field::display(` and `)`: located at `b`; `&` with the span of `b` itself.
  for (size_t i : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 14u}) {
    EXPECT_EQ(t[i].span, Span::located_at(t[13].span)) << i;
  }
  EXPECT_EQ(t[12].span, t[13].span);        // &
  EXPECT_EQ(p->pos(t[13].span), "1:13");    // b
  EXPECT_EQ(p->pos(t[15].span), "1:14");    // , as written
  EXPECT_EQ(p->pos(t[16].span), "1:16");    // c
  // `c` has no value to be located at, so everything generated after its name stays at the call
  // site.
  for (size_t i = 17; i < t.size(); ++i) {
    EXPECT_TRUE(t[i].span.is_call_site()) << i;
    if (t[i].is_punct()) {
      // Only the first colon of a `::` pair is joint; the second is followed by an identifier and
      // stands alone, as does `=`. Reading `t[i + 1]` stays in range because the last token is the
      // identifier `Empty`.
      bool first_colon = t[i].is_punct(':') && t[i + 1].is_punct(':');
      EXPECT_EQ(t[i].spacing, first_colon ? Spacing::Joint : Spacing::Alone) << i;
    }
  }
  // A value of several tokens: located from its first token to its last; its parentheses have
  // those two spans.
  auto sum = parse_args("fields(a = x + 1)");
  ASSERT_TRUE(sum->ok()) << sum->error();
  TokenStream v = sum->args().fields->tokens();
  ASSERT_EQ(testing::text_of(v), "a = :: logweave :: field :: Value :: to_field_value (& (x + 1))");
  const auto& vt = v.tokens();
  // Indices 0 to 13 run from `a` to `to_field_value`, 14 is the call's parenthesis, 15 is `&`, and
  // 16 to 20 are `(x + 1)`.
  const Span x = vt[17].span, one = vt[19].span;
  ASSERT_EQ(sum->pos(x), "1:12");
  EXPECT_EQ(vt[2].span, Span::located_at(Span::join(x, one)));
  EXPECT_EQ(vt[15].span, x);  // &
  EXPECT_EQ(vt[16].span, x);  // (
  EXPECT_EQ(vt[20].span, one);  // )
}

// The braces are still emitted but carry the call-site span, not the position they were written
// at; only the name inside keeps its own position.
TEST(Fields, BracedNameKeepsItsBraces) {
  auto braced = parse_args("fields({ K })");
  ASSERT_TRUE(braced->ok()) << braced->error();
  TokenStream b = braced->args().fields->tokens();
  EXPECT_TRUE(b.tokens()[0].is_open(Delimiter::Brace));
  EXPECT_TRUE(b.tokens()[0].span.is_call_site());
  EXPECT_TRUE(b.tokens()[2].span.is_call_site());
  EXPECT_EQ(braced->pos(b.tokens()[1].span), "1:10");
}

struct NameCase {
  std::string input;     // one field
  // Empty for a braced name, which has no identifiers to join; the test uses that to choose its
  // branch.
  std::string text;      // FieldName::text
};

TEST(Fields, NameAccess) {
  const NameCase cases[] = {
      {"fields(a)", "a"},     {"fields(?a = 1)", "a"}, {"fields(a.a)", "a.a"},
      {"fields(a.b)", "a.b"}, {"fields(b.a)", "b.a"},  {"fields(r#a)", "r#a"},
      {"fields({ a })", ""},
  };
  for (const NameCase& c : cases) {
    auto p = parse_args(c.input);
    ASSERT_TRUE(p->ok()) << c.input << ": " << p->error();
    const Fields& f = *p->args().fields;
    // Guards the access to `items[0]` below.
    ASSERT_EQ(f.size(), 1u);
    const FieldName& n = f.items[0].field.name;
    EXPECT_EQ(n.text(), c.text) << c.input;
    // True for a single identifier too: `a` counts as dotted although it holds no dot.
    EXPECT_EQ(n.is_dotted(), !c.text.empty()) << c.input;
    if (n.is_dotted()) {
      // Finds the expected column by searching for the name's first letter, which works only while
      // that letter does not occur in `fields(`. For `fields(?a = 1)` the `a` is at offset 8, so
      // column 9.
      EXPECT_EQ(p->pos(n.first_ident()->span), "1:" + std::to_string(c.input.find(c.text[0]) + 1));
      // Without a dot `rfind` returns `npos`, and adding 1 wraps to 0, so the whole text is
      // compared. For `a.b` it gives offset 2, that is `b`. `ident_text` puts the `r#` back, which
      // the `r#a` row needs.
      EXPECT_EQ(n.last_ident()->ident_text(), c.text.substr(c.text.rfind('.') + 1));
    } else {
      EXPECT_EQ(n.first_ident(), nullptr);
      ASSERT_FALSE(n.expr().is_null());
    }
  }
}

// The span construction replaces values by rewritten ones (their tokens renamed, parsed
// again); names and value-less fields stay, and a copy taken before keeps the values it had.
class Rename : public syn::Rewriter {
 public:
  // Renames plain `x` to `y` under the same span and passes other tokens through; a raw `r#x`
  // would not match.
  void ident(const Token& t, TokenStream& out) override {
    out.push(t.is_ident_text("x") ? Token::ident("y", t.span) : t);
  }
};

TEST(Fields, ValuesCanBeReplacedByRewrittenOnes) {
  auto p = parse_args("fields(x = x + 1, ?x, z = f(x))");
  ASSERT_TRUE(p->ok()) << p->error();
  Fields& f = *p->args().fields;
  // Copied before the loop, so that the last check can show that assigning new values to `f`
  // leaves the copy alone.
  Fields before = f;
  Rename r;
  for (auto& item : f.items) {
    // `?x` has no stored value: its `& x` is made from the name when emitting, so it still reads
    // `x` afterwards.
    if (!item.field.value) continue;
    // Rewriting yields a flat token stream, which has to be parsed as one whole expression before
    // it can be stored as a value again.
    Expected<syn::Tree> value = syn::parse_all(syn::rewritten(item.field.value->root(), r),
                                                [](syn::Parser& q) { return syn::parse_expr(q); });
    ASSERT_TRUE(value.ok());
    item.field.value = std::move(value).value();
  }
  // The name `x` of the first field survives because only value trees went through the rewriter.
  // The sum is still parenthesised after the round trip, so the new tree is treated as the same
  // kind of expression.
  EXPECT_EQ(testing::text_of(f.tokens()), "x = :: logweave :: field :: Value :: to_field_value (& (y + 1)) , x = :: logweave :: field :: debug (& x) , z = :: logweave :: field :: Value :: to_field_value (& f (y))");
  EXPECT_EQ(testing::text_of(before.tokens()), "x = :: logweave :: field :: Value :: to_field_value (& (x + 1)) , x = :: logweave :: field :: debug (& x) , z = :: logweave :: field :: Value :: to_field_value (& f (x))");
}

}  // namespace
}  // namespace lw::attr
