#include "entry/wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lw::wire {
namespace {

// A stream with every kind of token, both spacings, every delimiter, joined and located spans
// and span indices whose varints take one to five bytes.
TokenStream sample_item() {
  TokenStream s;
  s.push(Token::punct('#', Spacing::Alone, Span::input(1)));
  s.open(Delimiter::Bracket, Span::input(2));
  s.push(Token::ident("doc", Span::input(3)));
  s.push(Token::punct('=', Spacing::Alone, Span::input(4)));
  s.push(Token::literal("\" a \\\"doc\\\"\"", Span::input(5)));
  s.close(Span::input(6));
  // Span indices from here on sit at the varint size limits, with seven payload bits per byte: 127
  // is the last to fit one byte and 128 needs two, 16383 is the last for two and 16384 needs
  // three, 2097152 needs four and 4000000000 needs five.
  s.push(Token::ident("fn", Span::input(127)));
  s.push(Token::ident("match", Span::input(128), /*raw=*/true));
  s.push(Token::punct('<', Spacing::Alone, Span::input(16383)));
  s.push(Token::punct('\'', Spacing::Joint, Span::input(16384)));
  s.push(Token::ident("a", Span{16385, 2097152}));
  s.push(Token::punct('>', Spacing::Alone, Span::input(4000000000u)));
  s.open(Delimiter::Parenthesis, Span::call_site());
  s.close(Span::call_site());
  s.push(Token::punct('-', Spacing::Joint, Span::input(7)));
  s.push(Token::punct('>', Spacing::Alone, Span::input(8)));
  s.push(Token::ident("\xc3\xa9t\xc3\xa9", Span::input(9)));  // non-ASCII name
  s.open(Delimiter::Brace, Span::input(10));
  s.open(Delimiter::None, Span{11, 12});
  s.push(Token::literal("1.5e3f64", Span::input(13)));
  s.push(Token::literal("br#\"x\"#", Span::input(14)));
  s.push(Token::literal("c\"z\"", Span::input(15)));
  // The last index may be smaller than the first; the pair must come back in this order, not
  // sorted.
  s.close(Span{12, 11});
  s.close(Span::input(16));
  s.push(Token::ident("located", Span::located_at(Span::input(17))));
  s.open(Delimiter::Parenthesis, Span::located_at(Span{18, 300}));
  s.push(Token::punct('&', Spacing::Alone, Span::located_at(Span::input(4000000000u))));
  s.close(Span::located_at(Span{18, 300}));
  return s;
}

TokenStream sample_args() {
  TokenStream s;
  s.push(Token::ident("level", Span::input(20)));
  s.push(Token::punct('=', Spacing::Alone, Span::input(21)));
  s.push(Token::literal("\"info\"", Span::input(22)));
  return s;
}

// An index must be below the span count, so this is one more than the largest index in
// sample_item(), 4000000000.
constexpr uint32_t kSpans = 4000000001u;

// Same tokens, same spans and the same `match` distances.
void expect_identical(const TokenStream& a, const TokenStream& b) {
  // The sizes must agree before the loop indexes both streams with one counter. A failed ASSERT
  // leaves only this helper, so the calling test carries on after it.
  ASSERT_EQ(a.size(), b.size());
  ASSERT_TRUE(a.same_as(b));
  for (size_t i = 0; i < a.size(); ++i) {
    const Token& x = a.tokens()[i];
    const Token& y = b.tokens()[i];
    EXPECT_EQ(x.span, y.span) << "token " << i;
    // `match` is a distance between the two ends of a group, so it stays comparable between
    // separately built streams.
    EXPECT_EQ(x.match, y.match) << "token " << i;
    EXPECT_EQ(x.lit, y.lit) << "token " << i;
    EXPECT_EQ(x.delim, y.delim) << "token " << i;
  }
}

TEST(Wire, InputRoundTrip) {
  TokenStream args = sample_args(), item = sample_item();
  auto buf = encode_input(args, item, kSpans, kFlagFailForTesting);
  auto in = decode_input(buf.data(), buf.size());
  ASSERT_TRUE(in.ok()) << in.error().first_text();
  EXPECT_EQ(in->flags, kFlagFailForTesting);
  EXPECT_EQ(in->span_count, kSpans);
  expect_identical(in->args, args);
  expect_identical(in->item, item);
  // A group counts as one tree with all it holds. The 28 tokens of the item form 15: eleven single
  // tokens outside any group, plus the bracket, the empty parentheses, the brace with the None
  // group inside it, and the located parentheses.
  EXPECT_EQ(in->item.tree_count(), 15u);
  // Positions count every pushed token from 0, opens and closes included: 7 is the raw `match`, 24
  // the `located` identifier and 25 the parenthesis opened after it. A push added earlier in
  // sample_item() shifts them.
  EXPECT_TRUE(in->item.tokens()[7].raw);
  EXPECT_TRUE(in->item.tokens()[24].span.located);
  EXPECT_EQ(in->item.tokens()[25].span, Span::located_at(Span{18, 300}));
}

TEST(Wire, EmptyStreams) {
  auto buf = encode_input(TokenStream(), TokenStream(), 1);
  // The bare header: four magic bytes, one flag byte and three 32-bit numbers (span count,
  // argument tokens, item tokens), so 4 + 1 + 12.
  EXPECT_EQ(buf.size(), 17u);
  auto in = decode_input(buf.data(), buf.size());
  ASSERT_TRUE(in.ok());
  EXPECT_TRUE(in->args.empty());
  EXPECT_TRUE(in->item.empty());
}

TEST(Wire, OutputRoundTrip) {
  TokenStream item = sample_item();
  auto buf = encode_output(item, kSpans);
  ASSERT_TRUE(buf.ok());
  // An input buffer carries its span count, but here the caller supplies it, and it has to be the
  // one used for encoding or larger.
  auto back = decode_output(buf->data(), buf->size(), kSpans);
  ASSERT_TRUE(back.ok()) << back.error().first_text();
  expect_identical(*back, item);
}

TEST(Wire, CompactRecords) {
  // One-byte tag, one-byte span, payload: an identifier of three letters takes six bytes.
  TokenStream s;
  s.push(Token::ident("abc", Span::input(5)));
  s.push(Token::punct(',', Spacing::Alone, Span::input(6)));
  auto buf = encode_output(s, 7);
  ASSERT_TRUE(buf.ok());
  // Eight bytes precede the first record. The identifier then takes tag, span, length and three
  // letters; the comma takes tag, span and the character, with no length.
  EXPECT_EQ(buf->size(), 8u + 6u + 3u);
}

TokenStream nested(size_t depth) {
  TokenStream s;
  for (size_t i = 0; i < depth; ++i) s.open(Delimiter::Parenthesis, Span::input(1));
  s.push(Token::ident("x", Span::input(2)));
  for (size_t i = 0; i < depth; ++i) s.close(Span::input(3));
  return s;
}

TEST(Wire, DeepNesting) {
  // Deep enough that a decoder or encoder recursing once per group would risk exhausting the
  // stack.
  constexpr size_t kDepth = 100000;
  TokenStream item = nested(kDepth);
  auto buf = encode_input(TokenStream(), item, 4);
  auto in = decode_input(buf.data(), buf.size());
  ASSERT_TRUE(in.ok()) << in.error().first_text();
  ASSERT_EQ(in->item.size(), 2 * kDepth + 1);
  // The first open is token 0 and its close is the last token, 2 * kDepth. The innermost open is
  // at kDepth - 1, with `x` and then its close behind it, hence a distance of 2.
  EXPECT_EQ(in->item.tokens().front().match, 2 * kDepth);
  EXPECT_EQ(in->item.tokens()[kDepth - 1].match, 2u);
  EXPECT_EQ(in->item.tree_count(), 1u);
  auto out = encode_output(in->item, 4);
  ASSERT_TRUE(out.ok());
  auto back = decode_output(out->data(), out->size(), 4);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back->same_as(item));
}

