/*
 * Drives the expansion through its C interface: token streams are encoded to bytes, passed to
 * lw_expand, and the answer is decoded or read as an error text. expand() does the call, copies
 * the answer and releases the buffer, so the tests work on bytes they own. The cases cover a
 * normal answer, a very deep input, a forced exception and malformed or null arguments.
 */
#include "entry/c_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/instrument.h"
#include "entry/wire.h"

namespace lw {
namespace {

struct Call {
  int32_t status;
  std::vector<uint8_t> data;
  // On a status other than OK the bytes are a message, which this turns into a string.
  std::string text() const { return std::string(data.begin(), data.end()); }
};

Call expand(const std::vector<uint8_t>& in) {
  // The length starts at a value no test expects, so a call that left it unset would show.
  lw_output out{nullptr, 12345};
  int32_t status = lw_expand(in.data(), in.size(), &out);
  // The bytes are copied first because lw_free_output releases the buffer and clears both fields.
  Call c{status, std::vector<uint8_t>(out.data, out.data + out.len)};
  lw_free_output(&out);
  EXPECT_EQ(out.data, nullptr);
  EXPECT_EQ(out.len, 0u);
  return c;
}

TokenStream sample() {
  TokenStream s;
  s.push(Token::ident("fn", Span::input(1)));
  s.push(Token::ident("f", Span::input(2)));
  s.open(Delimiter::Parenthesis, Span::input(3));
  s.close(Span::input(4));
  s.open(Delimiter::Brace, Span::input(5));
  s.push(Token::literal("1", Span{6, 7}));
  s.close(Span::input(8));
  return s;
}

// The answer through the C interface is the entry's own answer, spans included.
TEST(CApi, AnswerIsTheEntrysAnswer) {
  TokenStream args;
  args.push(Token::ident("ret", Span::input(9)));
  // The ids in use are 1 to 9, and the number passed, 10, lies above them; the decoder below gets
  // the same number.
  Call c = expand(wire::encode_input(args, sample(), 10));
  ASSERT_EQ(c.status, LW_STATUS_OK) << c.text();
  const TokenStream item = sample();
  auto back = wire::decode_output(c.data.data(), c.data.size(), 10, {args, item});
  ASSERT_TRUE(back.ok()) << back.error().first_text();
  TokenStream direct = entry::instrument(args, sample());
  ASSERT_TRUE(back->same_as(direct));
  // An answer longer than the item shows that something was added, so two equal but uninstrumented
  // streams would not pass.
  ASSERT_GT(back->size(), sample().size());
  for (size_t i = 0; i < back->size(); ++i) {
    EXPECT_EQ(back->tokens()[i].span, direct.tokens()[i].span) << i;
  }
}

// 100k nested groups are not a function: the answer is one compile error, not a crash.
TEST(CApi, DeeplyNestedItem) {
  TokenStream s;
  for (int i = 0; i < 100000; ++i) s.open(Delimiter::Bracket, Span::input(1));
  for (int i = 0; i < 100000; ++i) s.close(Span::input(1));
  Call c = expand(wire::encode_input(TokenStream(), s, 2));
  ASSERT_EQ(c.status, LW_STATUS_OK) << c.text();
  auto back = wire::decode_output(c.data.data(), c.data.size(), 2, {TokenSlice(), s});
  ASSERT_TRUE(back.ok());
  // The five tokens are `compile_error`, `!`, the opening brace, the message literal and the
  // closing brace.
  ASSERT_EQ(back->size(), 5u);
  EXPECT_TRUE(back->tokens()[0].is_ident("compile_error"));
}

TEST(CApi, ForcedFailureIsCaught) {
  // The flag travels in the encoded input and makes the entry throw; the exception has to become a
  // status and a text before it reaches the C caller.
  Call c = expand(wire::encode_input(TokenStream(), sample(), 10, wire::kFlagFailForTesting));
  EXPECT_EQ(c.status, LW_STATUS_INTERNAL_ERROR);
  EXPECT_EQ(c.text(), "exception: failure forced for testing");
}

TEST(CApi, MalformedInputIsAStatus) {
  std::vector<uint8_t> bytes = wire::encode_input(TokenStream(), sample(), 10);
  bytes[17] = 0x7f;  // the first record's tag
  Call c = expand(bytes);
  EXPECT_EQ(c.status, LW_STATUS_MALFORMED_INPUT);
  EXPECT_NE(c.text().find("unknown record tag"), std::string::npos) << c.text();

  lw_output out{nullptr, 0};
  EXPECT_EQ(lw_expand(nullptr, 0, &out), LW_STATUS_MALFORMED_INPUT);
  lw_free_output(&out);
  // With no output struct there is nowhere to put a message, so the status alone reports it. The
  // bytes are still the malformed ones, yet the null output decides the status.
  EXPECT_EQ(lw_expand(bytes.data(), bytes.size(), nullptr), LW_STATUS_INTERNAL_ERROR);
  lw_free_output(nullptr);
}

}  // namespace
}  // namespace lw
