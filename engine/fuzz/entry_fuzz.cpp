// Fuzzes the whole entry: the attribute's argument tokens and the item's tokens go through
// `lw::entry::instrument` and, encoded, through the C interface `lw_expand`, as the bridge sends
// them.
//
// The first byte of an input chooses how the rest becomes the two token streams:
//
//   '0' (any byte = 0 mod 4)  lexed: the text before the first NUL byte is the arguments, the
//                             text after it the item (no NUL: the whole text is the item); both
//                             are lexed into one span table, and an input that does not lex is
//                             skipped
//   '1' (= 1 mod 4)           the same, with the separator sought from the end, so that a
//                             mutation can move it without losing the item
//   '2' (= 2 mod 4)           a program that builds the token trees directly (see `Program`):
//                             trees the lexer never makes, such as invisible groups, `$crate`,
//                             joint punctuation before an identifier, lone `'`, deep nesting and
//                             long repetitions
//   '3' (= 3 mod 4)           a raw wire buffer: "LWI1" followed by the rest of the input is
//                             handed to `lw_expand` as it is
//
// For the first three, what must hold (any violation aborts, a finding as much as a crash, a
// hang or a sanitizer report):
//   - the answer is a well-formed stream: every group closed, the `match` distances right,
//     identifiers and literals that the compiler accepts, punctuation characters it knows;
//   - every span in the answer is the call site, an index of the input's span table, or such an
//     index located (its position, the call site's resolution), never a located call site;
//   - no exception escapes `lw::entry::instrument`;
//   - for a quarter of the inputs (chosen by a hash of the input): `lw_expand` on the encoded
//     input answers `LW_STATUS_OK`, and its answer, decoded, is the answer of
//     `lw::entry::instrument`, token for token and span for span;
//   - for one in sixteen: with the testing flag set, `lw_expand` answers
//     `LW_STATUS_INTERNAL_ERROR` and the message of the forced failure;
//   - for another one in sixteen: switched off (the check-only flag), the answer is well formed
//     and `lw_expand` gives the answer of `lw::entry::instrument` switched off (`Mode::CheckOnly`).
// For a raw wire buffer: `lw_expand` answers one of its statuses, and an `LW_STATUS_OK` answer
// decodes.
//
// With LW_FUZZ_PRINT set, each input's two streams and the answer are printed.
//
// Seeds: run with `LW_FUZZ_MAKE_SEEDS=DIR entry_fuzz FILE...` to write seeds for every
// attributed function of the Rust files (and every string literal of the C++ files) given, in
// all three token forms; scripts/fuzz.sh does this for the project's tests.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "entry/c_api.h"
#include "entry/instrument.h"
#include "entry/wire.h"
#include "expand/file_expansion.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

