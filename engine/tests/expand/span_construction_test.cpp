/*
 * Checks the `span!` expression, and the statements around it, generated for an instrumented
 * function. A parameter list and a parsed argument set go into build_span_pieces through a
 * Context, which also carries the default span name, an optional diagnostics sink and an optional
 * self type. The result keeps the span expression, target, level and follows-from loop as separate
 * token streams, and span_statements assembles them. Some tests compare printed text, others
 * compare spans, since a token's span decides where a compile error is shown. Parameters and
 * arguments are lexed as separate sources, so their spans can be told apart.
 */
#include "expand/span_construction.h"

#include <gtest/gtest.h>

#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::lex_source;
using testing::text_of;

// A function's parameters, parsed from `fn f(PARAMS) {}`.
struct Params {
  std::unique_ptr<testing::Source> src;
  syn::Tree item;
  // Taken from `item`, which was parsed from `src`. Members are destroyed in reverse order, so the
  // list goes first and the source last; keep this order and keep the three together.
  ParamList list;
};

Params params_of(const std::string& params) {
  Params p;
  p.src = lex_source("fn f(" + params + ") {}");
  p.item = testing::parse_item_node(p.src->tokens);
  if (p.item) p.list = testing::item_fn_of(p.item).sig().params();
  return p;
}

const char* kInfo = "::logweave::Level::INFO";

// With no diagnostics sink, an error shows only as the `compile_error!` tokens in the returned
// text. The default self type is empty, which leaves the `_self` alias off.
std::string span_expr(const char* args, const std::string& params,
                      syn::TypePath self_type = syn::TypePath()) {
  Params p = params_of(params);
  attr::InstrumentArgs a = testing::args_of(args);
  return text_of(build_span_pieces(p.list, Context(a, "f", nullptr, self_type)).span_expr);
}

