#include "tokens/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tokens/lexer.h"
#include "tokens/print.h"

namespace lw {
namespace {

// The two spans must differ from each other, or spans_of could not tell template tokens from input
// tokens.
constexpr Span kTemplate = Span::input(7);
constexpr Span kInput = Span::input(3);

// Tokens as if taken from the input: lexed, all with the input span.
TokenStream input(std::string_view src) {
  Expected<TokenStream> s = lex_with_span(src, kInput);
  EXPECT_TRUE(s.ok()) << src;
  return s.ok() ? std::move(s).value() : TokenStream();
}

// Makes a list for rep: each string becomes one element, which may hold several tokens, such as `a
// = a`.
std::vector<TokenStream> inputs(std::vector<std::string_view> srcs) {
  std::vector<TokenStream> out;
  for (std::string_view s : srcs) out.push_back(input(s));
  return out;
}

// One line per token: its text, its spacing if punctuation, and whether it has the template span
// (T) or the input span (I).
std::string spans_of(const TokenStream& s) {
  std::string out;
  for (const Token& t : s.tokens()) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      // ident_text gives back the `r#` of a raw identifier, which the token's text field leaves
      // out.
      case TokenKind::Ident: out += t.ident_text(); break;
      case TokenKind::Literal: out += t.text; break;
      case TokenKind::Punct: out += t.ch; break;
      case TokenKind::Open: out += open_char(t.delim); break;
      case TokenKind::Close: out += close_char(t.delim); break;
    }
    // A token with neither span shows as `/?`, so a stray span fails the comparison instead of
    // passing as one of the two.
    out += t.span == kTemplate ? "/T" : t.span == kInput ? "/I" : "/?";
  }
  return out;
}

// Puncts with their spacing: `:j :a`.
std::string spacing_of(const TokenStream& s) {
  std::string out;
  for (const Token& t : s.tokens()) {
    if (!t.is_punct()) continue;
    if (!out.empty()) out += ' ';
    out += t.ch;
    out += t.spacing == Spacing::Joint ? 'j' : 'a';
  }
  return out;
}

TEST(Quote, SpanExpression) {
  TokenStream target = input("module_path!()");
  TokenStream level = input("::logweave::Level::INFO");
  std::vector<TokenStream> fields = inputs({"a = a", "b = ::logweave::field::debug(&b)"});
  // Only a `#` starts an insertion, so the plain `target` before the colon stays as written. The
  // comma is inside the repetition and therefore follows the last field too.
  TokenStream s = quote(kTemplate,
                        "::logweave::span!(target: #target, #level, #name, #(#fields,)*)",
                        {{"target", target},
                         {"level", level},
                         {"name", QArg::str("f")},
                         {"fields", rep(fields)}});
  EXPECT_EQ(canonical_text(s),
            ":: logweave :: span ! (target : module_path ! () , :: logweave :: Level :: INFO , "
            "\"f\" , a = a , b = :: logweave :: field :: debug (& b) ,)");
}

TEST(Quote, TemplateTokensCarryTheTemplateSpanArgumentsKeepTheirs) {
  TokenStream body = input("{ x }");
  Token name = Token::ident("f", kInput);
  TokenStream s = quote(kTemplate, "fn #name() -> u8 #body #id #lit",
                        {{"name", name}, {"body", body}, {"id", "g"}, {"lit", QArg::integer(5)}});
  // Streams and tokens passed as arguments keep the input span, including the braces of the body.
  // The plain string `g` and the integer have no span of their own and take the template's.
  EXPECT_EQ(spans_of(s), "fn/T f/I (/T )/T -/T >/T u8/T {/I x/I }/I g/T 5/T");

  // Without a span the template is at the call site.
  TokenStream c = quote("a", {});
  ASSERT_EQ(c.size(), 1u);
  EXPECT_TRUE(c.tokens()[0].span.is_call_site());
}