// A valid input header followed by raw record bytes.
std::vector<uint8_t> input_with(uint32_t span_count, uint32_t nargs, uint32_t nitem,
                                std::vector<uint8_t> records, uint8_t flags = 0) {
  // The counts are written as given and never compared with the records, so a case can make them
  // disagree.
  std::vector<uint8_t> b = {'L', 'W', 'I', '1', flags};
  for (uint32_t v : {span_count, nargs, nitem}) {
    // Lowest byte first: 1000 becomes e8 03 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

TEST(Wire, MalformedInputRejected) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* expect;  // part of the message
  };
  const Case cases[] = {
      {"empty", {}, "not an input buffer"},
      {"output magic", {'L', 'W', 'O', '1', 0, 1, 0, 0, 0}, "not an input buffer"},
      {"short header", {'L', 'W', 'I', '1', 0, 1, 0}, "truncated header"},
      {"unknown flag", input_with(1, 0, 0, {}, 0x40), "unknown flags"},
      {"no span table", input_with(0, 0, 0, {}), "empty span table"},
      {"count past the end", input_with(1, 0, 1000, {kIdent, 0, 1, 'a'}), "token count"},
      {"forged huge count", input_with(1, 0xffffffffu, 0, {}), "token count"},
      {"missing record", input_with(1, 0, 2, {kIdent, 0, 1, 'a'}), "truncated"},
      {"unknown tag", input_with(1, 0, 1, {10, 0}), "unknown record tag"},
      {"unknown tag, joined", input_with(1, 0, 1, {0x8a, 0, 0}), "unknown record tag"},
      {"an answer's tag", input_with(1, 0, 1, {kIdentUnicode, 0, 1, 'a'}), "unknown record tag"},
      {"an unchanged group", input_with(2, 0, 1, {kUnchangedGroup, 1}), "unknown record tag"},
      {"span out of table", input_with(2, 0, 1, {kPunctAlone, 2, '+'}), "span index"},
      {"located span at the call site", input_with(2, 0, 1, {kPunctAlone | kLocatedSpan, 0, '+'}),
       "located span at the call site"},
      {"located span out of table",
       input_with(2, 0, 1, {kPunctAlone | kLocatedSpan | kJoinedSpan, 1, 2, '+'}), "span index"},
      {"unknown tag, located", input_with(2, 0, 1, {0x4a, 1}), "unknown record tag"},
      {"joined span out of table",
       input_with(2, 0, 1, {kPunctAlone | kJoinedSpan, 1, 2, '+'}), "span index"},
      {"varint too long", input_with(1, 0, 1, {kPunctAlone, 0x80, 0x80, 0x80, 0x80, 0x80, 0}),
       "bad span"},
      {"varint past 32 bits", input_with(1, 0, 1, {kPunctAlone, 0xff, 0xff, 0xff, 0xff, 0x1f}),
       "bad span"},
      {"identifier past the end", input_with(1, 0, 1, {kIdent, 0, 5, 'a', 'b'}), "identifier"},
      {"empty identifier", input_with(1, 0, 1, {kIdent, 0, 0}), "empty identifier"},
      {"empty literal", input_with(1, 0, 1, {kLiteral, 0, 0}), "empty literal"},
      {"letter as punctuation", input_with(1, 0, 1, {kPunctJoint, 0, 'a'}), "punctuation"},
      {"nul as punctuation", input_with(1, 0, 1, {kPunctJoint, 0, 0}), "punctuation"},
      {"close first", input_with(1, 0, 1, {kClose, 0}), "close without"},
      {"group left open", input_with(1, 0, 1, {kOpen, 0}), "left open"},
      {"group across streams", input_with(1, 1, 1, {kOpen, 0, kClose, 0}), "left open"},
      {"trailing bytes", input_with(1, 0, 0, {0}), "bytes after"},
  };
  for (const Case& c : cases) {
    auto in = decode_input(c.bytes.data(), c.bytes.size());
    ASSERT_FALSE(in.ok()) << c.name;
    EXPECT_NE(in.error().first_text().find(c.expect), std::string::npos)
        << c.name << ": " << in.error().first_text();
  }
  EXPECT_FALSE(decode_input(nullptr, 0).ok());
}