// The order inside the macro is fixed: target, then parent if given, then level, name and fields.
// Number and string levels become a `::logweave::Level` path, so `5` gives ERROR and `"debug"`
// gives DEBUG, while a path such as `my::LEVEL` is copied through. A parent is wrapped in
// `as_id(&..)`; leaving it out gives no clause at all, which differs from `parent = None`.
// `follows_from` adds nothing to this expression.
TEST(SpanExpression, FieldsNameTargetLevelAndParent) {
  struct Case {
    const char* args;
    const char* params;
    std::string expr;
  } cases[] = {
      {"", "a: u8, b: Vec<u8>",
       "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"f\", a = ::logweave::field::Value::to_field_value(&a), "
       "b = ::logweave::field::debug(&b),)"},
      {"", "", "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"f\",)"},
      {"name = \"other\"", "",
       "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"other\",)"},
      {"name = OTHER", "",
       "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, OTHER,)"},
      {"\"bare\"", "", "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"bare\",)"},
      {"target = \"app::db\"", "a: u8",
       "::logweave::span!(target: \"app::db\", ::logweave::Level::INFO, \"f\", a = ::logweave::field::Value::to_field_value(&a),)"},
      {"target = DB", "", "::logweave::span!(target: DB, ::logweave::Level::INFO, \"f\",)"},
      {"parent = None", "a: u8",
       "::logweave::span!(target: module_path!(), parent: ::logweave::span::AsId::as_id(&None), ::logweave::Level::INFO, \"f\", "
       "a = ::logweave::field::Value::to_field_value(&a),)"},
      {"parent = Some(&p), level = 5", "",
       "::logweave::span!(target: module_path!(), parent: ::logweave::span::AsId::as_id(&Some(&p)), ::logweave::Level::ERROR, "
       "\"f\",)"},
      {"level = \"debug\"", "",
       "::logweave::span!(target: module_path!(), ::logweave::Level::DEBUG, \"f\",)"},
      {"level = my::LEVEL", "", "::logweave::span!(target: module_path!(), my::LEVEL, \"f\",)"},
      {"follows_from = causes", "a: u8",
       "::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"f\", a = ::logweave::field::Value::to_field_value(&a),)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(span_expr(c.args, c.params), canon(c.expr)) << c.args << " / " << c.params;
  }
}

// A custom field replaces the parameter of the same name: `fields(a = 1)` drops the recorded `a`.
// Sharing just the first segment is not enough, so `a.b` keeps it, and neither a braced `{ a }`
// nor `type` against `r#type` counts as the same name. `skip_all` removes parameters but not
// custom fields.
TEST(SpanExpression, SkipsAndCustomFields) {
  const std::string head =
      std::string("::logweave::span!(target: module_path!(), ") + kInfo + ", \"f\", ";
  struct Case {
    const char* args;
    const char* params;
    // Without `fields`, a recorded parameter brings its own comma, hence `,)`. With `fields`, the
    // custom list comes last and ends as it was written: `fields(x = 1)` closes with `)`,
    // `fields(x = 1,)` with `,)`. When nothing is recorded, the name's comma is the last one and
    // `)` follows directly.
    const char* rest;  // after the name's comma
  } cases[] = {
      {"skip(b)", "a: u8, b: Vec<u8>", "a = ::logweave::field::Value::to_field_value(&a),)"},
      {"skip(a, b)", "a: u8, b: Vec<u8>", ")"},
      {"skip_all", "a: u8, b: Vec<u8>", ")"},
      {"skip_all, fields(x = 1)", "a: u8", "x = ::logweave::field::Value::to_field_value(&1))"},
      {"skip(self)", "&self, a: u8", "a = ::logweave::field::Value::to_field_value(&a),)"},
      {"skip(a)", "(a, b): (u8, u8)", "b = ::logweave::field::debug(&b),)"},
      {"fields(a = 1)", "a: u8, b: u8", "b = ::logweave::field::Value::to_field_value(&b), a = ::logweave::field::Value::to_field_value(&1))"},
      {"fields(a.b = 1)", "a: u8", "a = ::logweave::field::Value::to_field_value(&a), a.b = ::logweave::field::Value::to_field_value(&1))"},
      {"fields(a.a = 1)", "a: u8", "a.a = ::logweave::field::Value::to_field_value(&1))"},
      {"fields({ a } = 1)", "a: u8", "a = ::logweave::field::Value::to_field_value(&a), { a } = ::logweave::field::Value::to_field_value(&1))"},
      {"fields(?a)", "a: Vec<u8>", "a = ::logweave::field::debug(&a))"},
      {"fields(a)", "a: u8", "a = ::logweave::field::Empty)"},
      {"fields(x = 1,)", "a: u8", "a = ::logweave::field::Value::to_field_value(&a), x = ::logweave::field::Value::to_field_value(&1),)"},
      {"fields(x = 1, y = %a, z)", "a: u8",
       "a = ::logweave::field::Value::to_field_value(&a), x = ::logweave::field::Value::to_field_value(&1), y = ::logweave::field::display(&(a)), z = ::logweave::field::Empty)"},
      {"fields(r#type = 1)", "r#type: u8", "r#type = ::logweave::field::Value::to_field_value(&1))"},
      {"fields(type = 1)", "r#type: u8", "r#type = ::logweave::field::Value::to_field_value(&r#type), type = ::logweave::field::Value::to_field_value(&1))"},
      // A parameter that may be compiled out is never recorded, and may still be skipped.
      {"", "#[cfg(feature = \"x\")] a: u8, b: u8", "b = ::logweave::field::Value::to_field_value(&b),)"},
      {"", "#[cfg_attr(test, allow(unused))] a: u8, #[allow(unused)] b: u8", "b = ::logweave::field::Value::to_field_value(&b),)"},
      {"", "#[cfg(x)] (a, b): (u8, u8), c: u8", "c = ::logweave::field::Value::to_field_value(&c),)"},
      {"skip(a)", "#[cfg(x)] a: u8, b: u8", "b = ::logweave::field::Value::to_field_value(&b),)"},
      {"skip(a, self)", "#[cfg(x)] &self, #[cfg(x)] a: u8", ")"},
      {"fields(d = a + 1)", "#[cfg(x)] a: u8", "d = ::logweave::field::Value::to_field_value(&(a + 1)))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(span_expr(c.args, c.params), canon(head + c.rest)) << c.args << " / " << c.params;
  }
}

TEST(SpanExpression, SkippingANonExistentParameterIsAnErrorAtTheName) {
  // `a` exists and `cc` does not, so the error has to single out the second name.
  auto args_src = lex_source("skip(a, cc)");
  attr::InstrumentArgs args = testing::args_of(*args_src);
  Params p = params_of("a: u8, b: u8");
  Diagnostics diags;
  // With a sink, the error comes out in two forms: as a Diagnostic, and as `compile_error!` tokens
  // that take the place of the whole span expression.
  SpanPieces pieces = build_span_pieces(p.list, Context(args, "f", &diags));
  EXPECT_EQ(text_of(pieces.span_expr),
            canon("compile_error!(\"attempting to skip non-existent parameter\")"));
  Span at = args_src->ident_span("cc");
  // The five tokens are `compile_error`, `!`, `(`, the message and `)`. They carry the name's
  // span, delimiters included, so the compiler points at `cc` and not at the attribute as a whole.
  ASSERT_EQ(pieces.span_expr.size(), 5u);
  for (const Token& t : pieces.span_expr.tokens()) EXPECT_EQ(t.span, at);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].severity, Diagnostic::Severity::Error);
  EXPECT_EQ(diags[0].message, "attempting to skip non-existent parameter");
  EXPECT_EQ(diags[0].span, at);
  // A receiver answers to `self` only; `_self` is an ordinary name without a self type.
  EXPECT_EQ(span_expr("skip(self)", "a: u8"),
            canon("compile_error!(\"attempting to skip non-existent parameter\")"));
  EXPECT_EQ(span_expr("skip(self)", "_self: &Foo"),
            canon("compile_error!(\"attempting to skip non-existent parameter\")"));
}

