// The entry under load: nesting far past the parser's limit, items of tens of thousands of
// parts, many threads at once, and the forced internal failure of the C interface. Whatever
// comes in, the answer must be a well-formed stream (instrumented, or an error at an input
// token), the engine must not run out of stack, and calls on different threads must not see
// each other.
//
// The timing and memory figures (a 100 MB item, growth at twice the size) are DISABLED_ tests,
// meant for a release build:
//   robustness_test --gtest_also_run_disabled_tests --gtest_filter='*Figures*'
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "entry/c_api.h"
#include "entry/instrument.h"
#include "entry/wire.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

// The fuzz target itself, so that its kept findings and seeds are replayed by this suite on
// every build, libFuzzer or not (its `LLVMFuzzerTestOneInput` is then an ordinary function).
#include "../../fuzz/entry_fuzz.cpp"

namespace lw {
namespace {

std::string rep(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `pre`, then `n` copies of `unit` with every `{}` replaced by 0, 1, ... (`sep` between them),
// then `post`.
std::string numbered(std::string_view pre, std::string_view unit, std::string_view sep, size_t n,
                     std::string_view post) {
  std::string out(pre);
  for (size_t i = 0; i < n; ++i) {
    if (i) out += sep;
    const std::string k = std::to_string(i);
    for (size_t at = 0; at < unit.size(); ++at) {
      if (unit.compare(at, 2, "{}") == 0) {
        out += k;
        ++at;
      } else {
        out += unit[at];
      }
    }
  }
  out += post;
  return out;
}

// The two streams of one call, every token with a span of its own, as the bridge sends them.
struct Input {
  TokenStream args;
  TokenStream item;
  uint32_t span_count = 1;
};

void renumber(TokenStream& s, uint32_t& next) {
  for (Token& t : s.tokens_mut()) t.span = Span::input(next++);
}

Input make_input(TokenStream args, TokenStream item) {
  Input in{std::move(args), std::move(item)};
  renumber(in.args, in.span_count);
  renumber(in.item, in.span_count);
  return in;
}

TokenStream lexed(std::string_view text) {
  Expected<TokenStream> t = lex_with_span(text, Span::call_site());
  EXPECT_TRUE(t.ok()) << text.substr(0, 200) << ": " << t.error().first_text();
  return t.ok() ? std::move(t).value() : TokenStream();
}

Input make_input(std::string_view args, std::string_view item) {
  return make_input(lexed(args), lexed(item));
}

// `d` groups of delimiter `delim` around `x`.
TokenStream nested(Delimiter delim, size_t d, Token x) {
  TokenStream s;
  for (size_t i = 0; i < d; ++i) s.open(delim, Span::call_site());
  s.push(std::move(x));
  for (size_t i = 0; i < d; ++i) s.close(Span::call_site());
  return s;
}

// `fn f() -> u32 { ignore!(<inner>) }`
TokenStream macro_call_body(TokenStream inner) {
  TokenStream s = lexed("fn f() -> u32");
  s.open(Delimiter::Brace, Span::call_site());
  s.append(lexed("ignore!"));
  s.append_group(Delimiter::Parenthesis, Span::call_site(), Span::call_site(), inner);
  s.close(Span::call_site());
  return s;
}

enum class Answer { Instrumented, Error };

const char* name(Answer a) { return a == Answer::Instrumented ? "instrumented" : "an error"; }

// What the answer is; fails unless it is well formed: balanced with the right distances, every
// span the call site or an input span, an error's `compile_error!` placed on an input
// token, and an instrumented function carrying the span's variable.
::testing::AssertionResult check(const TokenStream& out, uint32_t span_count, Answer* kind) {
  const std::vector<Token>& t = out.tokens();
  std::vector<size_t> opens;
  bool has_span_variable = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].span.first >= span_count || t[i].span.last >= span_count) {
      return ::testing::AssertionFailure() << "token " << i << " has a span outside the input";
    }
    if (t[i].is_open()) {
      opens.push_back(i);
    } else if (t[i].is_close()) {
      if (opens.empty()) return ::testing::AssertionFailure() << "unopened close at " << i;
      size_t o = opens.back();
      opens.pop_back();
      if (t[o].delim != t[i].delim || t[o].match != i - o || t[i].match != i - o) {
        return ::testing::AssertionFailure() << "group " << o << ".." << i << " is broken";
      }
    } else if (t[i].is_ident("__logweave_attr_span")) {
      has_span_variable = true;
    }
  }
  if (!opens.empty()) return ::testing::AssertionFailure() << opens.size() << " groups left open";
  // `compile_error! { "..." }`: an error of the input placed on an input token, or the
  // `const fn` rejection, all of it at the call site.
  const bool error = t.size() >= 5 && t[0].is_ident("compile_error") && t[1].is_punct('!') &&
                     t[2].is_open(Delimiter::Brace) && t[3].is_literal();
  if (error) {
    // At the end of the arguments or of the item, an error is placed on the call site.
    if (t[0].span.is_call_site() && t[3].text.view().rfind("\"unexpected end of input, ", 0) != 0 &&
        t[3].text.view().rfind("\"the `#[instrument]` attribute may not be used with", 0) != 0) {
      return ::testing::AssertionFailure() << "the error is not placed on an input token";
    }
    if (t[3].text.size() <= 2) return ::testing::AssertionFailure() << "the error has no message";
    *kind = Answer::Error;
    return ::testing::AssertionSuccess();
  }
  if (!has_span_variable) {
    std::string text = canonical_text(out).substr(0, 300);
    return ::testing::AssertionFailure() << "neither instrumented nor an error: " << text;
  }
  *kind = Answer::Instrumented;
  return ::testing::AssertionSuccess();
}

