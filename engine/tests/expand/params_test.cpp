/*
 * Checks which function parameters become span fields and with what tokens.
 * RecordType::parse_from_ty looks at a declared type and picks between a direct Value call and the
 * debug wrapper; recorded_params goes through the parameter list and pairs bound names with a
 * choice; field_tokens turns one such pair into `name = wrapper(&name)`. The tests parse small
 * functions or types from text and follow this path, first comparing printed tokens and then
 * spans, because printed text cannot show where an error would be reported.
 */
#include "expand/params.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

// The field tokens of every recorded parameter of `fn f(PARAMS) {}`, joined by ", ".
std::string fields_of(const std::string& params, bool has_self_type = false) {
  auto src = lex_source("fn f(" + params + ") {}");
  syn::Tree item = testing::parse_item_node(src->tokens);
  // A failed parse becomes a text that no row expects, so the caller's comparison fails and prints
  // it. An empty string would not do, since rows such as `_: u8` expect exactly that.
  if (!item) return "<does not parse>";
  std::string out;
  for (const RecordedParam& r :
       recorded_params(testing::item_fn_of(item).sig().params(), has_self_type)) {
    // The separator has to match the spacing canon gives a comma, because the joined text is
    // compared with canon's output.
    if (!out.empty()) out += " , ";
    if (r.conditional) out += "cfg ";
    out += text_of(field_tokens(r));
  }
  return out;
}

TEST(RecordType, FromTheDeclaredType) {
  // The outermost shape decides. References are looked through, so `&&mut u8` reaches `u8`, but
  // parentheses are not, so `(u8)` is Debug. The arguments of a path play no part:
  // `Wrapping<Vec<u8>>` is Value although `Vec<u8>` alone is Debug. A name that is not recognised,
  // such as `U8`, falls back to Debug.
  struct Case {
    const char* type;
    RecordType expected;
  } cases[] = {
      {"u8", RecordType::Value},
      {"&str", RecordType::Value},
      {"&'static str", RecordType::Value},
      {"&&mut u8", RecordType::Value},
      {"String", RecordType::Value},
      {"std::num::NonZeroU64", RecordType::Value},
      {"Wrapping<i32>", RecordType::Value},
      {"std::num::Wrapping<Vec<u8>>", RecordType::Value},
      {"<T as Tr>::u32", RecordType::Value},
      {"bool", RecordType::Value},
      {"f64", RecordType::Value},
      {"my::String", RecordType::Value},  // only the last identifier counts
      {"char", RecordType::Debug},
      {"Option<u8>", RecordType::Debug},
      {"Box<u8>", RecordType::Debug},
      {"Vec<u8>", RecordType::Debug},
      {"(u8, u8)", RecordType::Debug},
      {"()", RecordType::Debug},
      {"[u8; 4]", RecordType::Debug},
      {"[u8]", RecordType::Debug},
      {"*const u8", RecordType::Debug},
      {"(u8)", RecordType::Debug},
      {"impl Display", RecordType::Debug},
      {"dyn Display", RecordType::Debug},
      {"fn() -> u8", RecordType::Debug},
      {"!", RecordType::Debug},
      {"_", RecordType::Debug},
      {"string", RecordType::Debug},  // case matters
      {"U8", RecordType::Debug},
  };
  for (const Case& c : cases) {
    auto src = lex_source(c.type);
    syn::Tree ty = testing::parse_type_node(src->tokens);
    ASSERT_TRUE(ty) << c.type;
    EXPECT_EQ(RecordType::parse_from_ty(ty.root().cast<syn::Type>()), c.expected) << c.type;
  }
}