// A self type changes three things together: the parameter `_self` is recorded as `self`, the
// `self` in a value such as `self.x` becomes `_self`, and `Self` becomes the type, here `Foo`.
// Skips match the exposed name, so `skip(self)` removes the parameter `_self`.
TEST(SpanExpression, SelfTypeAliasesUnderscoreSelf) {
  auto foo = lex_source("Foo");
  syn::Tree self_type_tree = testing::parse_type_node(foo->tokens);
  syn::TypePath self_type = self_type_tree.root().try_as<syn::TypePath>();
  // An empty path here would switch the alias off, and the expectations below would then fail for
  // a reason that has nothing to do with the alias.
  ASSERT_TRUE(self_type);
  const std::string head =
      std::string("::logweave::span!(target: module_path!(), ") + kInfo + ", \"f\", ";
  EXPECT_EQ(span_expr("fields(x = self.x, ?self, t = std::any::type_name::<Self>())",
                      "_self: &Foo, a: u8", self_type),
            canon(head + "a = ::logweave::field::Value::to_field_value(&a), x = ::logweave::field::Value::to_field_value(&(_self.x)), self = ::logweave::field::debug(&self), "
                  "t = ::logweave::field::Value::to_field_value(&std::any::type_name::<Foo>()))"));
  EXPECT_EQ(span_expr("skip(self)", "_self: &Foo, a: u8", self_type), canon(head + "a = ::logweave::field::Value::to_field_value(&a),)"));
  EXPECT_EQ(span_expr("", "_self: &Foo", self_type),
            canon(head + "self = ::logweave::field::debug(&_self),)"));
  // A field named `self` replaces the aliased parameter.
  EXPECT_EQ(span_expr("fields(self = 1)", "_self: &Foo", self_type), canon(head + "self = ::logweave::field::Value::to_field_value(&1))"));
}