TEST(Quote, SpacingConvention) {
  struct Case {
    const char* tmpl;
    const char* spacing;
  };
  const Case cases[] = {
      {"::a", ":j :a"},
      {"a || b", "|j |a"},
      {"x => y", "=j >a"},
      {"a -> b", "-j >a"},
      {"a - > b", "-a >a"},
      {"a && b", "&a &a"},
      {"a..=b", ".a .a =a"},
      {"a != b", "!a =a"},
      {"a : : b", ":a :a"},
      {"|x| x", "|a |a"},
      {"&'a T", "&a 'j"},
      {"'outer: loop {}", "'j :a"},
      {"a::b::c", ":j :a :j :a"},
      {"x=>>y", "=j >a >a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spacing_of(quote(c.tmpl)), c.spacing) << c.tmpl;
  }
  // Arguments keep their own spacing.
  TokenStream arrow = input("->");
  EXPECT_EQ(spacing_of(quote("#a", {{"a", arrow}})), "-j >a");
}

// Generated code (every punctuation alone but `::`, `||`, `=>` and lifetimes) prints as source
// that lexes back to the same tokens.
TEST(Quote, GeneratedCodePrintsAsSourceThatLexesBack) {
  // The parentheses show that the two adjacent literals are one array element, which the compiler
  // joins into a single string.
  const char* templates[] = {
      "fn f<'a>(x: &'a u8) -> ::std::result::Result<u8, ()> { x.0..=1 && a != b }",
      ("#[allow(clippy::redundant_closure_call)] match (move || { a })() { Ok(x) => Ok(x), "
       "Err(e) => { ::logweave::event!(target: module_path!(), error = %e); Err(e) } }"),
      "#![doc = \"x\"] a : : b >>= c",
  };
  for (const char* tmpl : templates) {
    TokenStream s = quote(kTemplate, tmpl);
    std::string printed = print_source(s);
    // Lexing with the template span gives the tokens read back the same span as the quoted ones.
    Expected<TokenStream> again = lex_with_span(printed, kTemplate);
    ASSERT_TRUE(again.ok()) << printed;
    EXPECT_TRUE(again->same_as(s)) << printed;
  }
}

TEST(Quote, Repetition) {
  std::vector<TokenStream> xs = inputs({"a", "b", "c"});
  std::vector<TokenStream> ys = inputs({"1", "2", "3"});
  TokenStream k = input("k");
  std::vector<std::string> names = {"p", "q", "r"};
  struct Case {
    const char* tmpl;
    const char* text;
  };
  // A separator between `)` and `*` goes between rounds only, so three elements give two commas,
  // while a comma inside the parentheses comes after each. `k` is no list and is inserted anew in
  // every round. Strings in a list become identifiers, as `p` does after `let`.
  const Case cases[] = {
      {"#(#x)*", "a b c"},
      {"#(#x),*", "a , b , c"},
      {"#(#x,)*", "a , b , c ,"},
      {"[#(#x => #y);*]", "[a => 1 ; b => 2 ; c => 3]"},
      {"#(let #n = (#x, [#y, #k]);)*",
       "let p = (a , [1 , k]) ; let q = (b , [2 , k]) ; let r = (c , [3 , k]) ;"},
      {"#(#x)=>*", "a => b => c"},
      {"#(#x) or *", "a or b or c"},
      {"#(#x)* after", "a b c after"},
  };
  for (const Case& c : cases) {
    // Every template gets all four arguments, so leaving some unused must not count as misuse.
    TokenStream s = quote(kTemplate, c.tmpl,
                          {{"x", rep(xs)}, {"y", rep(ys)}, {"k", k}, {"n", rep(names)}});
    EXPECT_EQ(canonical_text(s), c.text) << c.tmpl;
  }
  // The separator comes from the template: template span and the convention's spacing.
  TokenStream s = quote(kTemplate, "#(#x)=>*", {{"x", rep(xs)}});
  EXPECT_EQ(spans_of(s), "a/I =/T >/T b/I =/T >/T c/I");
  EXPECT_EQ(spacing_of(s), "=j >a =j >a");
}

TEST(Quote, NestedRepetitionOverListsOfLists) {
  std::vector<std::vector<TokenStream>> rows = {inputs({"a", "b"}), {}, inputs({"c"})};
  std::vector<TokenStream> heads = inputs({"x", "y", "z"});
  // Each outer round takes one head and one row, and the inner repetition runs over that row. The
  // empty second row still gets its round and prints `y : []`, because the outer length is the
  // number of rows.
  TokenStream s = quote("#(#h: [#(#r),*]);*", {{"h", rep(heads)}, {"r", rep(rows)}});
  EXPECT_EQ(canonical_text(s), "x : [a , b] ; y : [] ; z : [c]");
}

TEST(Quote, EmptyRepetition) {
  std::vector<TokenStream> none;
  EXPECT_EQ(canonical_text(quote("f(#(#x),*)", {{"x", rep(none)}})), "f ()");
  // No rounds means no tokens from the repetition, not even its commas, and the tokens around it
  // become neighbours.
  EXPECT_EQ(canonical_text(quote("a #(#x => #y,)* b", {{"x", rep(none)}, {"y", rep(none)}})),
            "a b");
}

TEST(Quote, HashForms) {
  TokenStream x = input("v");
  struct Case {
    const char* tmpl;
    const char* text;
  };
  // A `#` before `[`, `!`, a literal, a closing delimiter or the end is kept as a plain token. Two
  // in a row give one plain `#` and use both up, so `# #x` leaves `x` as it is, while the third
  // `#` in `# # #x` inserts `v`. Space between `#` and the name makes no difference.
  const Case cases[] = {
      {"#[allow(unused)] let a = 1;", "# [allow (unused)] let a = 1 ;"},
      {"#![allow(unused)]", "# ! [allow (unused)]"},
      {"# #x", "# x"},
      {"# # #x", "# v"},
      {"# x", "v"},
      {"a #", "a #"},
      {"(#)", "(#)"},
      {"# \"s\"", "# \"s\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical_text(quote(c.tmpl, {{"x", x}})), c.text) << c.tmpl;
  }
  // An attribute inside a repetition stays literal while its value interpolates.
  std::vector<TokenStream> docs = inputs({"\"one\"", "\"two\""});
  std::vector<std::string> items = {"a", "b"};
  TokenStream s = quote("#(#[doc = #d] fn #i() {})*", {{"d", rep(docs)}, {"i", rep(items)}});
  EXPECT_EQ(canonical_text(s), "# [doc = \"one\"] fn a () {} # [doc = \"two\"] fn b () {}");
}

TEST(Quote, IdentifierAndLiteralArguments) {
  // A bare string argument becomes an identifier, raw if it starts with `r#`, so string literals
  // have to go through QArg::str. The integer is the largest unsigned 64-bit value, which must
  // come out in full.
  TokenStream s = quote(kTemplate, "#a #b #c #d #e",
                        {{"a", "plain"},
                         {"b", "r#match"},
                         {"c", QArg::str("say \"hi\"\n\\ it's \x01 \xC3\xA9")},
                         {"d", QArg::integer(18446744073709551615u)},
                         {"e", std::string("owned")}});
  ASSERT_EQ(s.size(), 5u);
  EXPECT_TRUE(s.tokens()[0].is_ident("plain"));
  EXPECT_TRUE(s.tokens()[1].is_ident() && s.tokens()[1].raw && s.tokens()[1].text == "match");
  EXPECT_EQ(s.tokens()[2].text.view(), "\"say \\\"hi\\\"\\n\\\\ it's \\u{1} \xC3\xA9\"");
  EXPECT_EQ(s.tokens()[2].lit, LitKind::Str);
  EXPECT_EQ(s.tokens()[3].text.view(), "18446744073709551615");
  EXPECT_EQ(s.tokens()[3].lit, LitKind::Integer);
  EXPECT_TRUE(s.tokens()[4].is_ident("owned"));
  for (const Token& t : s.tokens()) EXPECT_EQ(t.span, kTemplate);
}

TEST(Quote, LitStrIsAValidLiteral) {
  using namespace std::literals;
  // The sv suffix keeps the full length of each value. A plain character pointer would end
  // `nul\0x` at the zero byte.
  const std::string_view values[] = {""sv, "plain"sv, "q\"uote"sv, "back\\slash"sv,
                                     "tab\tnl\ncr\r"sv, "nul\0x"sv, "del\x7f"sv,
                                     "\xE2\x82\xAC euro"sv, "bad \xFF byte"sv};
  for (std::string_view value : values) {
    Token t = lit_str(value, kTemplate);
    Expected<TokenStream> relexed = lex_with_span(t.text, kTemplate);
    ASSERT_TRUE(relexed.ok()) << t.text;
    ASSERT_EQ(relexed->size(), 1u) << t.text;
    EXPECT_EQ(relexed->tokens()[0].lit, LitKind::Str) << t.text;
  }
  EXPECT_EQ(lit_str("nul\0x"sv, kTemplate).text.view(), "\"nul\\0x\"");
  // A byte that is not valid UTF-8 is replaced by the replacement character, so the original byte
  // can't be recovered from the literal.
  EXPECT_EQ(lit_str("bad \xFF", kTemplate).text.view(), "\"bad \\u{fffd}\"");
}

TEST(Quote, OwnedArgumentsAndAppending) {
  // Rvalue streams and vectors are moved into the arguments.
  TokenStream s = quote("#a #(#b)*", {{"a", input("x y")}, {"b", rep(inputs({"1", "2"}))}});
  EXPECT_EQ(canonical_text(s), "x y 1 2");

  TokenStream out = input("start");
  // quote_into adds to the end of an existing stream and leaves the tokens already there in place.
  quote_into(out, kTemplate, "(#a)", {{"a", input("mid")}});
  EXPECT_EQ(canonical_text(out), "start (mid)");
  // The group built by the template is linked: a cursor steps over it in one move.
  TokenCursor c(out);
  // The first move passes the single token `start` and leaves the cursor at the parenthesis.
  c.bump_tree();
  ASSERT_TRUE(c.peek().is_open(Delimiter::Parenthesis));
  c.bump_tree();
  EXPECT_TRUE(c.eof());
}

TEST(Quote, GroupsOfBorrowedParts) {
  // `{ a { b } }` made of parts writes what the same stream built first would: the tokens of
  // the parts keep their spans, the braces have the group's own, and the groups are linked.
  TokenStream a = input("x y");
  TokenStream b = input("1 (2) 3");
  constexpr Span kOpen = Span::input(11);
  constexpr Span kClose = Span::input(12);
  QArg inner = QArg::group(Delimiter::Brace, kInput, kInput, {QArg(TokenSlice(b))});
  QArg block = QArg::group(Delimiter::Brace, kOpen, kClose, {a, inner});
  EXPECT_EQ(block.size_hint(), a.size() + b.size() + 4);
  TokenStream out = input("start");
  quote_into(out, kTemplate, "f(#block) #block", {{"block", block}});
  EXPECT_EQ(canonical_text(out), "start f ({x y {1 (2) 3}}) {x y {1 (2) 3}}");
  TokenStream built;
  built.open(Delimiter::Brace, kOpen);
  built.append(a);
  built.append_group(Delimiter::Brace, kInput, kInput, b);
  built.close(kClose);
  const Token* groups[] = {&out.tokens()[3], &out.tokens()[out.size() - built.size()]};
  for (const Token* g : groups) {
    for (size_t i = 0; i < built.size(); ++i) {
      const Token& want = built.tokens()[i];
      EXPECT_TRUE(g[i].same_as(want)) << i;
      EXPECT_EQ(g[i].span, want.span) << i;
      EXPECT_EQ(g[i].match, want.match) << i;
    }
  }
  TokenCursor c(out);
  c.bump_tree();  // start
  c.bump_tree();  // f
  c.bump_tree();  // ( ... )
  ASSERT_TRUE(c.peek().is_open(Delimiter::Brace));
  c.bump_tree();
  EXPECT_TRUE(c.eof());
  // An empty group is its two delimiters.
  EXPECT_EQ(canonical_text(quote("#g", {{"g", QArg::group(Delimiter::Bracket, kOpen, kClose,
                                                          {})}})),
            "[]");
}

TEST(Quote, HoleKeepsThePlaceOfItsTokens) {
  // A hole written into groups of the template and of a group argument, its tokens put in its
  // place afterwards, gives what the tokens themselves give: token, span and group for group.
  // Written a second time, it writes them.
  TokenStream body = input("1 (2 [3]) 4");
  const char* templates[] = {"f(#g) x", "{ #g } [#g]", "#g"};
  for (const char* tmpl : templates) {
    SCOPED_TRACE(tmpl);
    TokenStream want = quote(tmpl, {{"g", QArg::group(Delimiter::Brace, kInput, kInput,
                                                      {QArg("a"), QArg(TokenSlice(body))})}});
    QHole hole;
    TokenStream got = quote(tmpl, {{"g", QArg::group(Delimiter::Brace, kInput, kInput,
                                                     {QArg("a"), QArg::hole(body, &hole)})}});
    ASSERT_TRUE(hole.written);
    hole.widen(got, body.size());
    got.tokens_mut().insert(got.tokens_mut().begin() + static_cast<std::ptrdiff_t>(hole.at),
                            body.tokens().begin(), body.tokens().end());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_TRUE(got.tokens()[i].same_as(want.tokens()[i])) << i;
      EXPECT_EQ(got.tokens()[i].span, want.tokens()[i].span) << i;
      EXPECT_EQ(got.tokens()[i].match, want.tokens()[i].match) << i;
    }
  }
  // A hole that is not written leaves nothing to widen.
  QHole unused;
  TokenStream none = quote("x", {{"g", QArg::hole(body, &unused)}});
  EXPECT_FALSE(unused.written);
  unused.widen(none, body.size());
  EXPECT_EQ(canonical_text(none), "x");
}

TEST(Quote, MisuseIsReportedAndDeterministic) {
  std::vector<TokenStream> two = inputs({"a", "b"});
  std::vector<TokenStream> three = inputs({"1", "2", "3"});
  TokenStream k = input("k");
  struct Case {
    const char* tmpl;
    const char* text;
    const char* problem;
  };
  // Each misuse has a fixed result. An unknown name or a list outside a repetition inserts
  // nothing, and unequal lists stop at the shorter one: two against three elements give two
  // rounds. A repetition without a list runs zero times. In `#(#(#two)*)*` the flat list serves
  // the inner repetition only, so the outer one has none.
  const Case cases[] = {
      {"x #nope y", "x y", "unknown name `#nope`"},
      {"x #two y", "x y", "list `#two` used outside a repetition"},
      {"#(#two #three),*", "a 1 , b 2", "lists of unequal length in one repetition (`#three`)"},
      {"[#(#k)*] z", "[] z", "repetition uses no list"},
      {"#(#two) z", "z", "repetition `#(...)` without `*`"},
      {"#(#(#two)*)*", "", "repetition uses no list"},
      {"f(", "", "template does not lex: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    TokenStream s = quote_checked(kTemplate, c.tmpl,
                                  {{"two", rep(two)}, {"three", rep(three)}, {"k", k}}, problems);
    EXPECT_EQ(canonical_text(s), c.text) << c.tmpl;
    ASSERT_FALSE(problems.empty()) << c.tmpl;
    // Only the start of the message is compared, because the lexing problem goes on with further
    // text after the colon.
    EXPECT_EQ(problems[0].substr(0, std::string_view(c.problem).size()), c.problem) << c.tmpl;
  }
  std::vector<std::string> none;
  // Using one list twice in a repetition is no misuse, as both uses have the same length.
  quote_checked(kTemplate, "#(#two #two)*", {{"two", rep(two)}}, none);
  EXPECT_TRUE(none.empty());
}

// Templates are lexed once per process and shared: what one call gets must not depend on the
// calls before it, nor on where the template's text is stored.
TEST(Quote, LexedTemplatesAreSharedAndNeverChange) {
  const char* tmpl = "fn #name() { let x = [1, 2]; x }";
  for (Span span : {kTemplate, Span::input(9), Span::call_site(), kTemplate}) {
    TokenStream s = quote(span, tmpl, {{"name", Token::ident("f", kInput)}});
    ASSERT_EQ(canonical_text(s), "fn f () {let x = [1 , 2] ; x}");
    for (const Token& t : s.tokens()) {
      EXPECT_EQ(t.span, t.is_ident_text("f") ? kInput : span) << t.text;
    }
  }
  // The same text at another address (built anew for each call), and texts of one length that
  // differ in one token only: each gets its own tokens.
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 24; ++k) {
      std::string text;
      for (int i = 0; i < 24; ++i) text += i == k ? "y " : "x ";
      TokenStream s = quote(kTemplate, text);
      ASSERT_EQ(s.size(), 24u);
      for (int i = 0; i < 24; ++i) EXPECT_EQ(s.tokens()[i].text.view(), i == k ? "y" : "x");
    }
  }
  // A template that does not lex says so on every call.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> problems;
    EXPECT_TRUE(quote_checked(kTemplate, "g(]", {}, problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("template does not lex: ", 0), 0u) << problems[0];
  }
}