namespace {

using lw::Delimiter;
using lw::Spacing;
using lw::Span;
using lw::Token;
using lw::TokenKind;
using lw::TokenStream;

[[noreturn]] void finding(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "entry_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// ---- pools the program draws from ----------------------------------------------------------

constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

// clang-format off
const char* const kIdents[] = {
    // keywords, strict and reserved
    "fn", "async", "await", "const", "unsafe", "extern", "pub", "crate", "self", "Self", "super",
    "impl", "dyn", "where", "for", "move", "return", "match", "if", "else", "let", "mut", "ref",
    "static", "type", "struct", "enum", "trait", "union", "mod", "use", "as", "in", "loop", "while",
    "break", "continue", "box", "yield", "try", "macro_rules", "default", "auto", "gen", "true",
    "false", "abstract", "become", "do", "final", "macro", "override", "priv", "typeof", "unsized",
    "virtual", "raw", "safe",
    // the attribute's words
    "instrument", "skip", "skip_all", "fields", "err", "ret", "level", "name", "target", "parent",
    "follows_from", "Debug", "Display", "Level", "INFO", "WARN", "TRACE", "DEBUG", "ERROR", "info",
    "warn", "trace", "debug", "error",
    // what functions are made of
    "Result", "Option", "Some", "None", "Ok", "Err", "Box", "Pin", "Future", "Output", "String",
    "Vec", "u8", "u32", "i64", "usize", "str", "bool", "char", "f64", "T", "U", "E", "F", "f", "g",
    "x", "e", "a", "b", "c", "_", "__ret", "__logweave_attr_span", "__logweave_attr_guard",
    "__logweave_instrument_future", "__logweave_attr_fake_return", "__match_scrutinee", "cause",
    "async_trait", "std", "core", "boxed", "alloc", "logweave", "span", "event", "doc", "allow",
    "cfg", "inline", "derive", "dbg", "println", "format", "compile_error", "module_path", "Into",
    "Sized", "Send", "Sync", "Copy", "Clone", "Fn", "FnOnce", "PhantomData", "Item", "Iterator",
    "Arc", "Rc", "RefCell", "Cow", "new", "pin", "into", "clone", "unwrap", "iter", "map",
    "collect", "len", "value", "static_lifetime",
    // outside ASCII, and `$crate` (which only a macro by example hands over)
    "$crate", "café", "Σ", "ℕ", "ı", "_ñ", "日本",
};
// clang-format on
constexpr size_t kIdentCount = sizeof(kIdents) / sizeof(kIdents[0]);

// clang-format off
const char* const kLiterals[] = {
    "0", "1", "42", "0x1f", "0o17", "0b1010", "1_000", "1u8", "255u8", "1i128", "1usize",
    "0xffff_ffffu32", "18446744073709551615u64", "340282366920938463463374607431768211455", "1e3",
    "1.0", "1.", "1.5e-3", "2E+10f32", "1f64", "1.0_f32", "0.1f64", "1e10_f64", "'a'", "'\\n'",
    "'\\''", "'\\u{10ffff}'", "'\\x7f'", "'字'", "b'a'", "b'\\xff'", "b'\\''", "\"\"", "\"a\"",
    "\"a\\nb\"", "\"line\ncontinued\"", "\"\\\\\"", "\"\\\"\"", "\"tab\\t\\u{1F600}\"",
    "\"esc\\\n   aped\"", "\"\\u{0}\"", "\"{}\"", "\"{x:?}\"", "r\"raw\"", "r#\"a\"b\"#",
    "r##\"#\"##", "b\"bytes\\x00\"", "br\"raw bytes\"", "br#\"x\"#", "c\"cstr\"", "cr\"craw\"",
    "cr#\"x\"#", "\"info\"", "\"warn\"", "\"TRACE\"", "\"name\"", "\"a.b\"", "\"s\"suffix",
    "1suffix", "'c'_x", "0e0", "1_f32", "b\"\"", "\"\\r\\0\"", "\"ünï\"",
};
// clang-format on
constexpr size_t kLiteralCount = sizeof(kLiterals) / sizeof(kLiterals[0]);

// Multi-character operators, written as joint punctuation with the last one alone.
// clang-format off
const char* const kOperators[] = {
    "::", "->", "=>", "..", "..=", "...", "<<=", ">>=", "&&", "||", "+=", "-=", "*=",  "/=",
    "%=", "^=", "&=", "|=", "==",  "!=",  "<=",  ">=",  "<<", ">>", "<-", "#!", "::<", ">>>",
};
// clang-format on
constexpr size_t kOperatorCount = sizeof(kOperators) / sizeof(kOperators[0]);

// Pieces of real functions and real arguments, lexed once.
// clang-format off
const char* const kFragments[] = {
    "#[instrument]", "#[instrument(skip(a))]", "#[logweave_attributes::instrument]", "fn f()",
    "fn f(a: u8) {}", "async fn f()", "pub(crate) fn", "pub(in crate::m) fn", "const fn",
    "const unsafe fn", "unsafe extern \"C\" fn", "extern fn", "-> Result<u8, String>",
    "-> impl Future<Output = u8>", "-> Pin<Box<dyn Future<Output = ()> + Send + 'a>>",
    "-> Box<dyn Future<Output = Result<(), E>> + Send>", "-> impl Iterator<Item = impl Debug>",
    "-> !", "-> Self", "-> &'static str", "(&self, a: u8)", "(mut self: Box<Self>)",
    "(&'a mut self)", "(self: Pin<&mut Self>)", "(self)",
    "((a, b): (u8, u8), Struct { x, .. }: S, [c, d]: [u8; 2], _: u8, ref mut e: u8)",
    "(Wrapper(x): Wrapper<u8>, S { a: A(b), c: [d, ..] }: S, (((e))): u8, r#type: u8)",
    "<'a, T: Debug + 'a, const N: usize>", "<T>", "<F: Fn(u8) -> u8>",
    "where T: Clone, for<'b> F: Fn(&'b u8)", "where Self: Sized",
    "{ Box::pin(async move { self.x }) }", "{ async move { 1 }.await }",
    "{ Box::pin(async move { let __ret: u8 = { 1 }; #[allow(unreachable_code)] __ret }) }",
    "{ Box::pin(async move { let __self = self; __self.f().await }) }",
    "{ async fn inner(a: u8) -> u8 { a } Box::pin(inner(a)) }", "{ let x = 1; x }",
    "{ return Err(e)?; }", "{ loop {} }", "{ unimplemented!() }", "{ #![allow(unused)] 1 }",
    "{ let = ; }", "{ m!(((x))) }", "{ if a { b } else { c } }", "#[doc = \"x\"]", "#![allow(x)]",
    "#[cfg(test)]", "#[inline(always)]", "#[async_trait]", "skip(a, b)", "skip_all", "skip(self)",
    "fields(a = 1, b.c = %x, d = ?y, e, r#type = \"t\")",
    "fields(\"lit\" = 2, {CONST} = 3, a.b.c, x = field::Empty)", "fields(a = self.a)",
    "level = \"info\"", "level = Level::WARN", "level = 3", "level = \"nope\"", "level = INFO",
    "name = \"n\"", "name = n", "target = \"t\"", "parent = None", "parent = &span",
    "follows_from = [a, b]", "follows_from = causes", "err(Debug, level = \"warn\")",
    "err(Display)", "ret(Debug)", "ret(level = Level::TRACE)", "ret", "err", "a = 1,",
    "::logweave::span!()", "impl Trait", "dyn Trait", "&mut impl Iterator<Item = impl Debug>",
    "macro_rules! m { ($($t:tt)*) => {} }", "|a, b| a + b", "async |x| x", "async move |x| x",
    "match x { Ok(v) => v, Err(e) => return Err(e.into()) }", "if let Some(x) = y {} else {}",
    "x as u8", "a..=b", "'label: loop { break 'label 1; }", "unsafe { *p }", "&raw const x",
    "let (a, b) = (1, 2);", "struct S { a: u8 }", "impl S { fn f(&self) {} }", "mod m {}",
};
// clang-format on
constexpr size_t kFragmentCount = sizeof(kFragments) / sizeof(kFragments[0]);

struct Pools {
  std::vector<TokenStream> fragments;
};

const Pools& pools() {
  static const Pools p = [] {
    // Kept for the process, across the inputs: their words are interned for good.
    lw::PermanentInterning permanent;
    Pools p;
    for (const char* f : kFragments) {
      auto t = lw::lex_with_span(f, Span::call_site());
      if (!t.ok()) finding("a fragment of the fuzzer does not lex", f);
      p.fragments.push_back(std::move(t).value());
    }
    for (const char* l : kLiterals) {
      auto t = lw::lex_with_span(l, Span::call_site());
      if (!t.ok() || t->size() != 1 || !t->tokens()[0].is_literal()) {
        finding("a literal of the fuzzer does not lex as one literal", l);
      }
    }
    return p;
  }();
  return p;
}

bool can_be_raw(std::string_view name) {
  return !(name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self" ||
           name == "$crate");
}

// Whether `text` (with `raw`) is an identifier the compiler would hand over or accept back.
bool valid_ident(std::string_view text, bool raw) {
  if (text.empty()) return false;
  if (text == "$crate") return !raw;
  if (raw && !can_be_raw(text)) return false;
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    auto word = [](char c) {
      return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (text[0] >= '0' && text[0] <= '9') return false;
    return std::all_of(text.begin(), text.end(), word);
  }
  std::string source = raw ? "r#" + std::string(text) : std::string(text);
  auto t = lw::lex_with_span(source, Span::call_site());
  return t.ok() && t->size() == 1 && t->tokens()[0].is_ident() && t->tokens()[0].raw == raw &&
         t->tokens()[0].text == text;
}

// Whether `text` lexes as exactly one literal with that text (`-1` does not: it is two tokens).
bool valid_literal(std::string_view text) {
  if (text.empty()) return false;
  auto t = lw::lex_with_span(text, Span::call_site());
  return t.ok() && t->size() == 1 && t->tokens()[0].is_literal() && t->tokens()[0].text == text;
}

// ---- the program ---------------------------------------------------------------------------

// The bytes after the mode byte, read as operations; each operation is one byte `op` (its high
// nibble the operation, its low nibble `p`) and the bytes it reads after it:
//
//   0x0p i        identifier kIdents[i], raw if p is odd (and the name can be raw)
//   0x1p i        punctuation kPunctChars[i], joint if p is odd
//   0x2p i        literal kLiterals[i]
//   0x3p          open a group, delimiter p & 3 (parenthesis, brace, bracket, none)
//   0x4p          close the innermost group
//   0x5p n text   identifier of n bytes (raw if p is odd), skipped unless valid
//   0x6p n text   literal of n bytes, skipped unless it lexes as one literal
//   0x7p i        the tokens of kFragments[i]
//   0x8p n        open n * 16 + p groups, delimiter p & 3
//   0x9p n        repeat the last p + 1 trees of the current group n * 4 times
//   0xAp          switch between the argument stream (the first) and the item stream
//   0xBp i        lifetime: joint `'`, identifier kIdents[i]
//   0xCp i        operator kOperators[i], all alone if p is odd
//   0xDp i        a minus and literal kLiterals[i]
//   0xEp, 0xFp    identifier kIdents[op & 0x1f]
//
// A length byte n of 255 is followed by two more bytes of length (little-endian). Every new
// token gets a span of its own; repeated trees keep theirs. Groups still open at the end are
// closed. The streams stop growing at kMaxTokens tokens: far past the parser's depth limit and
// long enough for every repetition the grammar has, while deeper and longer streams (the
// robustness tests' business) would only slow the search down.
class Program {
 public:
  static constexpr size_t kMaxTokens = 1 << 12;

  Program(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  void run() {
    while (p_ < end_) step(*p_++);
    for (int s = 0; s < 2; ++s) {
      while (!opens_[s].empty()) close(s);
    }
  }

  TokenStream& args() { return streams_[0]; }
  TokenStream& item() { return streams_[1]; }
  uint32_t span_count() const { return next_span_; }

 private:
  bool byte(uint8_t& v) {
    if (p_ == end_) return false;
    v = *p_++;
    return true;
  }
  bool length(size_t& n) {
    uint8_t b;
    if (!byte(b)) return false;
    n = b;
    if (b == 255) {
      uint8_t lo, hi;
      if (!byte(lo) || !byte(hi)) return false;
      n = lo | (static_cast<size_t>(hi) << 8);
    }
    return true;
  }
  Span fresh() { return Span::input(next_span_++); }
  TokenStream& cur() { return streams_[s_]; }
  bool full() const { return streams_[0].size() + streams_[1].size() >= kMaxTokens; }

  void push(Token t) {
    if (!full()) cur().push(std::move(t));
  }
  void ident(std::string_view name, bool raw) {
    push(Token::ident(name, fresh(), raw && can_be_raw(name)));
  }
  void open(Delimiter d) {
    if (full()) return;
    opens_[s_].push_back(static_cast<uint32_t>(cur().size()));
    cur().open(d, fresh());
  }
  void close(int s) {
    if (opens_[s].empty()) return;
    opens_[s].pop_back();
    streams_[s].close(fresh());
  }

  void repeat(size_t trees, size_t times) {
    std::vector<Token>& toks = cur().tokens_mut();
    const size_t floor = opens_[s_].empty() ? 0 : opens_[s_].back() + 1;
    size_t start = toks.size();
    for (size_t k = 0; k < trees && start > floor; ++k) {
      const Token& last = toks[start - 1];
      start = last.is_close() ? start - 1 - last.match : start - 1;
    }
    if (start == toks.size()) return;
    const std::vector<Token> copy(toks.begin() + static_cast<ptrdiff_t>(start), toks.end());
    for (size_t i = 0; i < times && !full(); ++i) {
      cur().append(copy.data(), copy.data() + copy.size());
    }
  }

  void step(uint8_t op) {
    const uint8_t p = op & 0x0f;
    uint8_t i = 0;
    size_t n = 0;
    switch (op >> 4) {
      case 0x0:
        if (byte(i)) ident(kIdents[i % kIdentCount], p & 1);
        break;
      case 0x1:
        if (byte(i)) {
          push(Token::punct(kPunctChars[i % kPunctChars.size()],
                            p & 1 ? Spacing::Joint : Spacing::Alone, fresh()));
        }
        break;
      case 0x2:
        if (byte(i)) push(Token::literal(kLiterals[i % kLiteralCount], fresh()));
        break;
      case 0x3:
        open(static_cast<Delimiter>(p & 3));
        break;
      case 0x4:
        close(s_);
        break;
      case 0x5:
      case 0x6: {
        if (!length(n)) break;
        n = std::min(n, static_cast<size_t>(end_ - p_));
        std::string_view text(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        if ((op >> 4) == 0x5) {
          if (valid_ident(text, p & 1)) push(Token::ident(text, fresh(), p & 1));
        } else if (valid_literal(text)) {
          push(Token::literal(text, fresh()));
        }
        break;
      }
      case 0x7:
        if (byte(i)) {
          for (const Token& t : pools().fragments[i % kFragmentCount].tokens()) {
            if (t.is_open()) {
              open(t.delim);
            } else if (t.is_close()) {
              close(s_);
            } else {
              Token copy = t;
              copy.span = fresh();
              push(std::move(copy));
            }
          }
        }
        break;
      case 0x8:
        if (byte(i)) {
          const size_t count = static_cast<size_t>(i) * 16 + p;
          for (size_t k = 0; k < count; ++k) open(static_cast<Delimiter>(p & 3));
        }
        break;
      case 0x9:
        if (byte(i)) repeat(p + 1u, static_cast<size_t>(i) * 4);
        break;
      case 0xA:
        s_ ^= 1;
        break;
      case 0xB:
        if (byte(i)) {
          push(Token::punct('\'', Spacing::Joint, fresh()));
          std::string_view name = kIdents[i % kIdentCount];
          ident(name == "$crate" ? "a" : name, false);
        }
        break;
      case 0xC:
        if (byte(i)) {
          std::string_view o = kOperators[i % kOperatorCount];
          for (size_t k = 0; k < o.size(); ++k) {
            bool joint = !(p & 1) && k + 1 < o.size();
            push(Token::punct(o[k], joint ? Spacing::Joint : Spacing::Alone, fresh()));
          }
        }
        break;
      case 0xD:
        if (byte(i)) {
          push(Token::punct('-', Spacing::Alone, fresh()));
          push(Token::literal(kLiterals[i % kLiteralCount], fresh()));
        }
        break;
      default:
        ident(kIdents[op & 0x1f], false);
        break;
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  TokenStream streams_[2];
  std::vector<uint32_t> opens_[2];  // per stream, the indices of its open groups
  int s_ = 0;
  uint32_t next_span_ = 1;  // 0 is the call site
};

// The program that builds `args` and `item` (the inverse of `Program`), for seeds.
std::string assemble(const TokenStream& args, const TokenStream& item) {
  std::string out;
  auto text_op = [&](uint8_t op, std::string_view text) {
    out.push_back(static_cast<char>(op));
    if (text.size() < 255) {
      out.push_back(static_cast<char>(text.size()));
    } else {
      size_t n = std::min<size_t>(text.size(), 0xffff);
      out.push_back(static_cast<char>(255));
      out.push_back(static_cast<char>(n & 0xff));
      out.push_back(static_cast<char>(n >> 8));
      text = text.substr(0, n);
    }
    out.append(text);
  };
  auto stream = [&](const TokenStream& s) {
    for (const Token& t : s.tokens()) {
      switch (t.kind) {
        case TokenKind::Ident: {
          auto at = std::find_if(kIdents, kIdents + kIdentCount,
                                 [&](const char* n) { return t.text.view() == n; });
          if (at != kIdents + kIdentCount) {
            out.push_back(static_cast<char>(t.raw ? 0x01 : 0x00));
            out.push_back(static_cast<char>(at - kIdents));
          } else {
            text_op(t.raw ? 0x51 : 0x50, t.text);
          }
          break;
        }
        case TokenKind::Punct:
          out.push_back(static_cast<char>(t.spacing == Spacing::Joint ? 0x11 : 0x10));
          out.push_back(static_cast<char>(kPunctChars.find(t.ch)));
          break;
        case TokenKind::Literal:
          text_op(0x60, t.text);
          break;
        case TokenKind::Open:
          out.push_back(static_cast<char>(0x30 + static_cast<int>(t.delim)));
          break;
        case TokenKind::Close:
          out.push_back(static_cast<char>(0x40));
          break;
      }
    }
  };
  stream(args);
  out.push_back(static_cast<char>(0xA0));
  stream(item);
  return out;
}

// ---- the checks ----------------------------------------------------------------------------

uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string describe(const TokenStream& s, size_t at) {
  std::string text = lw::canonical_text(s);
  if (text.size() > 2000) text = text.substr(0, 2000) + " ...";
  return "token " + std::to_string(at) + " of " + std::to_string(s.size()) + ": " + text;
}

void check_output(const TokenStream& out, uint32_t span_count, const char* who) {
  const std::vector<Token>& t = out.tokens();
  std::vector<size_t> opens;
  for (size_t i = 0; i < t.size(); ++i) {
    const Token& k = t[i];
    if (k.span.first >= span_count || k.span.last >= span_count) {
      finding("a span of the answer is neither the call site nor an input span", describe(out, i));
    }
    if (k.span.located && k.span.is_call_site()) {
      finding("a span of the answer is located at the call site", describe(out, i));
    }
    switch (k.kind) {
      case TokenKind::Open:
        opens.push_back(i);
        break;
      case TokenKind::Close: {
        if (opens.empty()) finding("the answer closes a group it never opened", describe(out, i));
        const size_t o = opens.back();
        opens.pop_back();
        if (t[o].delim != k.delim)
          finding("the answer closes a group with another delimiter", describe(out, i));
        if (t[o].match != i - o || k.match != i - o) {
          finding("the answer has a wrong group distance", describe(out, i));
        }
        break;
      }
      case TokenKind::Punct:
        if (k.ch == 0 || kPunctChars.find(k.ch) == std::string_view::npos) {
          finding("the answer has an invalid punctuation character", describe(out, i));
        }
        break;
      case TokenKind::Ident:
        if (!valid_ident(k.text, k.raw))
          finding("the answer has an invalid identifier", describe(out, i));
        break;
      case TokenKind::Literal:
        if (!valid_literal(k.text)) finding("the answer has an invalid literal", describe(out, i));
        if (k.lit != lw::classify_literal(k.text))
          finding("the answer has a literal of the wrong kind", describe(out, i));
        break;
    }
  }
  if (!opens.empty()) finding("the answer leaves a group open", std::string(who));
}

bool same_with_spans(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a.tokens()[i].same_as(b.tokens()[i]) || !(a.tokens()[i].span == b.tokens()[i].span)) {
      return false;
    }
  }
  return true;
}

struct Call {
  int32_t status;
  std::string data;
};

Call call_c_api(const std::vector<uint8_t>& in) {
  lw_output out{nullptr, 0};
  int32_t status = lw_expand(in.data(), in.size(), &out);
  Call c{status, std::string(reinterpret_cast<const char*>(out.data), out.len)};
  lw_free_output(&out);
  return c;
}

// `sample` (a hash of the input) chooses the inputs that also go through the C interface, a
// quarter of them, and among those the ones tried with the forced failure: `lw::entry::instrument`
// on its own already fails the run on any exception, so the C interface adds the codec and
// the status, which need not be tried on every input.
void check_entry(const TokenStream& args, const TokenStream& item, uint32_t span_count,
                 uint32_t sample) {
  TokenStream out = lw::entry::instrument(args, item);
  static const bool print = std::getenv("LW_FUZZ_PRINT") != nullptr;
  if (print) {
    std::fprintf(stderr, "args: %s\nitem: %s\nanswer: %s\n\n", lw::canonical_text(args).c_str(),
                 lw::canonical_text(item).c_str(), lw::canonical_text(out).c_str());
  }
  check_output(out, span_count, "lw::entry::instrument");
  if (sample % 4 != 0 && !print) return;

  Call c = call_c_api(lw::wire::encode_input(args, item, span_count));
  if (c.status != LW_STATUS_OK) {
    finding("lw_expand failed on a well-formed input", std::to_string(c.status) + ": " + c.data);
  }
  auto back = lw::wire::decode_output(reinterpret_cast<const uint8_t*>(c.data.data()),
                                      c.data.size(), span_count, {args, item});
  if (!back.ok()) finding("the answer of lw_expand does not decode", back.error().first_text());
  if (!same_with_spans(*back, out)) {
    finding("lw_expand and lw::entry::instrument answer differently",
            lw::canonical_text(*back) + "\n---\n" + lw::canonical_text(out));
  }

  if (sample % 16 == 0) {
    Call f =
        call_c_api(lw::wire::encode_input(args, item, span_count, lw::wire::kFlagFailForTesting));
    if (f.status != LW_STATUS_INTERNAL_ERROR || f.data != "exception: failure forced for testing") {
      finding("the forced failure did not come back as an internal error", f.data);
    }
  }
  if (sample % 16 == 8) {
    // Switched off: well formed, and the same through the C interface.
    TokenStream checked = lw::entry::instrument(args, item, lw::entry::Mode::CheckOnly);
    check_output(checked, span_count, "lw::entry::instrument, switched off");
    Call k = call_c_api(
        lw::wire::encode_input(args, item, span_count, lw::wire::kFlagCheckOnly));
    auto kb = lw::wire::decode_output(reinterpret_cast<const uint8_t*>(k.data.data()),
                                      k.data.size(), span_count, {args, item});
    if (k.status != LW_STATUS_OK || !kb.ok() || !same_with_spans(*kb, checked)) {
      finding("switched off, lw_expand and lw::entry::instrument answer differently",
              k.data);
    }
  }
}

void fuzz_lexed(std::string_view text, bool separator_from_end) {
  size_t sep = separator_from_end ? text.rfind('\0') : text.find('\0');
  std::string_view args_text =
      sep == std::string_view::npos ? std::string_view() : text.substr(0, sep);
  std::string_view item_text = sep == std::string_view::npos ? text : text.substr(sep + 1);
  lw::SpanTable spans;
  auto args = lw::lex(args_text, spans);
  if (!args.ok()) return;
  auto item = lw::lex(item_text, spans);
  if (!item.ok()) return;
  check_entry(*args, *item, static_cast<uint32_t>(spans.entries.size()),
              static_cast<uint32_t>(fnv1a(text)));
}

void fuzz_program(const uint8_t* data, size_t size) {
  Program prog(data, size);
  prog.run();
  check_entry(
      prog.args(), prog.item(), prog.span_count(),
      static_cast<uint32_t>(fnv1a(std::string_view(reinterpret_cast<const char*>(data), size))));
}

void fuzz_wire(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(lw::wire::kInputMagic, lw::wire::kInputMagic + 4);
  in.insert(in.end(), data, data + size);
  Call c = call_c_api(in);
  if (c.status == LW_STATUS_OK) {
    auto decoded = lw::wire::decode_input(in.data(), in.size());
    if (!decoded.ok()) finding("lw_expand answered a buffer that does not decode");
    auto back = lw::wire::decode_output(reinterpret_cast<const uint8_t*>(c.data.data()),
                                        c.data.size(), decoded->span_count,
                                        {decoded->args, decoded->item});
    if (!back.ok()) finding("the answer of lw_expand does not decode", back.error().first_text());
  } else if (c.status != LW_STATUS_MALFORMED_INPUT && c.status != LW_STATUS_INTERNAL_ERROR) {
    finding("lw_expand answered an unknown status", std::to_string(c.status));
  }
}

// ---- seeds ---------------------------------------------------------------------------------

struct Pair {
  std::string args;
  std::string item;
};

std::vector<Pair>& recorded() {
  static std::vector<Pair> pairs;
  return pairs;
}

// An expander for `expand_file` that records what it is handed.
lw::expand::Expansion record(TokenStream args, TokenStream item) {
  recorded().push_back({lw::print_source(args), lw::print_source(item)});
  return lw::entry::instrument_with_diagnostics(std::move(args), std::move(item));
}

// The string literals of a C++ file, unescaped (plain and raw `R"d(...)d"` literals).
std::vector<std::string> cpp_strings(std::string_view src) {
  std::vector<std::string> out;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      i = src.find('\n', i);
      if (i == std::string_view::npos) break;
    } else if (c == '\'') {
      // a character literal: skip it (`'"'`)
      size_t j = i + 1;
      if (j < src.size() && src[j] == '\\') ++j;
      if (j + 1 < src.size() && src[j + 1] == '\'') i = j + 1;
    } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
      size_t open = src.find('(', i + 2);
      if (open == std::string_view::npos) break;
      std::string close = ")" + std::string(src.substr(i + 2, open - i - 2)) + "\"";
      size_t end = src.find(close, open + 1);
      if (end == std::string_view::npos) break;
      out.emplace_back(src.substr(open + 1, end - open - 1));
      i = end + close.size() - 1;
    } else if (c == '"') {
      std::string s;
      size_t j = i + 1;
      for (; j < src.size() && src[j] != '"' && src[j] != '\n'; ++j) {
        if (src[j] == '\\' && j + 1 < src.size()) {
          const char e = src[++j];
          s.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e);
        } else {
          s.push_back(src[j]);
        }
      }
      out.push_back(std::move(s));
      i = j;
    }
  }
  return out;
}