TEST(SpanExpression, CustomFieldValuesTakeTheParameterSpans) {
  Params p = params_of("count: u8");
  auto args_src = lex_source("fields(n = count + 1)");
  attr::InstrumentArgs args = testing::args_of(*args_src);
  SpanPieces pieces = build_span_pieces(p.list, Context(args, "f", nullptr));
  Span param = p.src->ident_span("count");
  Span in_attr = args_src->ident_span("count");
  // If both spans were equal, the loop below could not tell which `count` a token came from.
  ASSERT_NE(param, in_attr);
  size_t seen = 0;
  for (const Token& t : pieces.span_expr.tokens()) {
    if (t.is_ident("count")) {
      EXPECT_EQ(t.span, param);
      ++seen;
    }
    if (t.is_ident_text("n")) {
      EXPECT_EQ(t.span, args_src->ident_span("n"));
    }
  }
  EXPECT_EQ(seen, 3u);  // the recorded parameter's two, then the field value
  // The argument set is not changed: it holds the value as written.
  TokenStream value = args.fields->items[0].field.value->root().tokens();
  EXPECT_EQ(value.tokens()[0].span, in_attr);
}

TEST(SpanPieces, FollowsFromAndSpanStatements) {
  Params p = params_of("");
  attr::InstrumentArgs args = testing::args_of("follows_from = causes, level = \"warn\"");
  SpanPieces pieces = build_span_pieces(p.list, Context(args, "f", nullptr));
  EXPECT_EQ(text_of(pieces.follows_from),
            canon("for cause in causes { __logweave_attr_span.follows_from(cause); }"));
  EXPECT_EQ(text_of(pieces.level_tokens), canon("::logweave::Level::WARN"));
  EXPECT_EQ(text_of(pieces.target), canon("module_path!()"));
  const std::string S =
      "::logweave::span!(target: module_path!(), ::logweave::Level::WARN, \"f\",)";
  // The span and guard are declared first and assigned only in the enabled branch, so a disabled
  // level builds no span and enters none. Rust drops locals in reverse order of declaration, so
  // the guard goes before the span it came from. The follows-from loop runs once the span exists
  // and before it is entered.
  EXPECT_EQ(text_of(span_statements(pieces)),
            canon("let __logweave_attr_span; let __logweave_attr_guard; "
                  "if ::logweave::level_enabled!(::logweave::Level::WARN) || "
                  "::logweave::if_log_enabled!(::logweave::Level::WARN, { true } else { false }) "
                  "{ __logweave_attr_span = " + S +
                  "; for cause in causes { __logweave_attr_span.follows_from(cause); } "
                  "__logweave_attr_guard = __logweave_attr_span.enter(); }"));
  // Without `follows_from` the loop is left out altogether, not emitted over an empty list.
  attr::InstrumentArgs none = testing::args_of("");
  EXPECT_TRUE(build_span_pieces(p.list, Context(none, "f", nullptr)).follows_from.empty());
}

TEST(SpanPieces, CustomValueNamingAParameterIsBorrowedWhereItIsWritten) {
  // `a` in the value becomes the parameter's own token (its span), so the borrow is put in
  // parentheses that, like the `&`, have the value's spans as written: an error about the value
  // points at `a + 1` in the attribute, not at the parameter.
  Params p = params_of("a: u8");
  auto args_src = lex_source("fields(d = a + 1)");
  attr::InstrumentArgs args = testing::args_of(*args_src);
  SpanPieces pieces = build_span_pieces(p.list, Context(args, "f", nullptr));
  const auto& t = pieces.span_expr.tokens();
  const Span written_a = args_src->ident_span("a");
  // The recorded parameter has an `&` of its own earlier in the stream, so the loop overwrites
  // `amp` until it holds the last one, which belongs to the custom value.
  size_t amp = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].is_punct('&')) amp = i;
  }
  // Zero means no `&` was found, and `amp - 1` below would wrap around.
  ASSERT_GT(amp, 0u);
  EXPECT_EQ(t[amp].span, written_a);
  ASSERT_TRUE(t[amp + 1].is_open(Delimiter::Parenthesis));
  EXPECT_EQ(t[amp + 1].span, written_a);
  EXPECT_EQ(t[amp + 2].span, p.src->ident_span("a"));  // the parameter's token
  EXPECT_EQ(args_src->pos(t[amp - 1].span), "1:12");   // `(` of the call, located at the value
  EXPECT_TRUE(t[amp - 1].span.located);
}