struct Case {
  const char* name;
  std::function<Input()> input;
  Answer expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The case's name as a test name: letters and digits, the rest `_`.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

// One expansion per case, each a test of its own so that a sanitizer build runs them side by
// side.
class Load : public ::testing::TestWithParam<Case> {};

TEST_P(Load, AnswersWellFormed) {
  const Case& c = GetParam();
  Input in = c.input();
  TokenStream out = entry::instrument(in.args, in.item);
  Answer kind{};
  ASSERT_TRUE(check(out, in.span_count, &kind));
  EXPECT_EQ(kind, c.expected) << "expected " << name(c.expected) << ", got " << name(kind);
}

constexpr size_t kDepth = 100'000;

// A body the grammar cannot nest that deep is emitted instrumented as written; a signature
// nested that deep cannot be instrumented and is an error at the offending token; the
// attribute's arguments give their own error, or a warning for tokens they do not know.
std::vector<Case> nesting_cases() {
  const Token x = Token::ident("x", Span::call_site());
  return {
      {"macro call in the body, parentheses",
       [x] {
         return make_input(TokenStream(),
                           macro_call_body(nested(Delimiter::Parenthesis, kDepth, x)));
       },
       Answer::Instrumented},
      {"macro call in the body, brackets",
       [x] {
         return make_input(TokenStream(), macro_call_body(nested(Delimiter::Bracket, kDepth, x)));
       },
       Answer::Instrumented},
      {"macro call in the body, braces",
       [x] {
         return make_input(TokenStream(), macro_call_body(nested(Delimiter::Brace, kDepth, x)));
       },
       Answer::Instrumented},
      {"macro call in the body, invisible groups",
       [x] {
         return make_input(TokenStream(), macro_call_body(nested(Delimiter::None, kDepth, x)));
       },
       Answer::Instrumented},
      {"blocks in the body",
       [] { return make_input("", "fn f() { " + rep("{", kDepth) + rep("}", kDepth) + " }"); },
       Answer::Instrumented},
      {"an expression in parentheses",
       [] {
         return make_input("",
                           "fn f() -> u8 { " + rep("(", kDepth) + "1" + rep(")", kDepth) + " }");
       },
       Answer::Instrumented},
      {"invisible groups around an expression",
       [] {
         TokenStream body = nested(Delimiter::None, kDepth, Token::literal("1", Span::call_site()));
         TokenStream item = lexed("fn f() -> u8");
         item.append_group(Delimiter::Brace, Span::call_site(), Span::call_site(), body);
         return make_input(TokenStream(), item);
       },
       Answer::Instrumented},
      {"invisible groups around a function body",
       [] {
         TokenStream item = lexed("fn f() -> u8");
         const TokenStream body = lexed("1");
         for (size_t i = 0; i < kDepth; ++i) item.open(Delimiter::None, Span::call_site());
         item.append_group(Delimiter::Brace, Span::call_site(), Span::call_site(), body);
         for (size_t i = 0; i < kDepth; ++i) item.close(Span::call_site());
         return make_input(TokenStream(), item);
       },
       Answer::Error},
      {"invisible groups around a path before braces",
       [] {
         TokenStream path = nested(Delimiter::None, kDepth, Token::ident("S", Span::call_site()));
         TokenStream body = lexed("let _ =");
         body.append(path);
         body.append(lexed("{};"));
         TokenStream item = lexed("fn f()");
         item.append_group(Delimiter::Brace, Span::call_site(), Span::call_site(), body);
         return make_input(TokenStream(), item);
       },
       Answer::Instrumented},
      {"invisible groups around a tuple-struct pattern's path",
       [] {
         TokenStream path = nested(Delimiter::None, kDepth, Token::ident("S", Span::call_site()));
         TokenStream params = path;
         params.append(lexed("(a): S"));
         TokenStream item = lexed("fn f");
         item.append_group(Delimiter::Parenthesis, Span::call_site(), Span::call_site(), params);
         item.append(lexed("{}"));
         return make_input(TokenStream(), item);
       },
       Answer::Error},
      {"unary operators", [] { return make_input("", "fn f() { " + rep("-", kDepth) + "1; }"); },
       Answer::Instrumented},
      {"references", [] { return make_input("", "fn f() { let _ = " + rep("&", kDepth) + "1; }"); },
       Answer::Instrumented},
      {"closures", [] { return make_input("", "fn f() { let _ = " + rep("|| ", kDepth) + "1; }"); },
       Answer::Instrumented},
      {"an else-if chain",
       [] { return make_input("", "fn f() { if a {} " + rep("else if a {} ", kDepth) + "}"); },
       Answer::Instrumented},
      {"assignments", [] { return make_input("", "fn f() { a" + rep(" = a", kDepth) + "; }"); },
       Answer::Instrumented},
      {"casts", [] { return make_input("", "fn f() { let _ = 1" + rep(" as u8", kDepth) + "; }"); },
       Answer::Instrumented},
      {"an outer attribute's arguments",
       [] { return make_input("", "#[a" + rep("(", kDepth) + rep(")", kDepth) + "] fn f() {}"); },
       Answer::Instrumented},
      {"an inner attribute's arguments",
       [] { return make_input("", "fn f() { #![a" + rep("[", kDepth) + rep("]", kDepth) + "] }"); },
       Answer::Instrumented},
      {"a parameter type in parentheses",
       [] {
         return make_input("", "fn f(a: " + rep("(", kDepth) + "u8" + rep(")", kDepth) + ") {}");
       },
       Answer::Error},
      {"generic arguments",
       [] {
         return make_input("", "fn f(a: " + rep("Vec<", kDepth) + "u8" + rep(">", kDepth) + ") {}");
       },
       Answer::Error},
      {"a reference type", [] { return make_input("", "fn f(a: " + rep("&", kDepth) + "u8) {}"); },
       Answer::Error},
      {"a function pointer type",
       [] { return make_input("", "fn f(a: " + rep("fn() -> ", kDepth) + "u8) {}"); },
       Answer::Error},
      {"a pattern",
       [] {
         return make_input("", "fn f(" + rep("(", kDepth) + "a" + rep(")", kDepth) + ": u8) {}");
       },
       Answer::Error},
      {"a return type",
       [] {
         return make_input("", "fn f() -> " + rep("[", kDepth) + "u8" + rep("]", kDepth) + " {}");
       },
       Answer::Error},
      {"a where clause",
       [] {
         return make_input(
             "", "fn f<T>() where T: " + rep("A<", kDepth) + "B" + rep(">", kDepth) + " {}");
       },
       Answer::Error},
      {"the attribute's arguments: a field value",
       [] {
         return make_input("fields(a = " + rep("(", kDepth) + "1" + rep(")", kDepth) + ")",
                           "fn f() {}");
       },
       Answer::Error},
      {"the attribute's arguments: nested groups",
       [] { return make_input(rep("(", kDepth) + rep(")", kDepth), "fn f() {}"); },
       Answer::Instrumented},
      {"the attribute's arguments: a level",
       [] { return make_input("level = " + rep("-", kDepth) + "1", "fn f() {}"); }, Answer::Error},
  };
}

INSTANTIATE_TEST_SUITE_P(Nesting, Load, ::testing::ValuesIn(nesting_cases()), case_name);

constexpr size_t kSize = 50'000;

std::vector<Case> size_cases() {
  return {
      {"parameters",
       [] { return make_input("", numbered("fn f(", "a{}: u8", ", ", kSize, ") {}")); },
       Answer::Instrumented},
      {"statements",
       [] { return make_input("", numbered("fn f() {", "let x{} = {};", " ", kSize, "}")); },
       Answer::Instrumented},
      {"match arms",
       [] {
         return make_input("", numbered("fn f(a: u32) -> u32 { match a {", "{} => {}", ", ", kSize,
                                        ", _ => 0 } }"));
       },
       Answer::Instrumented},
      {"generic parameters",
       [] { return make_input("", numbered("fn f<", "T{}: Clone", ", ", kSize, ">() {}")); },
       Answer::Instrumented},
      {"outer attributes", [] { return make_input("", rep("#[inline] ", kSize) + "fn f() {}"); },
       Answer::Instrumented},
      {"doc comment lines",
       [] { return make_input("", rep("/// A line of documentation.\n", kSize) + "fn f() {}"); },
       Answer::Instrumented},
      {"path segments", [] { return make_input("", "fn f(a: " + rep("m::", kSize) + "T) {}"); },
       Answer::Instrumented},
      {"a sum", [] { return make_input("", "fn f() -> u8 { 1" + rep(" + 1", kSize) + " }"); },
       Answer::Instrumented},
      {"an array",
       [] { return make_input("", numbered("fn f() { let _ = [", "{}", ", ", kSize, "]; }")); },
       Answer::Instrumented},
      {"a tuple type", [] { return make_input("", "fn f(a: (" + rep("u8, ", kSize) + ")) {}"); },
       Answer::Instrumented},
      {"a one-megabyte string",
       [] { return make_input("", "fn f() -> &'static str { \"" + rep("x", 1 << 20) + "\" }"); },
       Answer::Instrumented},
      {"fields in the arguments",
       [] { return make_input(numbered("fields(", "f{} = {}", ", ", kSize, ")"), "fn f() {}"); },
       Answer::Instrumented},
      {"skips in the arguments",
       [] {
         return make_input(numbered("skip(", "a{}", ", ", kSize, ")"),
                           numbered("fn f(", "a{}: u8", ", ", kSize, ") {}"));
       },
       Answer::Instrumented},
      {"unrecognised arguments", [] { return make_input(rep("foo, ", kSize), "fn f() {}"); },
       Answer::Instrumented},
      {"a repeated option", [] { return make_input(rep("skip_all, ", kSize), "fn f() {}"); },
       Answer::Error},
  };
}

INSTANTIATE_TEST_SUITE_P(Size, Load, ::testing::ValuesIn(size_cases()), case_name);

TEST(Robustness, EveryParameterIsRecorded) {
  Input in = make_input("", numbered("fn f(", "a{}: u8", ", ", kSize, ") {}"));
  TokenStream out = entry::instrument(in.args, in.item);
  // Each parameter stands once in the signature and twice in the span's field `aN = aN`.
  std::vector<uint32_t> seen(kSize, 0);
  for (const Token& t : out.tokens()) {
    if (t.is_ident() && t.text.size() > 1 && t.text[0] == 'a' && t.text[1] >= '0' &&
        t.text[1] <= '9') {
      size_t n = std::stoul(std::string(t.text.view().substr(1)));
      if (n < kSize) ++seen[n];
    }
  }
  size_t recorded = 0;
  for (uint32_t s : seen) recorded += s >= 3;
  EXPECT_EQ(recorded, kSize);
}

// Functions of every kind the entry tells apart, and inputs it refuses.
const std::vector<std::pair<std::string, std::string>>& sample_calls() {
  static const std::vector<std::pair<std::string, std::string>> calls = {
      {"", "fn f(a: u8) -> u8 { a }"},
      {"skip(b), err", "fn f(a: u8, b: Vec<u8>) -> Result<u8, String> { Ok(a) }"},
      {"ret, level = \"debug\"",
       "pub async fn f(url: &str) -> Result<String, E> { get(url).await }"},
      {"skip(self), fields(id = self.id)",
       "fn handle(&mut self, req: Request) -> Response { respond(req) }"},
      {"",
       "fn f(&self) -> Pin<Box<dyn Future<Output = u8> + Send + '_>> { Box::pin(async move { 1 }) "
       "}"},
      {"name = \"n\", target = \"t\"", "fn f<'a, T: Debug>((x, y): (T, &'a u8)) where T: Clone {}"},
      {"", "const fn f() -> u8 { 0 }"},
      {"", "fn f() { let = ; }"},
      {"", "struct S;"},
      {"skip(a), skip(b)", "fn f(a: u8, b: u8) {}"},
      {"bogus, level = 7", "fn f() {}"},
      {"", numbered("fn f(", "a{}: u8", ", ", 2000, ") {}")},
  };
  return calls;
}

// A stream as text that another thread can compare: each token's kind, text and spacing, as
// `TokenStream::same_as` compares them.
std::string fingerprint(const TokenStream& s) {
  std::string out;
  for (const Token& t : s.tokens()) {
    out += static_cast<char>('0' + static_cast<int>(t.kind));
    out += t.is_punct() ? std::string(1, t.ch) : t.text.str();
    out += t.is_punct() && t.spacing == Spacing::Joint ? "j " : " ";
  }
  return out;
}

// Many threads expand at once, each call by `lw::entry::instrument` and by `lw_expand`, the forced
// failure interleaved: every answer must be what a lone call answers. (Tokens belong to the
// thread that made them, so each thread makes its own inputs; the lone answers are compared as
// text.)
TEST(Robustness, ManyThreadsAtOnce) {
  const auto samples = sample_calls();
  std::vector<std::string> expected;
  for (const auto& [args, item] : samples) {
    Input in = make_input(args, item);
    expected.push_back(fingerprint(entry::instrument(in.args, in.item)));
  }
  constexpr int kThreads = 16;
  constexpr int kRounds = 8;
  std::atomic<int> mismatches{0};
  std::atomic<int> calls{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<Input> inputs;
      for (const auto& [args, item] : samples) inputs.push_back(make_input(args, item));
      while (!go.load()) std::this_thread::yield();
      for (int r = 0; r < kRounds; ++r) {
        for (size_t j = 0; j < inputs.size(); ++j) {
          const size_t k = (j + static_cast<size_t>(t)) % inputs.size();
          const Input& input = inputs[k];
          const bool forced = (t + r + static_cast<int>(j)) % 5 == 0;
          if ((t + r) % 2 == 0 && !forced) {
            TokenStream out = entry::instrument(input.args, input.item);
            if (fingerprint(out) != expected[k]) ++mismatches;
          } else {
            std::vector<uint8_t> in =
                wire::encode_input(input.args, input.item, input.span_count,
                                   forced ? wire::kFlagFailForTesting : 0);
            lw_output o{nullptr, 0};
            int32_t status = lw_expand(in.data(), in.size(), &o);
            if (forced) {
              if (status != LW_STATUS_INTERNAL_ERROR) ++mismatches;
            } else {
              auto back =
                  wire::decode_output(o.data, o.len, input.span_count, {input.args, input.item});
              if (status != LW_STATUS_OK || !back.ok() || fingerprint(*back) != expected[k]) {
                ++mismatches;
              }
            }
            lw_free_output(&o);
          }
          ++calls;
        }
      }
    });
  }
  go = true;
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(calls.load(), kThreads * kRounds * static_cast<int>(samples.size()));
  EXPECT_EQ(mismatches.load(), 0);
}