TEST(Wire, EveryTruncationRejected) {
  // Each proper prefix of a valid buffer, copied to its own allocation so that a read past its
  // end is caught by the sanitizers.
  auto buf = encode_input(sample_args(), sample_item(), kSpans);
  // Stops one short of the full size, as the whole buffer does decode.
  for (size_t n = 0; n < buf.size(); ++n) {
    std::vector<uint8_t> prefix(buf.begin(), buf.begin() + static_cast<long>(n));
    EXPECT_FALSE(decode_input(prefix.data(), prefix.size()).ok()) << "prefix " << n;
  }
}

TEST(Wire, CorruptedBytesGiveAnErrorOrAWellFormedStream) {
  const auto valid = encode_input(sample_args(), sample_item(), 100);
  uint32_t state = 12345;
  // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same sequence on every
  // run, so a reported round can be reproduced.
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  size_t decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> b = valid;
    for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips) {
      // The new byte comes from bits 16 to 23, because the lowest bits of such a generator repeat
      // after a short period. It can equal the old byte, so a write need not change anything.
      b[next() % b.size()] = static_cast<uint8_t>(next() >> 16);
    }
    auto in = decode_input(b.data(), b.size());
    if (!in.ok()) continue;
    ++decoded;
    for (TokenStream* s : {&in->args, &in->item}) {
      ASSERT_TRUE(s->relink()) << "round " << round;
      for (const Token& t : s->tokens()) {
        // The bound is the count decoded from this same buffer, as the writes can hit the header
        // too.
        ASSERT_LT(t.span.first, in->span_count);
        ASSERT_LT(t.span.last, in->span_count);
      }
    }
  }
  EXPECT_GT(decoded, 0u);  // some flips land in text and leave a valid buffer
}

