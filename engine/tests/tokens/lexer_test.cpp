#include "tokens/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tokens/dump.h"

namespace lw {
namespace {

// The dump of `source`, or "error: MESSAGE @LINE:COLUMN".
std::string lexed(std::string_view source, bool with_spans = false) {
  SpanTable spans;
  auto ts = lex(source, spans);
  if (!ts) {
    const SourcePos& p = spans.start(ts.error().messages.front().start);
    return "error: " + ts.error().first_text() + " @" + std::to_string(p.line) + ":" +
           std::to_string(p.column);
  }
  return dump_tokens(*ts, with_spans ? &spans : nullptr);
}

struct Case {
  const char* source;
  const char* dump;
};

class TokenClasses : public testing::TestWithParam<Case> {};

TEST_P(TokenClasses, DumpAsTheCompilerGivesThem) {
  EXPECT_EQ(lexed(GetParam().source), GetParam().dump) << "source: " << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, TokenClasses,
    testing::Values(
        // Identifiers, keywords, raw identifiers, unicode.
        Case{"fn r#match _ __x é 漢字 a\u200cb",
             "Ident fn\nIdent r#match\nIdent _\nIdent __x\nIdent é\nIdent 漢字\n"
             "Ident a\u200cb\n"},
        // Whitespace of every kind, line and nested block comments.
        Case{"a\t\v\f\r\n\u0085b\u200e\u200fc\u2028\u2029d // x\ne /* /* */ */ f",
             "Ident a\nIdent b\nIdent c\nIdent d\nIdent e\nIdent f\n"},
        Case{"//// plain\n/***/ /**/ /*** x */ x", "Ident x\n"},
        // Punctuation: joint when the next token is punctuation right after it.
        Case{"a::b->c=>d..=e ..."
             , "Ident a\nPunct : joint\nPunct : alone\nIdent b\nPunct - joint\n"
               "Punct > alone\nIdent c\nPunct = joint\nPunct > alone\nIdent d\n"
               "Punct . joint\nPunct . joint\nPunct = alone\nIdent e\nPunct . joint\n"
               "Punct . joint\nPunct . alone\n"},
        Case{"$ ? ~ @ # ! % ^ , ;", "Punct $ alone\nPunct ? alone\nPunct ~ alone\n"
                                    "Punct @ alone\nPunct # alone\nPunct ! alone\n"
                                    "Punct % alone\nPunct ^ alone\nPunct , alone\n"
                                    "Punct ; alone\n"},
        // A comment, a literal, an identifier, a delimiter or a lifetime ends the joint run.
        Case{"+/**/+ -1 &x &(y) &'a",
             "Punct + alone\nPunct + alone\nPunct - alone\nLiteral 1\nPunct & alone\n"
             "Ident x\nPunct & alone\nGroup ()\n  Ident y\nPunct & alone\nPunct ' joint\n"
             "Ident a\n"},
        // Lifetimes and labels; raw lifetimes.
        Case{"'a 'static '_ 'r#fn 'outer:",
             "Punct ' joint\nIdent a\nPunct ' joint\nIdent static\nPunct ' joint\nIdent _\n"
             "Punct ' joint\nIdent r#fn\nPunct ' joint\nIdent outer\nPunct : alone\n"},
        // Characters against lifetimes.
        Case{"'a' '\\'' '\"' '\\u{1F600}' '\\x7f' 'é' b'\\xff' b'\\''",
             "Literal 'a'\nLiteral '\\''\nLiteral '\"'\nLiteral '\\u{1F600}'\nLiteral '\\x7f'\n"
             "Literal 'é'\nLiteral b'\\xff'\nLiteral b'\\''\n"},
        // Strings: escapes, line continuations, raw strings with hashes, byte and C strings.
        Case{"\"a\\n\\\"\\\\\" \"a\\\n   b\" r\"\\\" r#\"a\"b\"# r##\"x\"#y\"##",
             "Literal \"a\\n\\\"\\\\\"\nLiteral \"a\\\n   b\"\nLiteral r\"\\\"\n"
             "Literal r#\"a\"b\"#\nLiteral r##\"x\"#y\"##\n"},
        Case{"b\"\\x00\\xff\" br\"\\\" br#\"q\"# c\"\\xff\\u{7FF}é\" cr\"x\" cr#\"y\"#",
             "Literal b\"\\x00\\xff\"\nLiteral br\"\\\"\nLiteral br#\"q\"#\n"
             "Literal c\"\\xff\\u{7FF}é\"\nLiteral cr\"x\"\nLiteral cr#\"y\"#\n"},
        // Suffixes on any literal.
        Case{"'x'suf \"s\"suf b'a'u8 r\"r\"suf 1suf",
             "Literal 'x'suf\nLiteral \"s\"suf\nLiteral b'a'u8\nLiteral r\"r\"suf\n"
             "Literal 1suf\n"},
        // Numbers: integers, floats, exponents, suffixes, and where a number stops.
        Case{"0 0b_1 0o7_7 0x_ff_u8 0x1e3 1_000 1u128 1f32 1e10f64 1E5 2.0E+3 1.0e-3f32",
             "Literal 0\nLiteral 0b_1\nLiteral 0o7_7\nLiteral 0x_ff_u8\nLiteral 0x1e3\n"
             "Literal 1_000\nLiteral 1u128\nLiteral 1f32\nLiteral 1e10f64\nLiteral 1E5\n"
             "Literal 2.0E+3\nLiteral 1.0e-3f32\n"},
        Case{"1. 1..2 1.foo() 1.e3", "Literal 1.\nLiteral 1\nPunct . joint\nPunct . alone\n"
                                     "Literal 2\nLiteral 1\nPunct . alone\nIdent foo\n"
                                     "Group ()\nLiteral 1\nPunct . alone\nIdent e3\n"},
        Case{"x.0.1 t.0 1.0.", "Ident x\nPunct . alone\nLiteral 0.1\nIdent t\nPunct . alone\n"
                               "Literal 0\nLiteral 1.0\nPunct . alone\n"},
        // Groups nest; a file may start with a shebang line or a byte order mark.
        Case{"([{}])", "Group ()\n  Group []\n    Group {}\n"},
        Case{"#!/usr/bin/env run\nx", "Ident x\n"},
        Case{"#![allow(x)]", "Punct # joint\nPunct ! alone\nGroup []\n  Ident allow\n"
                             "  Group ()\n    Ident x\n"},
        Case{"#! // c\n [a]", "Punct # joint\nPunct ! alone\nGroup []\n  Ident a\n"},
        Case{"\xEF\xBB\xBFx", "Ident x\n"},
        // A "\r\n" line break is read as "\n", in literals too.
        Case{"\"a\r\nb\" r\"c\r\nd\"", "Literal \"a\nb\"\nLiteral r\"c\nd\"\n"},
        // Identifiers (lifetimes too) arrive in Normalization Form C; suffixes as written.
        Case{"e\u0301 'e\u0301 r#e\u0301 \u1100\u1161\u11a8 \u212b 1ze\u0301",
             "Ident \u00e9\nPunct ' joint\nIdent \u00e9\nIdent r#\u00e9\nIdent \uac01\n"
             "Ident \u00c5\nLiteral 1ze\u0301\n"},
        Case{"", ""}));

// Doc comments become attributes with the comment's text escaped as a debug string.
class DocComments : public testing::TestWithParam<Case> {};

TEST_P(DocComments, BecomeDocAttributes) {
  EXPECT_EQ(lexed(GetParam().source), GetParam().dump) << "source: " << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, DocComments,
    testing::Values(
        Case{"/// outer", "Punct # alone\nGroup []\n  Ident doc\n  Punct = alone\n"
                          "  Literal \" outer\"\n"},
        Case{"//! inner", "Punct # alone\nPunct ! alone\nGroup []\n  Ident doc\n"
                          "  Punct = alone\n  Literal \" inner\"\n"},
        Case{"/** block\n * doc */", "Punct # alone\nGroup []\n  Ident doc\n  Punct = alone\n"
                                     "  Literal \" block\\n * doc \"\n"},
        Case{"/*! a /* nested */ b */", "Punct # alone\nPunct ! alone\nGroup []\n"
                                        "  Ident doc\n  Punct = alone\n"
                                        "  Literal \" a /* nested */ b \"\n"},
        Case{"///\n//!", "Punct # alone\nGroup []\n  Ident doc\n  Punct = alone\n"
                         "  Literal \"\"\nPunct # alone\nPunct ! alone\nGroup []\n"
                         "  Ident doc\n  Punct = alone\n  Literal \"\"\n"},
        // Quotes, backslash, tab by name; unprintables and grapheme extenders as \u{...}.
        Case{"///\t\"q\" 's' \\ e\u0301 \u00a0\x7f\u200d\ufeff 😀 漢",
             "Punct # alone\nGroup []\n  Ident doc\n  Punct = alone\n"
             "  Literal \"\\t\\\"q\\\" \\'s\\' \\\\ e\\u{301} \\u{a0}\\u{7f}\\u{200d}"
             "\\u{feff} 😀 漢\"\n"},
        Case{"/// crlf\r\nx", "Punct # alone\nGroup []\n  Ident doc\n  Punct = alone\n"
                              "  Literal \" crlf\"\nIdent x\n"},
        // A doc comment is not punctuation: the `;` before it stands alone.
        Case{";///d", "Punct ; alone\nPunct # alone\nGroup []\n  Ident doc\n"
                      "  Punct = alone\n  Literal \"d\"\n"}));

// Positions: 1-based lines, columns counted in characters, the start of each token.
class Positions : public testing::TestWithParam<Case> {};

TEST_P(Positions, AreLineAndCharacterColumn) {
  EXPECT_EQ(lexed(GetParam().source, true), GetParam().dump) << "source: " << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, Positions,
    testing::Values(
        Case{"a\n  b", "Ident a @1:1\nIdent b @2:3\n"},
        // Multi-byte characters count once; a tab counts once.
        Case{"é漢 x\tÿy z", "Ident é漢 @1:1\nIdent x @1:4\nIdent ÿy @1:6\nIdent z @1:9\n"},
        Case{"\"é漢\" x\n\tz", "Literal \"é漢\" @1:1\nIdent x @1:6\nIdent z @2:2\n"},
        // A lifetime's identifier starts at its `'`; a group is at its opening delimiter.
        Case{"&'a (x)", "Punct & alone @1:1\nPunct ' joint @1:2\nIdent a @1:2\n"
                        "Group () @1:5\n  Ident x @1:6\n"},
        // Every token of a doc comment is at the comment.
        Case{"x /// d", "Ident x @1:1\nPunct # alone @1:3\nGroup [] @1:3\n  Ident doc @1:3\n"
                        "  Punct = alone @1:3\n  Literal \" d\" @1:3\n"},
        // Multi-line tokens move the line on; a bare "\r" and U+2028 do not.
        Case{"\"a\nb\" /* c\n\n */ x\r y\u2028z", "Literal \"a\nb\" @1:1\nIdent x @4:5\n"
                                                 "Ident y @4:8\nIdent z @4:10\n"},
        // Lines after a shebang and columns after a byte order mark.
        Case{"#!shebang\nx", "Ident x @2:1\n"},
        Case{"\xEF\xBB\xBFx y", "Ident x @1:1\nIdent y @1:3\n"}));

TEST(LexerPositions, SpanTableHoldsByteRanges) {
  SpanTable spans;
  auto ts = lex("é 'ab r#x \"s\"", spans);
  ASSERT_TRUE(ts);
  ASSERT_EQ(ts->size(), 5u);
  auto range = [&](size_t i) {
    const SourcePos& p = spans.start(ts->tokens()[i].span);
    return std::to_string(p.lo) + ".." + std::to_string(p.hi);
  };
  EXPECT_EQ(range(0), "0..2");    // é is two bytes
  EXPECT_EQ(range(1), "3..6");    // the `'` of 'ab
  EXPECT_EQ(range(2), "3..6");    // and its identifier: the same span
  EXPECT_EQ(range(3), "7..10");   // r#x
  EXPECT_EQ(range(4), "11..14");  // "s"
  EXPECT_EQ(spans.entries[0].line, 0u);  // the call site has no position
}

TEST(LexerTokens, ModelFieldsAreFilledIn) {
  auto ts = lex_with_span("r#x 'a 1.5 b\"s\" + (y)", Span::input(7));
  ASSERT_TRUE(ts);
  const auto& t = ts->tokens();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_TRUE(t[0].is_ident() && t[0].raw && t[0].text.view() == "x");
  EXPECT_EQ(t[0].ident_text(), "r#x");
  EXPECT_TRUE(t[1].is_punct('\'') && t[1].spacing == Spacing::Joint);
  EXPECT_TRUE(t[2].is_ident_text("a"));
  EXPECT_EQ(t[3].lit, LitKind::Float);
  EXPECT_EQ(t[4].lit, LitKind::ByteStr);
  EXPECT_TRUE(t[5].is_punct('+') && t[5].spacing == Spacing::Alone);
  EXPECT_TRUE(t[6].is_open(Delimiter::Parenthesis));
  EXPECT_EQ(t[6].match, 2u);
  EXPECT_TRUE(t[8].is_close() && t[8].match == 2u);
  for (const Token& tok : t) EXPECT_EQ(tok.span, Span::input(7));
}

TEST(LexerTokens, LiteralKindsFromTheText) {
  struct K {
    const char* src;
    LitKind kind;
  };
  const K cases[] = {
      {"1", LitKind::Integer},      {"0x1e3", LitKind::Integer}, {"1u8", LitKind::Integer},
      {"1usize", LitKind::Integer}, {"1.", LitKind::Float},      {"1e3", LitKind::Float},
      {"1f32", LitKind::Float},     {"1_0f64", LitKind::Float},  {"1.5f32", LitKind::Float},
      {"1xe", LitKind::Integer},    {"0b1f32", LitKind::Integer}, {"'a'", LitKind::Char},
      {"b'a'", LitKind::Byte},      {"\"a\"", LitKind::Str},     {"r\"a\"", LitKind::StrRaw},
      {"b\"a\"", LitKind::ByteStr}, {"br\"a\"", LitKind::ByteStrRaw},
      {"c\"a\"", LitKind::CStr},    {"cr\"a\"", LitKind::CStrRaw},
  };
  for (const K& k : cases) {
    auto ts = lex_with_span(k.src, Span::call_site());
    ASSERT_TRUE(ts) << k.src;
    ASSERT_EQ(ts->size(), 1u) << k.src;
    EXPECT_EQ(ts->tokens()[0].lit, k.kind) << k.src;
  }
}

// Every problem is an error value at the offending position.
class Errors : public testing::TestWithParam<Case> {};

TEST_P(Errors, AreReportedAtTheProblem) {
  EXPECT_EQ(lexed(GetParam().source), GetParam().dump) << "source: " << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Lexer, Errors,
    testing::Values(
        // Unterminated literals and comments.
        Case{"x \"abc", "error: unterminated double quote string @1:3"},
        // (After a `b` or `c` prefix: at the quote.)
        Case{"x\n b\"abc", "error: unterminated double quote byte string @2:3"},
        Case{"c\"abc", "error: unterminated C string @1:2"},
        Case{"  ' x", "error: unterminated character literal @1:3"},
        Case{"'\\", "error: unterminated character literal @1:1"},
        Case{"b'a", "error: unterminated byte constant @1:2"},
        Case{"r#\"abc\"", "error: unterminated raw string @1:1"},
        Case{"r#x\"", "error: unterminated double quote string @1:4"},
        Case{"r# \"", "error: found invalid character; only `#` is allowed in raw string "
                      "delimitation:   @1:1"},
        Case{"a /* /* */", "error: unterminated block comment @1:3"},
        Case{"/** x", "error: unterminated block doc-comment @1:1"},
        // Delimiters.
        // (A mismatch is reported at the delimiter left unclosed.)
        Case{"(]", "error: mismatched closing delimiter: `]` @1:1"},
        Case{"a)", "error: unexpected closing delimiter: `)` @1:2"},
        Case{"{\n  (x\n}", "error: mismatched closing delimiter: `}` @2:3"},
        Case{"f { (x)", "error: this file contains an unclosed delimiter @1:3"},
        // Characters that start no token.
        Case{"a \\ b", "error: unknown start of token: \\ @1:3"},
        Case{"x €", "error: unknown start of token: \\u{20ac} @1:3"},
        Case{"x\u00a0y", "error: unknown start of token: \\u{a0} @1:2"},
        // Escapes and literal contents.
        Case{"\"ab\\q\"", "error: unknown character escape: `q` @1:4"},
        Case{"'ab'", "error: character literal may only contain one codepoint @1:2"},
        Case{"''", "error: empty character literal @1:2"},
        Case{"'\t'", "error: character constant must be escaped: `\\t` @1:2"},
        Case{"'\\x80'", "error: out of range hex escape @1:2"},
        Case{"\"\\x4\"", "error: numeric character escape is too short @1:2"},
        Case{"\"\\x4g\"", "error: invalid character in numeric character escape: `g` @1:5"},
        Case{"\"\\u{D800}\"", "error: invalid unicode character escape @1:2"},
        Case{"\"\\u{1234567}\"", "error: overlong unicode escape @1:2"},
        Case{"\"\\u{_1}\"", "error: invalid start of unicode escape: `_` @1:5"},
        Case{"\"\\u{}\"", "error: empty unicode escape @1:2"},
        Case{"\"\\u41\"", "error: incorrect unicode escape sequence @1:2"},
        Case{"b\"é\"", "error: non-ASCII character in byte string literal @1:3"},
        Case{"b'\\u{41}'", "error: unicode escape in byte string @1:3"},
        Case{"br\"é\"", "error: non-ASCII character in raw byte string literal @1:4"},
        Case{"c\"a\\0\"", "error: null characters in C string literals are not supported @1:4"},
        Case{"\"a\rb\"", "error: bare CR not allowed in string, use `\\r` instead @1:3"},
        Case{"r\"a\rb\"", "error: bare CR not allowed in raw string @1:4"},
        Case{"/// a\rb\n", "error: bare CR not allowed in doc-comment @1:6"},
        Case{"/** a\r\n\r*/", "error: bare CR not allowed in block doc-comment @2:1"},
        // Numbers.
        Case{"0x", "error: no valid digits found for number @1:1"},
        Case{"0b102", "error: invalid digit for a base 2 literal @1:5"},
        Case{"0o78", "error: invalid digit for a base 8 literal @1:4"},
        Case{"1e", "error: expected at least one digit in exponent @1:1"},
        Case{"1.0e+_", "error: expected at least one digit in exponent @1:1"},
        Case{"0x1.5", "error: hexadecimal float literal is not supported @1:1"},
        Case{"0b1.0", "error: binary float literal is not supported @1:1"},
        Case{"1_ 2_", "Literal 1_\nLiteral 2_\n"},
        Case{"\"a\"_", "error: underscore literal suffix is not allowed @1:4"},
        // Identifiers and lifetimes.
        Case{"r#_", "error: `_` cannot be a raw identifier @1:1"},
        Case{"r#crate", "error: `crate` cannot be a raw identifier @1:1"},
        Case{"'r#self", "error: `self` cannot be a raw lifetime @1:1"},
        Case{"'r#a'", "error: character literal may only contain one codepoint @1:1"},
        Case{"'0a", "error: lifetimes cannot start with a number @1:1"},
        Case{"'a#", "error: prefix `'a` is unknown @1:1"},
        // Reserved prefixes and guarded strings (edition 2024).
        Case{"k#x", "error: prefix `k` is unknown @1:1"},
        Case{"f\"x\"", "error: prefix `f` is unknown @1:1"},
        Case{"c'x'", "error: prefix `c` is unknown @1:1"},
        Case{"##", "error: reserved multi-hash token is forbidden @1:1"},
        Case{"#\"x\"#", "error: invalid string literal: unprefixed guarded string literals "
                        "are reserved @1:1"},
        // Not UTF-8.
        Case{"ab\n c\xff", "error: stream did not contain valid UTF-8 @2:3"},
        Case{"\xed\xa0\x80", "error: stream did not contain valid UTF-8 @1:1"}));

TEST(LexerErrors, NulCharacterIsAStrayCharacter) {
  EXPECT_EQ(lexed(std::string_view("a \0 b", 5)), "error: unknown start of token: \\u{0} @1:3");
  // In a string it is fine.
  EXPECT_EQ(lexed(std::string_view("\"\0\"", 3)), std::string("Literal \"\0\"\n", 12));
}

TEST(LexerErrors, WithoutATableTheErrorHasTheGivenSpan) {
  auto ts = lex_with_span("x )", Span::input(3));
  ASSERT_FALSE(ts);
  EXPECT_EQ(ts.error().messages.front().start, Span::input(3));
}

// The model is flat: depth costs no stack, in the lexer or in the dump.
TEST(LexerNesting, HundredThousandGroupsLexAndDump) {
  const size_t n = 100000;
  std::string src;
  const char* open = "([{";
  const char* close = ")]}";
  for (size_t i = 0; i < n; ++i) src += open[i % 3];
  src += 'x';
  for (size_t i = n; i-- > 0;) src += close[i % 3];
  SpanTable spans;
  auto ts = lex(src, spans);
  ASSERT_TRUE(ts);
  ASSERT_EQ(ts->size(), 2 * n + 1);
  EXPECT_EQ(ts->tree_count(), 1u);
  EXPECT_EQ(ts->tokens()[0].match, 2 * n);
  EXPECT_EQ(ts->tokens()[n].text.view(), "x");
  const Token& innermost = ts->tokens()[n - 1];
  EXPECT_TRUE(innermost.is_open());
  EXPECT_EQ(innermost.match, 2u);
  TokenStream copy = *ts;
  EXPECT_TRUE(copy.same_as(*ts));

  // Unclosed at the bottom: reported at the innermost open delimiter.
  std::string unclosed(n, '(');
  SpanTable s2;
  auto bad = lex(unclosed, s2);
  ASSERT_FALSE(bad);
  EXPECT_EQ(s2.start(bad.error().messages.front().start).column, n);
}

TEST(LexerNesting, DeepDumpIndentsByDepth) {
  // The dump's indentation grows with depth, so its size is quadratic: a smaller depth.
  const size_t n = 3000;
  std::string src = std::string(n, '[') + "x" + std::string(n, ']');
  SpanTable spans;
  auto ts = lex(src, spans);
  ASSERT_TRUE(ts);
  std::string d = dump_tokens(*ts, &spans);
  std::string x_line(2 * n, ' ');
  x_line.append("Ident x @1:").append(std::to_string(n + 1)).append("\n");
  x_line.insert(x_line.begin(), '\n');
  EXPECT_NE(d.find(x_line), std::string::npos);
}

}  // namespace
}  // namespace lw