// The forced failure of the C interface: whatever the input, the answer is the internal error
// and its message (which the bridge puts in front of the item as it came), nothing leaks, and
// the next call without the flag expands as usual.
TEST(Robustness, ForcedFailureWhateverTheInput) {
  std::vector<Input> inputs;
  for (const auto& [args, item] : sample_calls()) inputs.push_back(make_input(args, item));
  inputs.push_back(make_input(
      TokenStream(),
      macro_call_body(nested(Delimiter::Brace, kDepth, Token::ident("x", Span::call_site())))));
  inputs.push_back(make_input("", numbered("fn f(", "a{}: u8", ", ", kSize, ") {}")));
  inputs.push_back(make_input("", ""));
  for (const Input& in : inputs) {
    for (uint8_t flags : {wire::kFlagFailForTesting, uint8_t{0}}) {
      std::vector<uint8_t> buf = wire::encode_input(in.args, in.item, in.span_count, flags);
      lw_output o{nullptr, 0};
      int32_t status = lw_expand(buf.data(), buf.size(), &o);
      std::string text(reinterpret_cast<const char*>(o.data), o.len);
      if (flags) {
        EXPECT_EQ(status, LW_STATUS_INTERNAL_ERROR);
        EXPECT_EQ(text, "exception: failure forced for testing");
      } else {
        EXPECT_EQ(status, LW_STATUS_OK) << text;
        auto back = wire::decode_output(o.data, o.len, in.span_count, {in.args, in.item});
        ASSERT_TRUE(back.ok()) << back.error().first_text();
        Answer kind{};
        EXPECT_TRUE(check(*back, in.span_count, &kind));
      }
      lw_free_output(&o);
    }
  }
}