TEST(Wire, EngineAnswerChecked) {
  TokenStream bad_span;
  bad_span.push(Token::ident("x", Span{1, 9}));
  EXPECT_FALSE(encode_output(bad_span, 9).ok());
  EXPECT_TRUE(encode_output(bad_span, 10).ok());

  TokenStream located_call_site;
  located_call_site.push(Token::ident("x", Span{0, 0, true}));
  EXPECT_FALSE(encode_output(located_call_site, 1).ok());
  TokenStream located;
  located.push(Token::ident("x", Span::located_at(Span::input(3))));
  EXPECT_TRUE(encode_output(located, 4).ok());
  EXPECT_EQ(Span::located_at(Span::call_site()), Span::call_site());

  TokenStream unbalanced;
  unbalanced.tokens_mut().push_back(Token::open(Delimiter::Brace, Span()));
  EXPECT_FALSE(encode_output(unbalanced, 1).ok());

  TokenStream stray_close;
  stray_close.tokens_mut().push_back(Token::close(Delimiter::Brace, Span()));
  EXPECT_FALSE(encode_output(stray_close, 1).ok());

  TokenStream bad_punct;
  bad_punct.push(Token::punct('a', Spacing::Alone, Span()));
  EXPECT_FALSE(encode_output(bad_punct, 1).ok());

  // Identifiers: only what the compiler makes an identifier of, as the bridge trusts them.
  const struct {
    const char* name;
    bool raw;
    bool ok;
  } idents[] = {
      {"x", false, true},         {"_", false, true},       {"_x9", false, true},
      {"r#x", false, false},      {"9x", false, false},     {"", false, false},
      {"a-b", false, false},      {"a b", false, false},    {"$crate", false, true},
      {"$crate", true, false},    {"$x", false, false},     {"match", true, true},
      {"self", true, false},      {"Self", true, false},    {"super", true, false},
      {"crate", true, false},     {"_", true, false},       {"\xc3\xa9t\xc3\xa9", false, true},
      {"\xc3\xa9t\xc3\xa9", true, true}, {"\xe2\x82\xac", false, false},
      {"a\xe2\x82\xac", false, false},    {"\xff", false, false},
      {"a\xcc\x81", false, true},  // a combining accent continues an identifier
      {"\xcc\x81", false, false},  // but starts none
  };
  for (const auto& c : idents) {
    TokenStream s;
    s.push(Token::ident(c.name, Span(), c.raw));
    auto buf = encode_output(s, 1);
    ASSERT_EQ(buf.ok(), c.ok) << c.name << (c.raw ? " (raw)" : "");
    if (!c.ok) continue;
    // The tag says whether the name is all ASCII; the name reads back as it went.
    bool ascii = true;
    for (unsigned char ch : std::string_view(c.name)) ascii = ascii && ch < 0x80;
    EXPECT_EQ((*buf)[8], ascii ? (c.raw ? kIdentRaw : kIdent) : (c.raw ? kIdentRawUnicode : kIdentUnicode))
        << c.name;
    auto back = decode_output(buf->data(), buf->size(), 1);
    ASSERT_TRUE(back.ok()) << c.name;
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->tokens()[0].text, std::string_view(c.name));
    EXPECT_EQ(back->tokens()[0].raw, c.raw);
  }
}