void write_seed(const std::string& dir, char mode, const std::string& body, size_t& written) {
  std::string content(1, mode);
  content += body;
  char name[32];
  std::snprintf(name, sizeof name, "%c-%016llx", mode,
                static_cast<unsigned long long>(fnv1a(content)));
  std::ofstream f(dir + "/" + name, std::ios::binary);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  ++written;
}

void write_seeds(const std::string& dir, const Pair& p, size_t& written) {
  if (p.args.find('\0') != std::string::npos || p.item.find('\0') != std::string::npos) return;
  lw::SpanTable spans;
  auto args = lw::lex(p.args, spans);
  auto item = lw::lex(p.item, spans);
  if (!args.ok() || !item.ok()) return;
  write_seed(dir, '0', p.args + std::string(1, '\0') + p.item, written);
  write_seed(dir, '2', assemble(*args, *item), written);
  std::vector<uint8_t> wire =
      lw::wire::encode_input(*args, *item, static_cast<uint32_t>(spans.entries.size()));
  write_seed(dir, '3', std::string(wire.begin() + 4, wire.end()), written);
}

[[noreturn]] void make_seeds(const std::string& dir, int argc, char** argv) {
  // A function with a bit of everything, for argument texts found alone.
  const std::string kFunction =
      "fn f(a: u8, b: &str, (c, d): (u8, u8)) -> Result<u8, String> { Ok(a) }";
  size_t written = 0;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    if (path.empty() || path[0] == '-') continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "entry_fuzz: cannot read %s\n", path.c_str());
      std::exit(2);
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Pair> pairs;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".rs") == 0) {
      lw::SpanTable spans;
      auto tokens = lw::lex(text, spans);
      if (!tokens.ok()) continue;
      recorded().clear();
      lw::expand::expand_file(std::move(tokens).value(), record);
      pairs = recorded();
    } else {
      for (std::string& s : cpp_strings(text)) {
        auto t = lw::lex_with_span(s, Span::call_site());
        if (!t.ok() || t->empty()) continue;
        bool is_fn = std::any_of(t->tokens().begin(), t->tokens().end(),
                                 [](const Token& k) { return k.is_ident("fn"); });
        if (is_fn) {
          pairs.push_back({"", s});
        } else {
          pairs.push_back({s, kFunction});
        }
      }
    }
    for (const Pair& p : pairs) write_seeds(dir, p, written);
  }
  std::fprintf(stderr, "entry_fuzz: %zu seeds written to %s\n", written, dir.c_str());
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)pools();
  if (const char* dir = std::getenv("LW_FUZZ_MAKE_SEEDS")) make_seeds(dir, *argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lw::InternScope words;  // each input's words are forgotten after it
  const uint8_t mode = data[0] % 4;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  switch (mode) {
    case 0:
    case 1:
      fuzz_lexed(std::string_view(reinterpret_cast<const char*>(rest), n), mode == 1);
      break;
    case 2:
      fuzz_program(rest, n);
      break;
    default:
      fuzz_wire(rest, n);
      break;
  }
  return 0;
}