// The name recorded is the one the body can use: `y: py` records `py`, not the field `y`. Tuple,
// struct and reference patterns are walked into, `all @ (a, b)` records just `all`, and `_`, `..`
// and slice patterns give nothing. Names found inside a tuple or struct pattern use debug even
// when their own type is `u8`, while `&count: &u8` keeps Value.
TEST(RecordedParams, FieldTokensOfEachParameterShape) {
  // The `cfg` mark depends on the attribute's path being exactly `cfg` or `cfg_attr`, so
  // `#[x::cfg]` and `#[cfgx]` do not set it. A marked pattern passes the mark to the names in it,
  // as `(a, b)` shows.
  struct Case {
    const char* params;
    const char* fields;
  } cases[] = {
      {"count: u8", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"count: &str", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"count: &'static str", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"count: String", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"count: std::num::NonZeroU64", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"count: Wrapping<i32>", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"count: char", "count = ::logweave::field::debug(&count)"},
      {"count: Option<u8>", "count = ::logweave::field::debug(&count)"},
      {"count: [u8; 4]", "count = ::logweave::field::debug(&count)"},
      {"count: impl Display", "count = ::logweave::field::debug(&count)"},
      {"mut count: u8", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"ref mut count: u8", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"_count: u8", "_count = ::logweave::field::Value::to_field_value(&_count)"},
      {"r#type: u8", "r#type = ::logweave::field::Value::to_field_value(&r#type)"},
      {"_: u8", ""},
      {"(a, b): (u8, u8)",
       "a = ::logweave::field::debug(&a) , b = ::logweave::field::debug(&b)"},
      {"Point { x, y: py, .. }: Point",
       "x = ::logweave::field::debug(&x) , py = ::logweave::field::debug(&py)"},
      {"Point { ref mut x, .. }: Point", "x = ::logweave::field::debug(&x)"},
      {"Wrapper(inner): Wrapper<u8>", "inner = ::logweave::field::debug(&inner)"},
      {"&count: &u8", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"&mut count: &mut u8", "count = ::logweave::field::Value::to_field_value(&count)"},
      {"&(a, b): &(u8, u8)",
       "a = ::logweave::field::debug(&a) , b = ::logweave::field::debug(&b)"},
      {"(a, (b, _)): (u8, (u8, u8))",
       "a = ::logweave::field::debug(&a) , b = ::logweave::field::debug(&b)"},
      {"[a, b]: [u8; 2]", ""},
      {"all @ (a, b): (u8, u8)", "all = ::logweave::field::debug(&all)"},
      {"(..): ()", ""},
      {"&self", "self = ::logweave::field::debug(&self)"},
      {"mut self", "self = ::logweave::field::debug(&self)"},
      {"self: Box<Self>", "self = ::logweave::field::debug(&self)"},
      {"&self, a: u8, (b, c): (u8, u8)",
       "self = ::logweave::field::debug(&self) , a = ::logweave::field::Value::to_field_value(&a) , b = ::logweave::field::debug(&b) , "
       "c = ::logweave::field::debug(&c)"},
      {"#[attr] a: u8", "a = ::logweave::field::Value::to_field_value(&a)"},
      // Parameters that may be compiled out are marked.
      {"#[cfg(x)] a: u8, b: u8", "cfg a = ::logweave::field::Value::to_field_value(&a) , b = ::logweave::field::Value::to_field_value(&b)"},
      {"#[cfg_attr(x, allow(unused))] (a, b): (u8, u8)",
       "cfg a = ::logweave::field::debug(&a) , cfg b = ::logweave::field::debug(&b)"},
      {"#[cfg(x)] &self", "cfg self = ::logweave::field::debug(&self)"},
      {"#[allow(unused)] #[cfg(x)] a: u8", "cfg a = ::logweave::field::Value::to_field_value(&a)"},
      {"#[x::cfg] a: u8, #[cfgx] b: u8", "a = ::logweave::field::Value::to_field_value(&a) , b = ::logweave::field::Value::to_field_value(&b)"},
      {"_self: &Foo", "_self = ::logweave::field::debug(&_self)"},
  };
  for (const Case& c : cases) {
    // An empty expectation is compared as it stands; the others go through canon, so the rows may
    // be spaced freely.
    EXPECT_EQ(fields_of(c.params), c.fields[0] ? canon(c.fields) : "") << c.params;
  }
}

// With a self type the field is called `self` while the borrowed variable stays `_self`; without
// one, the last row of the table above keeps `_self` for both.
TEST(RecordedParams, UnderscoreSelfAnswersToSelfWithASelfType) {
  EXPECT_EQ(fields_of("_self: &Foo, a: u8", true),
            canon("self = ::logweave::field::debug(&_self) , a = ::logweave::field::Value::to_field_value(&a)"));
  // Only the text `_self` is aliased.
  EXPECT_EQ(fields_of("__self: u8", true), canon("__self = ::logweave::field::Value::to_field_value(&__self)"));

  auto src = lex_source("fn f(_self: &Foo) {}");
  syn::Tree item = testing::parse_item_node(src->tokens);
  ASSERT_TRUE(item);
  auto recorded = recorded_params(testing::item_fn_of(item).sig().params(), true);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].exposed_name.ident_text(), "self");
  EXPECT_EQ(recorded[0].binding_name.ident_text(), "_self");
  // The source has no `self` to point at, so the renamed field takes the span of the `_self` it
  // stands for.
  EXPECT_EQ(recorded[0].exposed_name.span, src->ident_span("_self"));
  EXPECT_EQ(recorded[0].binding_name.span, src->ident_span("_self"));
}

