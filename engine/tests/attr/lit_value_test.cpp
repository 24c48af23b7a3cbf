// Literal values as the level reader compares them.
#include "attr/lit_value.h"

#include <gtest/gtest.h>

namespace lw::attr {
namespace {

// Literal tokens are passed straight to lit_str_value and lit_int_value, without the argument
// parser; the result is the decoded value, or nullopt for a malformed literal or one of another
// kind.
TEST(LitValue, StringLiterals) {
  // The escape case gives its length, 8, explicitly because the expected value ends in a NUL that
  // a plain C string would lose.
  struct {
    const char* text;
    std::optional<std::string> value;
  } cases[] = {
      {R"("info")", "info"},
      {R"("a\nb\t\\\"\'\0")", std::string("a\nb\t\\\"'\0", 8)},
      {R"("\x41\u{1F600}\u{4_1}")", "A\xF0\x9F\x98\x80" "A"},
      {"\"a\\\n    b\"", "ab"},
      {R"(r"a\n")", R"(a\n)"},
      {R"(r##"a"#b"##)", R"(a"#b)"},
      {R"("\x80")", std::nullopt},
      {R"("\u{d800}")", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"(b"x")", std::nullopt},
      {"'c'", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lit_str_value(Token::literal(c.text, Span::call_site())), c.value) << c.text;
  }
  EXPECT_EQ(lit_str_value(Token::ident("info", Span::call_site())), std::nullopt);
}

// 18446744073709551615 is the largest value that fits; one more, in decimal or as hexadecimal
// 2^64, gives nullopt and does not wrap to 0.
TEST(LitValue, IntegerLiterals) {
  struct {
    const char* text;
    std::optional<uint64_t> value;
  } cases[] = {
      {"3", 3},
      {"0x1F", 31},
      {"0o17", 15},
      {"0b101", 5},
      {"1_000u32", 1000},
      {"0x_2i64", 2},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0x1_0000_0000_0000_0000", std::nullopt},
      {"0b12", std::nullopt},
      {"1.0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lit_int_value(Token::literal(c.text, Span::call_site())), c.value) << c.text;
  }
}

}  // namespace
}  // namespace lw::attr