// Every input the fuzzer ever failed on (engine/tests/data/entry-fuzz-regressions), and the
// kept seeds, through the fuzz target's checks: a broken invariant aborts this test. With
// LW_FUZZ_CORPUS set to a folder (a fuzzing corpus), its inputs too: that is how a corpus runs
// under valgrind.
TEST(Robustness, FuzzFindingsStayFixed) {
  namespace fs = std::filesystem;
  std::vector<fs::path> dirs = {fs::path(LW_TEST_DATA) / "entry-fuzz-regressions",
                                fs::path(LW_TEST_DATA) / ".." / ".." / "fuzz" / "seeds"};
  if (const char* corpus = std::getenv("LW_FUZZ_CORPUS")) dirs.emplace_back(corpus);
  size_t replayed = 0;
  for (const fs::path& dir : dirs) {
    if (!fs::is_directory(dir)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
      if (!e.is_regular_file() || e.path().filename() == "README.md") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(e.path().string());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u) << "no seeds found";
}

// ---- figures (DISABLED_: run them on a release build) --------------------------------------

double seconds_of(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The peak resident memory of this process in MB (VmHWM of /proc/self/status).
double own_peak_mb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  double kb = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
  }
  std::fclose(f);
  return kb / 1024.0;
}

// Runs this test program again, alone, for the test `test` with the environment `env`
// (NAME=VALUE); answers what it printed after "peak-mb " (-1 if it failed).
double peak_mb_of_run(const char* test, const std::string& env) {
  char self[4096];
  ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return -1;
  self[len] = 0;
  std::string cmd = env + " '" + self + "' --gtest_also_run_disabled_tests --gtest_filter=" + test;
  std::fflush(nullptr);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[512];
  double mb = -1;
  while (std::fgets(line, sizeof line, p)) {
    if (std::strncmp(line, "peak-mb ", 8) == 0) {
      mb = std::atof(line + 8);
    } else if (std::strstr(line, " MB item ")) {
      std::fputs(line, stdout);
    }
  }
  return pclose(p) == 0 ? mb : -1;
}