// Threads that lex the same new templates at once, more of them than the process keeps, each
// thread with its own span and in its own order: every answer is the template's own tokens.
TEST(Quote, ThreadsQuotingNewTemplatesAtOnce) {
  constexpr int kTemplates = 600;
  constexpr int kThreads = 8;
  std::vector<std::string> texts;
  for (int i = 0; i < kTemplates; ++i) {
    texts.push_back("pub fn t" + std::to_string(i) + "(a: u8) { a + " + std::to_string(i) +
                    "; (#x) }");
  }
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n) {
    threads.emplace_back([&, n] {
      const Span span = Span::input(100 + static_cast<uint32_t>(n));
      for (int j = 0; j < kTemplates; ++j) {
        const std::string& text = texts[(j * (n + 1) * 7 + n * 31) % kTemplates];
        TokenStream got = quote(span, text, {{"x", Token::ident("v", kInput)}});
        std::string plain = text;
        plain.replace(plain.find("#x"), 2, "v");
        Expected<TokenStream> want = lex_with_span(plain, span);
        bool same = want.ok() && got.same_as(*want);
        for (const Token& t : got.tokens()) same = same && t.span == (t.is_ident_text("v") ? kInput : span);
        if (!same) ++wrong[static_cast<size_t>(n)];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int n = 0; n < kThreads; ++n) EXPECT_EQ(wrong[static_cast<size_t>(n)], 0) << "thread " << n;
}

TEST(QuoteDeathTest, MisuseAssertsInDebugBuilds) {
  // In builds with NDEBUG the statement is simply run and no death is expected.
  EXPECT_DEBUG_DEATH(quote("#nope"), "misuse of a quote template");
}

}  // namespace
}  // namespace lw