// The branches sort tokens by origin: names and literals of the input, tokens located at an input
// span, borrows, then the rest. The last branch demands the exact call-site span, so a newly
// generated token with some other plain span fails here.
TEST(SpanPieces, GeneratedTokensCarryTheCallSite) {
  Params p = params_of("a: u8");
  auto args_src = lex_source("name = \"n\", parent = None");
  attr::InstrumentArgs args = testing::args_of(*args_src);
  SpanPieces pieces = build_span_pieces(p.list, Context(args, "f", nullptr));
  for (const Token& t : pieces.span_expr.tokens()) {
    bool from_input = t.is_ident_text("a") || t.is_ident("None") || (t.is_literal() && t.text.view() == "\"n\"");
    if (from_input) {
      EXPECT_NE(t.span, Span::call_site()) << t.text;
    } else if (t.span.located) {
      // The recorded parameter's `= ::logweave::field::Value::to_field_value(` .. `)`, located
      // at the parameter's name, and `::logweave::span::AsId::as_id(` .. `)` around the parent,
      // located at it.
      const Span none = args_src->ident_span("None");
      const Span a = p.src->ident_span("a");
      EXPECT_TRUE(t.span == Span::located_at(a) || t.span == Span::located_at(none))
          << t.text << t.ch;
    } else if (t.is_punct('&')) {
      // `&a` and `&None` are expressions of the input.
      EXPECT_TRUE(t.span == args_src->ident_span("None") || t.span == p.src->ident_span("a"));
    } else {
      EXPECT_EQ(t.span, Span::call_site()) << t.text << t.ch;
    }
  }
  // The default name literal is generated.
  attr::InstrumentArgs plain = testing::args_of("");
  // The raw prefix stays in the default name: a function `r#match` gives the literal `"r#match"`.
  TokenStream s = build_span_pieces(p.list, Context(plain, "r#match", nullptr)).span_expr;
  bool found = false;
  for (const Token& t : s.tokens()) {
    if (t.is_literal()) {
      EXPECT_EQ(t.text.view(), "\"r#match\"");
      EXPECT_EQ(t.span, Span::call_site());
      found = true;
    }
  }
  // Without this check, a stream with no literal in it would pass the loop untested.
  EXPECT_TRUE(found);
}

// The two ends alone matter: `{ a b }` gives the span from `{` to `}`, one token gives its own
// span, and an empty slice falls back to the call site, having no token to take a span from.
TEST(BodySpan, JoinsFirstAndLastToken) {
  auto src = lex_source("{ a b }");
  const auto& t = src->tokens.tokens();
  EXPECT_EQ(body_span(src->tokens), Span::join(t.front().span, t.back().span));
  EXPECT_EQ(body_span(TokenSlice()), Span::call_site());
  auto one = lex_source("x");
  EXPECT_EQ(body_span(one->tokens), one->tokens.tokens()[0].span);
  // Braces with the call-site span join to the call site.
  TokenStream generated;
  generated.open(Delimiter::Brace, Span::call_site());
  // `a` has a real input span, so the result shows that what lies between the braces is ignored.
  generated.push(t[1]);
  generated.close(Span::call_site());
  EXPECT_EQ(body_span(generated), Span::call_site());
}

}  // namespace
}  // namespace lw::expand