// The whole road without the compiler: encoded, expanded through the C interface, decoded.
void through_c_api(const Input& in) {
  std::vector<uint8_t> buf = wire::encode_input(in.args, in.item, in.span_count);
  lw_output o{nullptr, 0};
  int32_t status = lw_expand(buf.data(), buf.size(), &o);
  auto back = wire::decode_output(o.data, o.len, in.span_count);
  if (status != LW_STATUS_OK || !back.ok()) std::abort();
  lw_free_output(&o);
}

struct Shape {
  const char* name;
  std::function<Input(size_t)> make;  // an input of about n parts
  size_t n;
};

std::vector<Shape> shapes() {
  const Token x = Token::ident("x", Span::call_site());
  auto params = [](size_t n) { return numbered("fn f(", "a{}: u8", ", ", n, ") {}"); };
  return {
      {"nested groups in a macro call",
       [x](size_t n) {
         return make_input(TokenStream(), macro_call_body(nested(Delimiter::Parenthesis, n, x)));
       },
       100'000},
      {"nested blocks",
       [](size_t n) { return make_input("", "fn f() { " + rep("{", n) + rep("}", n) + " }"); },
       100'000},
      {"an else-if chain",
       [](size_t n) { return make_input("", "fn f() { if a {} " + rep("else if a {} ", n) + "}"); },
       100'000},
      {"parameters", [=](size_t n) { return make_input("", params(n)); }, 50'000},
      {"parameters of an async fn",
       [](size_t n) { return make_input("", numbered("async fn f(", "a{}: u8", ", ", n, ") {}")); },
       50'000},
      {"statements",
       [](size_t n) { return make_input("", numbered("fn f() {", "let x{} = {};", " ", n, "}")); },
       50'000},
      {"statements of an async block",
       [](size_t n) {
         return make_input("", numbered("fn f(&self) -> Pin<Box<dyn Future<Output = ()> + Send + "
                                        "'_>> { Box::pin(async move {",
                                        "let x{} = {};", " ", n, "}) }"));
       },
       50'000},
      {"match arms",
       [](size_t n) {
         return make_input(
             "", numbered("fn f(a: u32) -> u32 { match a {", "{} => {}", ", ", n, ", _ => 0 } }"));
       },
       50'000},
      {"outer attributes",
       [](size_t n) { return make_input("", rep("#[inline] ", n) + "fn f() {}"); }, 50'000},
      {"generic parameters",
       [](size_t n) { return make_input("", numbered("fn f<", "T{}: Clone", ", ", n, ">() {}")); },
       50'000},
      {"fields in the arguments",
       [](size_t n) {
         return make_input(numbered("fields(", "f{} = {}", ", ", n, ")"), "fn f() {}");
       },
       50'000},
      {"unrecognised arguments", [](size_t n) { return make_input(rep("foo, ", n), "fn f() {}"); },
       50'000},
      {"skips naming the parameters",
       [=](size_t n) { return make_input(numbered("skip(", "a{}", ", ", n, ")"), params(n)); },
       5'000},
      {"fields naming the parameters",
       [=](size_t n) { return make_input(numbered("fields(", "a{}", ", ", n, ")"), params(n)); },
       5'000},
      {"field values reading the parameters",
       [=](size_t n) {
         return make_input(numbered("fields(", "f{} = a{}", ", ", n, ")"), params(n));
       },
       5'000},
  };
}

// Time at n, 2n and 4n parts of each shape, memory at n and 2n: linear growth doubles both.
TEST(RobustnessFigures, DISABLED_GrowthWithTheSize) {
  std::printf("%-40s %7s %9s %6s %6s %8s %6s\n", "shape (n)", "n", "t(n) s", "2n/n", "4n/2n",
              "mem(n) MB", "2n/n");
  const std::vector<Shape> all = shapes();
  for (size_t i = 0; i < all.size(); ++i) {
    const Shape& s = all[i];
    double t[3], m[2];
    for (int k = 0; k < 3; ++k) {
      Input in = s.make(s.n << k);
      t[k] = 1e9;
      for (int r = 0; r < 5; ++r) t[k] = std::min(t[k], seconds_of([&] { through_c_api(in); }));
      if (k < 2) {
        m[k] = peak_mb_of_run("RobustnessFigures.DISABLED_OneShape",
                              "LW_SHAPE=" + std::to_string(i) + ":" + std::to_string(s.n << k));
      }
    }
    std::printf("%-40s %7zu %9.4f %6.2f %6.2f %8.1f %6.2f\n", s.name, s.n, t[0], t[1] / t[0],
                t[2] / t[1], m[0], m[1] / m[0]);
  }
}

// One expansion of shape LW_SHAPE=index:n, for the memory figure of the test above.
TEST(RobustnessFigures, DISABLED_OneShape) {
  const char* shape = std::getenv("LW_SHAPE");
  if (!shape) GTEST_SKIP() << "run by DISABLED_GrowthWithTheSize";
  const std::string text = shape;
  const size_t colon = text.find(':');
  const size_t i = std::stoul(text.substr(0, colon));
  const size_t n = std::stoul(text.substr(colon + 1));
  through_c_api(shapes().at(i).make(n));
  std::printf("peak-mb %.1f\n", own_peak_mb());
}

// Functions of up to 100 MB of source text, each in a process of its own: time and peak memory
// (lexing included) of `lw::entry::instrument`, and of the whole road through `lw_expand`. The body
// is statements (about 2.6 bytes a token, denser than ordinary code: 100 MB of them take
// about 10.5 GB, so they stop at 50 MB), statements with long strings (about 13 bytes a
// token, like a generated table) or long string literals alone.
TEST(RobustnessFigures, DISABLED_HundredMegabyteItem) {
  if (const char* mb_text = std::getenv("LW_ITEM_MB")) {
    const std::string kind = std::getenv("LW_ITEM_KIND");
    std::string unit;
    if (kind.rfind("statements,", 0) == 0) {
      unit = "let value = compute(alpha, [1, 2, 3], \"text\");\n";
    } else if (kind.rfind("statements with long strings,", 0) == 0) {
      unit = "let value = compute(alpha, [1, 2, 3], \"" + rep("text ", 40) + "\");\n";
    } else {
      unit = "\"" + rep("x", 9998) + "\";\n";
    }
    const size_t n = std::stoul(mb_text) * 1'000'000 / unit.size();
    Input in = make_input("", "fn f() {\n" + rep(unit, n) + "}");
    const size_t tokens = in.item.size();
    double secs;
    if (kind.find("lw_expand") != std::string::npos) {
      secs = seconds_of([&] { through_c_api(in); });
    } else {
      secs = seconds_of([&] {
        Answer a{};
        TokenStream out = entry::instrument(std::move(in.args), std::move(in.item));
        if (!check(out, in.span_count, &a) || a != Answer::Instrumented) std::abort();
      });
    }
    std::printf("%4s MB item of %s: %zu tokens in %.2f s, peak %.0f MB\n", mb_text, kind.c_str(),
                tokens, secs, own_peak_mb());
    std::printf("peak-mb %.1f\n", own_peak_mb());
    return;
  }
  const std::vector<std::pair<const char*, std::vector<int>>> runs = {
      {"statements, lw::entry::instrument", {25, 50}},
      {"statements, lw_expand", {25, 50}},
      {"statements with long strings, lw::entry::instrument", {25, 50, 100}},
      {"statements with long strings, lw_expand", {25, 50, 100}},
      {"string literals, lw::entry::instrument", {25, 50, 100}},
  };
  for (const auto& [kind, sizes] : runs) {
    for (int mb : sizes) {
      double peak =
          peak_mb_of_run("RobustnessFigures.DISABLED_HundredMegabyteItem",
                         "LW_ITEM_MB=" + std::to_string(mb) + " LW_ITEM_KIND='" + kind + "'");
      if (peak < 0) std::printf("%4d MB item of %s: failed (out of memory?)\n", mb, kind);
    }
  }
}

// The least stack (to 4 KB) on which `lw::entry::instrument` answers each nesting and size case,
// each try in a child process of its own (running out of stack kills it).
TEST(RobustnessFigures, DISABLED_StackNeeded) {
  std::vector<Case> cases = nesting_cases();
  for (Case& c : size_cases()) cases.push_back(std::move(c));
  size_t worst = 0;
  for (const Case& c : cases) {
    const Input in = c.input();
    auto survives = [&](size_t stack) {
      std::fflush(nullptr);
      pid_t pid = fork();
      if (pid == 0) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, stack);
        pthread_t th;
        auto run = [](void* p) -> void* {
          const Input& i = *static_cast<const Input*>(p);
          TokenStream out = entry::instrument(i.args, i.item);
          return out.empty() ? nullptr : p;
        };
        if (pthread_create(&th, &attr, run, const_cast<Input*>(&in)) != 0) _exit(2);
        void* r = nullptr;
        pthread_join(th, &r);
        _exit(r ? 0 : 3);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    size_t lo = 16 << 10, hi = 64 << 20;  // lo fails (or is the floor), hi survives
    if (survives(lo)) {
      hi = lo;
    } else {
      while (hi - lo > (4 << 10)) {
        const size_t mid = (lo + hi) / 2 / 4096 * 4096;
        (survives(mid) ? hi : lo) = mid;
      }
    }
    worst = std::max(worst, hi);
    std::printf("%-45s %6zu KB\n", c.name, hi >> 10);
  }
  std::printf("%-45s %6zu KB\n", "the most any case needs", worst >> 10);
}

}  // namespace
}  // namespace lw