TEST(Wire, MalformedOutputRejected) {
  TokenStream s = sample_item();
  auto buf = encode_output(s, kSpans);
  ASSERT_TRUE(buf.ok());
  EXPECT_FALSE(decode_output(buf->data(), buf->size(), 100).ok());  // spans past a small table
  std::vector<uint8_t> longer = *buf;
  longer.push_back(0);
  EXPECT_FALSE(decode_output(longer.data(), longer.size(), kSpans).ok());
  // Four bytes cover the magic alone, so the rest of the header is missing.
  EXPECT_FALSE(decode_output(buf->data(), 4, kSpans).ok());
}

// The tokens of `text` as the bridge sends them: words, one-character punctuation (joint before
// punctuation), `()`, `{}`, `[]` groups; each token gets the next entry of the span table,
// from `*next` on.
TokenStream numbered(std::string_view text, uint32_t* next) {
  TokenStream s;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const Span span = Span::input((*next)++);
    if (c == ' ') {
      --*next;
      ++i;
    } else if (c == '(' || c == '{' || c == '[') {
      s.open(c == '(' ? Delimiter::Parenthesis : c == '{' ? Delimiter::Brace : Delimiter::Bracket, span);
      ++i;
    } else if (c == ')' || c == '}' || c == ']') {
      s.close(span);
      ++i;
    } else if (std::strchr("=<>!~+-*/%^&|@.,;:#$?", c) != nullptr) {
      const bool joint = i + 1 < text.size() && std::strchr("=<>!~+-*/%^&|@.,;:#$?", text[i + 1]);
      s.push(Token::punct(c, joint ? Spacing::Joint : Spacing::Alone, span));
      ++i;
    } else {
      size_t n = text.find_first_of(" (){}[]=<>!~+-*/%^&|@.,;:#$?", i);
      if (n == std::string_view::npos) n = text.size();
      s.push(Token::ident(text.substr(i, n - i), span));
      i = n;
    }
  }
  return s;
}

uint32_t record_count(const std::vector<uint8_t>& buf) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(buf[4 + i]) << (8 * i);
  return n;
}

