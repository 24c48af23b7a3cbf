/*
 * Expands whole impl blocks and compares the printed tokens with what the same arguments make of
 * each method alone. `call` lexes arguments and item as one source and splits the tokens by line,
 * `expand` parses both halves and generates the block, and `alone` and `span_of` build the text to
 * look for. Errors and warnings are also checked by severity, message and position, written as
 * line:column counted from 1.
 */
#include "expand/impl_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expand/async_trait_rewrite.h"
#include "expand/async_trait_shape.h"
#include "expand/gen_function.h"
#include "expand/span_construction.h"
#include "expand_test_util.h"

namespace lw::expand {
namespace {

using testing::canon;
using testing::text_of;

// The arguments on line 1 and the item from line 2 of one source, so that positions in both
// can be told apart.
struct Call {
  std::unique_ptr<testing::Source> src;
  TokenStream args;
  TokenStream item;
};

Call call(const std::string& args, const std::string& item) {
  Call c;
  c.src = testing::lex_source(args + "\n" + item);
  std::vector<Token> a, i;
  for (const Token& t : c.src->tokens.tokens()) {
    (c.src->spans.start(t.span).line == 1 ? a : i).push_back(t);
  }
  c.args = TokenStream(std::move(a));
  c.item = TokenStream(std::move(i));
  EXPECT_TRUE(c.args.relink() && c.item.relink());
  return c;
}

struct Expanded {
  std::string text;
  Diagnostics diagnostics;
};

Expanded expand(const Call& c) {
  Expanded out;
  Expected<attr::InstrumentArgs> args = attr::parse_instrument_args(c.args);
  EXPECT_TRUE(args.ok()) << text_of(c.args);
  Expected<ImplBlock> block = ImplBlock::read(c.item);
  EXPECT_TRUE(block.ok()) << text_of(c.item) << ": "
                          << (block.ok() ? "" : block.error().first_text());
  // The EXPECTs above record a failure but let the function run on, and gtest's ASSERT macros
  // can't be used in a function that returns a value. Without this return, a failed result would
  // be dereferenced below.
  if (!args.ok() || !block.ok()) return out;
  out.text = text_of(gen_impl_block(std::move(block).value(), *args, &out.diagnostics));
  return out;
}

// What the attribute with `args` makes of `method` standing alone, as the entry dispatches it.
std::string alone(const std::string& args, const std::string& method) {
  auto src = testing::lex_source(method);
  syn::Tree fn = testing::parse_item_node(src->tokens);
  if (!fn) return "<no function>";
  // Copied out now because `from_item_fn` takes over the tree below.
  std::string name = testing::item_fn_of(fn).sig().ident()->ident_text();
  if (auto info = AsyncInfo::from_fn(testing::item_fn_of(fn))) {
    return text_of(gen_async(*info, Context(testing::args_of(args), name)));
  }
  MaybeItemFn f = MaybeItemFn::from_item_fn(std::move(fn));
  return text_of(gen_function(f.as_ref(), Context(testing::args_of(args), name)));
}

// The span expression at INFO, from the span's name on (`"f", a = ...,)`).
std::string span_of(const std::string& name_and_fields) {
  // The `(` opened here is closed by the caller's text, so `name_and_fields` has to end in `)`, as
  // in `"b",)`. Because that parenthesis is part of the needle, a match also proves that no
  // further field follows.
  return canon("::logweave::span!(target: module_path!(), ::logweave::Level::INFO, " +
               name_and_fields);
}

// Moves on by one character after a hit, so overlapping hits count too: `aa` occurs twice in
// `aaa`. For an empty `piece` the result is the text's length plus one.
size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Each case mixes methods that must come out exactly as `alone` renders them with items that must
// pass through as written. The number of spans is compared as well, so a span added for any other
// item fails the case.
TEST(ImplBlock, MethodsAreInstrumentedAsIfTheAttributeStoodOnEach) {
  struct Case {
    const char* args;
    const char* head;  // the block is `head { items }`, in the order of the two lists below
    std::vector<const char*> instrumented;
    std::vector<const char*> as_written;
  };
  const Case cases[] = {
      {"ret",
       "impl S",
       {"fn a(&self, x: u8) -> u8 { x }", "pub fn b() {}"},
       {"const N: u8 = 1;", "type T = u8;", "m!();", "m! { x }"}},
      {"level = \"debug\", fields(n = 1)",
       "unsafe impl<T: Clone> Tr for X<T> where T: Send",
       {"fn a(self, t: T) {}", "#[inline] unsafe fn b<U>(&mut self) where U: Tr {}"},
       {"fn declared();"}},
      // A method's own attribute, by any path, leaves it to that attribute.
      {"err",
       "impl S",
       {"#[inline] fn e() -> Result<(), ()> { Ok(()) }"},
       {"#[instrument] fn a() {}", "#[instrument(level = \"debug\")] fn b() {}",
        "#[logweave_attributes::instrument] fn c() {}",
        "#[::logweave_attributes::instrument(ret)] fn d() {}", "#[facade::instrument] fn f() {}"}},
      // ... also applied by `cfg_attr`, whatever the predicate, wherever in the list.
      {"ret",
       "impl S",
       {"#[cfg_attr(feature = \"x\", inline)] fn a() {}",
        "#[cfg_attr(instrument, inline)] fn b() {}",
        "#[cfg_attr(all(), doc = \"instrument\")] fn c() {}"},
       {"#[cfg_attr(feature = \"trace\", instrument)] fn d() {}",
        "#[cfg_attr(all(unix, not(test)), inline, logweave_attributes::instrument(skip(x)))] "
        "fn e(x: u8) {}",
        "#[cfg_attr(a, cfg_attr(b, instrument(level = \"debug\")))] fn f() {}",
        "#[inline] #[cfg_attr(any(), instrument = \"no\")] fn g() {}"}},
      {"",
       "impl S",
       {"async fn c(&self, n: u8) -> u8 { n }"},
       {"const fn a() -> u8 { 1 }", "pub const unsafe fn b() {}"}},
      {"skip_all, ret",
       "impl Store for Memory",
       {"fn get(&self, k: u8) -> Pin<Box<dyn Future<Output = u8> + Send + '_>> "
        "{ Box::pin(async move { k }) }",
        "fn put(&self) -> Pin<Box<dyn Future<Output = ()> + Send + '_>> "
        "{ async fn run(_self: &Memory) {} Box::pin(run(self)) }"},
       {}},
      {"name = \"all\"", "impl S", {"fn a() {}", "fn b() {}"}, {"#![allow(dead_code)]"}},
  };
  for (const Case& c : cases) {
    // Inner attributes go first, then the methods to instrument, then the remaining items. Inner
    // attributes are put in front one at a time, so two of them would end up in reverse order.
    std::string items;
    for (const char* s : c.as_written) {
      // Inner attributes come first.
      if (std::string(s).rfind("#!", 0) == 0) items = std::string(s) + " " + items;
    }
    for (const char* s : c.instrumented) items += std::string(s) + " ";
    for (const char* s : c.as_written) {
      if (std::string(s).rfind("#!", 0) != 0) items += std::string(s) + " ";
    }
    std::string block = std::string(c.head) + " { " + items + "}";
    Expanded e = expand(call(c.args, block));
    // `rfind` with start 0 can only match at the beginning, so this asks whether the text starts
    // with the head, generics and where clause included.
    EXPECT_EQ(e.text.rfind(canon(c.head) + " {", 0), 0u) << block << "\n" << e.text;
    for (const char* m : c.instrumented) {
      EXPECT_NE(e.text.find(alone(c.args, m)), std::string::npos)
          << block << "\nlacks " << alone(c.args, m) << "\nin    " << e.text;
    }
    for (const char* m : c.as_written) {
      EXPECT_NE(e.text.find(canon(m)), std::string::npos) << block << "\nlacks " << m;
    }
    EXPECT_EQ(count(e.text, ":: logweave :: span !"), c.instrumented.size()) << block;
    EXPECT_TRUE(e.diagnostics.empty()) << block;
  }
}

TEST(ImplBlock, DefaultMethodsKeepDefault) {
  Expanded e = expand(call("", "impl<T> Tr for T { #[inline] pub default fn d(&self) {} }"));
  // The prefix runs from `impl` to the opening brace of the method, so `default` must still stand
  // between `pub` and `fn`, with the attribute in front of both.
  EXPECT_EQ(
      e.text.rfind(
          canon("impl<T> Tr for T") + " {" + canon("#[inline] pub default fn d(&self)") + " {", 0),
      0u)
      << e.text;
  EXPECT_EQ(count(e.text, "\"d\""), 1u) << e.text;
}

TEST(ImplBlock, SkipAppliesToTheMethodsThatHaveTheName) {
  // `conn` occurs only in `a`, `x` in `a` and `b`, `inner` only in the inner function of `boxed`,
  // and `only` in a method that has its own attribute and is therefore not instrumented here.
  const std::string items =
      " { fn a(&self, conn: C, x: u8) {} fn b(x: u8) {} #[instrument] fn own(only: u8) {} "
      "fn boxed(&self) -> Pin<Box<dyn Future<Output = ()> + Send + '_>> "
      "{ async fn run(_self: &S, inner: u8) {} Box::pin(run(self, 1)) } }";
  const std::string debug_self = "self = ::logweave::field::debug(&self),";
  struct Case {
    const char* args;
    std::vector<std::string> spans;  // each must occur: name, then the recorded fields
    const char* error_at;            // where the one skip error points, or ""
  };
  // A name is accepted when at least one instrumented method has it, and it drops the field from
  // those that do. With `skip(conn)`, `a` loses `conn` but keeps `self` and `x`, while `b` and
  // `boxed` are recorded in full and raise no error. `conn: C` is recorded through `debug`, the
  // `u8` parameters through `Value`.
  const Case cases[] = {
      {"skip(conn)",
       {"\"a\", " + debug_self + " x = ::logweave::field::Value::to_field_value(&x),)", "\"b\", x = ::logweave::field::Value::to_field_value(&x),)",
        "\"boxed\", self = ::logweave::field::debug(&_self), inner = ::logweave::field::Value::to_field_value(&inner),)"},
       ""},
      {"skip(conn, x, inner)",
       {"\"a\", " + debug_self + ")", "\"b\",)",
        "\"boxed\", self = ::logweave::field::debug(&_self),)"},
       ""},
      // `self` of the inner function is its `_self`.
      {"skip(self, inner)",
       {"\"a\", conn = ::logweave::field::debug(&conn), x = ::logweave::field::Value::to_field_value(&x),)", "\"b\", x = ::logweave::field::Value::to_field_value(&x),)", "\"boxed\",)"},
       ""},
      // No instrumented method has these names (`only` belongs to a method left alone): the
      // first of them, as a function's skip error would choose it, once.
      {"skip(zz, only, x)",
       {"\"a\", " + debug_self + " conn = ::logweave::field::debug(&conn),)", "\"b\",)"},
       "1:10"},
  };
  for (const Case& c : cases) {
    Call k = call(c.args, "impl S" + items);
    Expanded e = expand(k);
    for (const std::string& s : c.spans) {
      EXPECT_NE(e.text.find(span_of(s)), std::string::npos)
          << c.args << "\nlacks " << s << "\nin " << e.text;
    }
    EXPECT_NE(e.text.find(canon("#[instrument] fn own(only: u8) {}")), std::string::npos);
    const std::string error =
        canon("compile_error! { \"attempting to skip non-existent parameter\" }");
    if (!c.error_at[0]) {
      EXPECT_EQ(e.text.find("compile_error"), std::string::npos) << c.args;
      EXPECT_TRUE(e.diagnostics.empty()) << c.args;
      continue;
    }
    // After the block, once.
    EXPECT_EQ(count(e.text, "compile_error"), 1u) << c.args;
    EXPECT_EQ(e.text.substr(e.text.size() - error.size()), error) << e.text;
    ASSERT_EQ(e.diagnostics.size(), 1u) << c.args;
    EXPECT_EQ(e.diagnostics[0].severity, Diagnostic::Severity::Error);
    EXPECT_EQ(e.diagnostics[0].message, kSkipErrorMessage);
    // In `skip(zz, only, x)` the text `skip(` fills columns 1 to 5 and `zz, ` columns 6 to 9, so
    // 1:10 is `only`.
    EXPECT_EQ(k.src->pos(e.diagnostics[0].span), c.error_at) << c.args;
  }
  // The error token carries the name's span.
  Call k = call("skip(nope)", "impl S { fn a() {} }");
  Expected<ImplBlock> block = ImplBlock::read(k.item);
  ASSERT_TRUE(block.ok());
  // Calls the generator directly because `expand` returns only text, which has no spans. No
  // diagnostics list is passed, and the error must still be among the output tokens.
  TokenStream out = gen_impl_block(std::move(block).value(), testing::args_of(*k.src));
  const Token* name = nullptr;
  for (const Token& t : out.tokens()) {
    if (t.is_ident("compile_error")) name = &t;
  }
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(k.src->pos(name->span), "1:6");
}

// The number of warnings follows from the arguments, not from the methods: `foo` gives one and
// `bar(1)` two, which makes three in the first case, and the block without methods still gets its
// one.
TEST(ImplBlock, WarningsComeOnceAfterTheBlock) {
  struct Case {
    const char* args;
    const char* block;
    size_t warnings;
  } cases[] = {
      {"foo, bar(1)", "impl S { fn a() {} fn b(&self) {} async fn c() {} }", 3},
      {"foo", "impl S {}", 1},
      {"foo(x)",
       "impl S { fn a() -> Pin<Box<dyn Future<Output = ()> + Send>> "
       "{ Box::pin(async move {}) } }",
       2},
  };
  for (const auto& c : cases) {
    Call k = call(c.args, c.block);
    Expanded e = expand(k);
    ASSERT_EQ(e.diagnostics.size(), c.warnings) << c.args;
    for (const Diagnostic& d : e.diagnostics) {
      EXPECT_EQ(d.severity, Diagnostic::Severity::Warning);
      EXPECT_EQ(d.message.rfind("found unrecognized input, expected one of:", 0), 0u) << d.message;
    }
    EXPECT_EQ(k.src->pos(e.diagnostics[0].span), "1:1");
    // Each warning block declares and uses its constant: twice per warning, all in one item
    // after the block.
    EXPECT_EQ(count(e.text, "LOGWEAVE_INSTRUMENT_WARNING"), 2 * c.warnings) << e.text;
    // The leading `}` ends the impl block, so a match shows the warning item right behind it.
    // Without a match `item` is `npos`, and `substr` below takes the whole text.
    size_t item = e.text.find("} const _ : () = {# [warn (deprecated)]");
    EXPECT_NE(item, std::string::npos) << e.text;
    EXPECT_EQ(e.text.substr(0, item).find("LOGWEAVE_INSTRUMENT_WARNING"), std::string::npos)
        << "a warning inside the block: " << e.text;
  }
}

// Rust does not let a function nested in a method use the `Self` of the impl around it, so a field
// evaluated there needs the type written out. Each case records `type_name::<Self>()` and checks
// which type took its place.
TEST(ImplBlock, SelfInTheInnerFunctionIsTheImplsSelfType) {
  // `_self` has the type `Inner` while the impl is for `Outer`, so the result tells which of the
  // two was used.
  const std::string shape =
      "(&self) -> Pin<Box<dyn Future<Output = ()> + Send + '_>> "
      "{ async fn run(_self: &Inner) {} Box::pin(run(self)) } ";
  const std::string no_self =
      "() -> Pin<Box<dyn Future<Output = ()> + Send>> { async fn run() {} Box::pin(run()) } ";
  struct Case {
    const char* head;
    std::string method;
    const char* type;  // what `Self` became in the field
  } cases[] = {
      // Told by the inner function's `_self` parameter, whatever the impl says.
      {"impl Tr for Outer", "fn a" + shape, "Inner"},
      // Told by nothing but the impl.
      {"impl Tr for Outer", "fn b" + no_self, "Outer"},
      {"impl<T> Tr for Wrap<T> where T: Send", "fn b" + no_self, "Wrap<T> "},
      {"impl Outer", "fn b" + no_self, "Outer"},
      // Not a path type: nothing to put in place of `Self`.
      {"impl Tr for [u8]", "fn b" + no_self, "Self"},
      // Elsewhere `Self` can be named and stays.
      {"impl Tr for Outer", "fn c(&self) {}", "Self"},
  };
  for (const auto& c : cases) {
    Expanded e = expand(call("fields(t = std::any::type_name::<Self>())",
                             std::string(c.head) + " { " + c.method + "}"));
    // The space at the end of `Wrap<T> ` keeps its `>` apart from the one appended here; without
    // it the text would contain `>>`.
    std::string expected = "t = ::logweave::field::Value::to_field_value(&std::any::type_name::<" +
                           std::string(c.type) + ">())";
    EXPECT_NE(e.text.find(canon(expected)), std::string::npos)
        << c.head << " " << c.method << "\n"
        << e.text;
  }
}

TEST(ImplBlock, ReadingIsLenientItemByItem) {
  // A method whose body does not parse is instrumented around its body as written.
  Expanded e =
      expand(call("", "impl S { fn a(&self) { let = ; } fn b() {} const fn c() { let = ; } }"));
  EXPECT_NE(e.text.find(span_of("\"a\", self = ::logweave::field::debug(&self),)")),
            std::string::npos)
      << e.text;
  EXPECT_NE(e.text.find(canon("{ let = ; }")), std::string::npos) << e.text;
  EXPECT_NE(e.text.find(span_of("\"b\",)")), std::string::npos) << e.text;
  EXPECT_NE(e.text.find(canon("const fn c() { let = ; }")), std::string::npos) << e.text;
  EXPECT_EQ(count(e.text, ":: logweave :: span !"), 2u);

  // Outside function bodies the block has to parse. In the first case column 19 is the `=` found
  // where a type belongs. When a group ends too early, the error points at its closing delimiter:
  // the `)` at column 18 in `fn a(x: )`, and the block's `}` at column 17 after `fn a()`.
  struct Case {
    const char* item;
    const char* error;
    const char* pos;
  } cases[] = {
      {"impl S { const X: = 1; fn b() {} }", "expected type", "2:19"},
      {"impl S { fn a(x: ) {} }", "unexpected end of input, expected type", "2:18"},
      {"impl S { fn a() }", "unexpected end of input, expected curly braces or `;`", "2:17"},
      {"impl S {} fn g() {}", "unexpected token", "2:11"},
      {"impl {}", "expected type", "2:6"},
      {"impl S;", "expected curly braces", "2:7"},
  };
  for (const Case& c : cases) {
    Call k = call("", c.item);
    Expected<ImplBlock> block = ImplBlock::read(k.item);
    ASSERT_FALSE(block.ok()) << c.item;
    EXPECT_EQ(block.error().first_text(), c.error) << c.item;
    EXPECT_EQ(k.src->pos(block.error().messages[0].start), c.pos) << c.item;
  }
}

// `starts` looks for the `impl` keyword behind attributes, visibility and modifiers and does not
// judge what follows, so a bare `impl` counts. The word inside `#[impl]` does not, and `unsafe`
// alone decides nothing, since it may also lead to `fn`.
TEST(ImplBlock, StartsAtImplAfterAttributesAndVisibility) {
  struct Case {
    const char* item;
    bool starts;
  } cases[] = {
      {"impl S {}", true},
      {"#[a] #[b(c)] pub(crate) unsafe impl Tr for S {}", true},
      {"default impl<T> Tr for T {}", true},
      {"const impl S {}", true},
      {"impl", true},
      {"struct S;", false},
      {"fn f() {}", false},
      {"unsafe fn f() {}", false},
      {"#[impl] trait T {}", false},
      {"", false},
  };
  for (const Case& c : cases) {
    auto src = testing::lex_source(c.item);
    EXPECT_EQ(ImplBlock::starts(src->tokens), c.starts) << c.item;
  }
}

}  // namespace
}  // namespace lw::expand