TEST(RecordedParams, SpansOfNamesAndGeneratedTokens) {
  auto src = lex_source("fn f(&'a mut self, count: u8, v: Vec<u8>) {}");
  syn::Tree item = testing::parse_item_node(src->tokens);
  ASSERT_TRUE(item);
  auto recorded = recorded_params(testing::item_fn_of(item).sig().params(), false);
  ASSERT_EQ(recorded.size(), 3u);
  // The receiver: a new `self` spanning the whole receiver, `&` to `self`.
  const auto& t = src->tokens.tokens();
  // Tokens 0 to 2 are `fn`, `f` and `(`, so t[3] is the `&`. It is in column 6, which the position
  // check below confirms as the start of the joined span.
  EXPECT_EQ(recorded[0].exposed_name.span, Span::join(t[3].span, src->ident_span("self")));
  EXPECT_EQ(src->pos(recorded[0].exposed_name.span), "1:6");
  // A plain value and one through the debug wrapper: the generated path and group are
  // located at the name (a type that is no value, or has no `Debug`, is reported there), the
  // `&` has the name's own span (`&v` is then one expression of the input's), and the names
  // keep theirs.
  TokenStream value = field_tokens(recorded[1]);
  ASSERT_EQ(text_of(value), "count = :: logweave :: field :: Value :: to_field_value (& count)");
  for (const Token& tok : value.tokens()) {
    // Three tokens match here, the two `count` and the `&` before the second; the others are
    // generated.
    if (tok.is_ident("count") || tok.is_punct('&')) {
      EXPECT_EQ(tok.span, src->ident_span("count")) << tok.text << tok.ch;
    } else {
      EXPECT_EQ(tok.span, Span::located_at(src->ident_span("count"))) << tok.text << tok.ch;
    }
  }
  TokenStream debug = field_tokens(recorded[2]);
  ASSERT_EQ(text_of(debug), "v = :: logweave :: field :: debug (& v)");
  for (const Token& tok : debug.tokens()) {
    if (tok.is_ident_text("v") || tok.is_punct('&')) {
      EXPECT_EQ(tok.span, src->ident_span("v")) << tok.text << tok.ch;
    } else {
      EXPECT_EQ(tok.span, Span::located_at(src->ident_span("v"))) << tok.text << tok.ch;
    }
  }
  // `::` is joint then alone.
  EXPECT_EQ(debug.tokens()[2].spacing, Spacing::Joint);
  // Tokens 0 and 1 are `v` and `=`, so 2 and 3 are the leading `::`. Joint on the first colon is
  // what lets the two be read as one `::`.
  EXPECT_EQ(debug.tokens()[3].spacing, Spacing::Alone);
}

// Value is passed for the whole parameter, yet `b`, `c`, `d` and `e` come back as Debug: that
// choice described the struct, not its parts. `a` is missing because it names a field in the
// pattern and binds nothing.
TEST(ParamNames, WalksDepthFirstLeftToRight) {
  auto src = lex_source("fn f(S { a: (b, T(c, d)), e }: S) {}");
  syn::Tree item = testing::parse_item_node(src->tokens);
  ASSERT_TRUE(item);
  ParamList params = testing::item_fn_of(item).sig().params();
  syn::Pat pat = params[0].cast<syn::FnParam>().pat();
  ASSERT_TRUE(pat);
  auto names = param_names(pat, RecordType::Value);
  std::string got;
  for (const auto& [ident, rt] : names) {
    got += ident.ident_text();
    got += rt == RecordType::Value ? "=v " : "=d ";
  }
  EXPECT_EQ(got, "b=d c=d d=d e=d ");
  // An identifier pattern reached directly keeps the given record type.
  auto src2 = lex_source("fn f(x: u8) {}");
  syn::Tree item2 = testing::parse_item_node(src2->tokens);
  ASSERT_TRUE(item2);
  syn::Pat pat2 = testing::item_fn_of(item2).sig().params()[0].cast<syn::FnParam>().pat();
  auto names2 = param_names(pat2, RecordType::Value);
  ASSERT_EQ(names2.size(), 1u);
  EXPECT_EQ(names2[0].second, RecordType::Value);
}

}  // namespace
}  // namespace lw::expand