// An answer's group that is an input group as it came, token for token and span for span, goes
// as one record, and reads back (given the input) as those tokens; a group with anything of its
// own goes record by record, down to the unchanged groups within it.
TEST(Wire, UnchangedGroupsGoAsOneRecord) {
  uint32_t next = 1;
  const TokenStream args = numbered("skip(a, b)", &next);                   // entries 1-6
  const TokenStream item = numbered("fn f(a: u8) { x; { y } z(q) }", &next);  // 7-24
  const uint32_t spans = next;
  const InputStreams input{args, item};
  const auto edit = [](TokenStream s, size_t at, auto change) {
    change(s.tokens_mut()[at]);
    return s;
  };
  const auto cut = [](const TokenStream& s, size_t from, size_t to) {
    return TokenSlice(s.tokens().data() + from, s.tokens().data() + to).to_stream();
  };
  TokenStream rewrapped;  // the body's content under a brace of the call site
  rewrapped.open(Delimiter::Brace, Span::call_site());
  rewrapped.append(cut(item, 8, 17));
  rewrapped.close(Span::call_site());
  TokenStream both;  // a group of the arguments and one of the item, side by side
  both.append(cut(args, 1, 6));
  both.append(cut(item, 2, 7));
  const struct {
    const char* name;
    TokenStream out;
    uint32_t records;
  } cases[] = {
      {"the item as it came: fn, f and two groups", item, 4},
      {"the arguments' group", args, 2},
      {"groups of both streams", both, 2},
      // fn f U { x ; U z U }: the groups within the body still go as one record each
      {"a name in the body changed", edit(item, 8, [](Token& t) { t.text = "w"; }), 10},
      {"a span in the body located", edit(item, 9, [](Token& t) { t.span = Span::located_at(t.span); }), 10},
      {"the body's close with another span", edit(item, 17, [](Token& t) { t.span = Span::input(3); }), 10},
      // fn f ( a : u8 ) U
      {"the parameters' delimiter changed",
       edit(edit(item, 2, [](Token& t) { t.delim = Delimiter::Bracket; }), 6,
            [](Token& t) { t.delim = Delimiter::Bracket; }),
       8},
      {"a spacing changed", edit(item, 4, [](Token& t) { t.spacing = Spacing::Joint; }), 8},
      {"an open with the span of no input group", edit(item, 2, [](Token& t) { t.span = Span::input(8); }), 8},
      {"the body's content under a new brace", rewrapped, 7},  // { x ; U z U }
  };
  for (const auto& c : cases) {
    auto buf = encode_output(c.out, spans, input);
    ASSERT_TRUE(buf.ok()) << c.name << ": " << buf.error().first_text();
    EXPECT_EQ(record_count(*buf), c.records) << c.name;
    auto back = decode_output(buf->data(), buf->size(), spans, input);
    ASSERT_TRUE(back.ok()) << c.name << ": " << back.error().first_text();
    expect_identical(*back, c.out);
    // Without the input, an answer that names a group of it does not read.
    const bool names_groups = record_count(*buf) < c.out.size();
    EXPECT_EQ(decode_output(buf->data(), buf->size(), spans).ok(), !names_groups) << c.name;
  }
  // A name outside ASCII goes by its own tag, which its input record lacks: its group goes
  // record by record (fn g ( é : u8 ) U).
  next = 1;
  const TokenStream unicode = numbered("fn g(\xc3\xa9: u8) {}", &next);
  auto buf = encode_output(unicode, next, {{}, unicode});
  ASSERT_TRUE(buf.ok()) << buf.error().first_text();
  EXPECT_EQ(record_count(*buf), 8u);

  // Written without the input, every token goes as its own record.
  auto plain = encode_output(item, spans);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(record_count(*plain), item.size());

  // An unchanged-group record that names no input group, or a joined or located span.
  for (std::vector<uint8_t> rec : {std::vector<uint8_t>{kUnchangedGroup, 7},  // `fn`
                                   std::vector<uint8_t>{kUnchangedGroup, 0},  // the call site
                                   std::vector<uint8_t>{kUnchangedGroup | kJoinedSpan, 9, 13},
                                   std::vector<uint8_t>{kUnchangedGroup | kLocatedSpan, 9}}) {
    std::vector<uint8_t> b = {'L', 'W', 'O', '1', 1, 0, 0, 0};
    b.insert(b.end(), rec.begin(), rec.end());
    auto back = decode_output(b.data(), b.size(), spans, input);
    ASSERT_FALSE(back.ok());
    EXPECT_NE(back.error().first_text().find("unchanged group"), std::string::npos)
        << back.error().first_text();
  }
}

}  // namespace
}  // namespace lw::wire
