// Symbols: the text of identifiers and literals, interned.
//
// A token holds its text as a `Symbol`, four bytes, so that tokens are trivially copyable and a
// keyword test is one integer compare. The texts live in two tables:
//   - the permanent table, shared by every thread of the process: first the seed words below
//     (the language's keywords and the names the grammar and the expansion look for), with
//     fixed numbers, then the words of the engine's templates, which are lexed once per process
//     (tokens/quote.cpp) and keep their symbols for good;
//   - a table of the current thread, for everything else (the words of the input); it is
//     emptied when an `InternScope` ends (one call of the engine's C interface).
// Interning looks in the permanent table first, so a seed word always has its seed number: a
// comparison with a seed (`Kw`) is an integer compare. A word that a template interned after
// the input had it has two numbers (one per table); `Symbol::operator==` compares texts in that
// one case.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace lw {

// The seed words, with fixed symbol numbers: the empty text (number 0, a default token's), the
// strict and reserved keywords (numbers 1 to kKeywordEnd - 1: `is_keyword` is a range test),
// then the rest, in no order.
#define LW_SEED_KEYWORDS(X)                                                                       \
  X("Self") X("_") X("abstract") X("as") X("async") X("await") X("become") X("box") X("break")  \
  X("const") X("continue") X("crate") X("do") X("dyn") X("else") X("enum") X("extern")          \
  X("false") X("final") X("fn") X("for") X("if") X("impl") X("in") X("let") X("loop")          \
  X("macro") X("match") X("mod") X("move") X("mut") X("override") X("priv") X("pub") X("ref")  \
  X("return") X("self") X("static") X("struct") X("super") X("trait") X("true") X("try")       \
  X("type") X("typeof") X("unsafe") X("unsized") X("use") X("virtual") X("where") X("while")   \
  X("yield")
#define LW_SEED_WORDS(X)                                                                          \
  X("auto") X("default") X("gen") X("macro_rules") X("pin") X("raw") X("safe") X("union")       \
  X("builtin") X("deref") X("cfg") X("cfg_attr") X("track_caller") X("instrument") X("doc") X("inline")    \
  X("allow") X("warn") X("async_trait") X("Box") X("Err") X("Ok") X("None") X("Some")           \
  X("Option") X("Result") X("Level") X("Pin") X("Future") X("std") X("core") X("alloc")         \
  X("boxed") X("logweave") X("logweave_attributes") X("compile_error") X("module_path")         \
  X("__logweave_attr_call_once") X("__logweave_attr_guard") X("__logweave_attr_span")           \
  X("__logweave_instrument_future") X("__lw") X("err") X("ret") X("name") X("skip") X("level")  \
  X("fields") X("parent") X("target") X("skip_all") X("follows_from") X("count") X("error")      \
  X("event") X("is_disabled") X("owned") X("plain") X("body") X("u8") X("debug") X("display")  \
  X("info") X("trace") X("TRACE") X("DEBUG") X("INFO") X("WARN") X("ERROR") X("from") X("into") \
  X("Debug") X("Display") X("Send") X("Sync") X("Sized") X("Fn") X("FnMut") X("FnOnce")

namespace symbol_seed {
#define LW_SEED_ENTRY(s) std::string_view(s),
inline constexpr std::string_view kWords[] = {
    std::string_view(), LW_SEED_KEYWORDS(LW_SEED_ENTRY) LW_SEED_WORDS(LW_SEED_ENTRY)};
#undef LW_SEED_ENTRY
#define LW_SEED_COUNT(s) +1
inline constexpr uint32_t kKeywordEnd = 1 LW_SEED_KEYWORDS(LW_SEED_COUNT);
#undef LW_SEED_COUNT
inline constexpr uint32_t kCount = sizeof(kWords) / sizeof(kWords[0]);

consteval uint32_t index_of(std::string_view word) {
  for (uint32_t i = 0; i < kCount; ++i) {
    if (kWords[i] == word) return i;
  }
  // Not a seed word: add it to LW_SEED_WORDS (a compile-time error here says so).
  throw "not a seed word";
}
}  // namespace symbol_seed

class Symbol {
 public:
  constexpr Symbol() = default;
  static constexpr Symbol from_id(uint32_t id) { return Symbol(id); }
  // The symbol of `text`, interned in the current thread's table (or found in the permanent
  // one).
  static Symbol intern(std::string_view text);

  constexpr uint32_t id() const { return id_; }
  std::string_view view() const;
  operator std::string_view() const { return view(); }  // NOLINT: implicit, as a string is
  std::string str() const { return std::string(view()); }
  size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  char operator[](size_t i) const { return view()[i]; }

  // Interns `text`: `token.text = "x"`.
  Symbol& operator=(std::string_view text) { return *this = intern(text); }
  Symbol& operator=(const Symbol&) = default;

  constexpr bool is_seed() const { return id_ < symbol_seed::kCount; }
  constexpr bool is_keyword() const { return id_ != 0 && id_ < symbol_seed::kKeywordEnd; }
  constexpr bool is_permanent() const { return (id_ & kLocal) == 0; }

  friend bool operator==(Symbol a, Symbol b) {
    if (a.id_ == b.id_) return true;
    // Distinct numbers in one table are distinct texts, and a seed has a single number.
    if (a.is_permanent() == b.is_permanent() || a.is_seed() || b.is_seed()) return false;
    return a.view() == b.view();
  }

  static constexpr uint32_t kLocal = 0x80000000u;  // the bit of the thread's table

 private:
  explicit constexpr Symbol(uint32_t id) : id_(id) {}
  uint32_t id_ = 0;  // the empty text
};

// A seed word, checked at compile time: `t.is_ident("fn")` is an integer compare.
struct Kw {
  Symbol sym;
  consteval Kw(const char* word)  // NOLINT: implicit, so that literals read as keywords
      : sym(Symbol::from_id(symbol_seed::index_of(word))) {}
  consteval explicit Kw(std::string_view word)
      : sym(Symbol::from_id(symbol_seed::index_of(word))) {}
  std::string_view text() const { return symbol_seed::kWords[sym.id()]; }
};

// Comparing with a literal is comparing with a seed word: one integer compare, and a literal
// that is no seed word does not compile. Comparing with a text known only when running is
// spelled out: `sym.view() == text`.
inline bool operator==(Symbol a, Kw b) { return a.id() == b.sym.id(); }

std::ostream& operator<<(std::ostream& out, Symbol s);
std::string operator+(const std::string& a, Symbol b);
std::string operator+(const char* a, Symbol b);
std::string operator+(Symbol a, const char* b);
std::string operator+(Symbol a, const std::string& b);

// When one ends, the current thread's table forgets the words interned since it began (their
// symbols are invalid then); the words from before stay. One surrounds each call of the C
// interface: the table is then empty between calls.
class InternScope {
 public:
  InternScope();
  ~InternScope();
  InternScope(const InternScope&) = delete;
  InternScope& operator=(const InternScope&) = delete;

 private:
  size_t mark_;
};

// While one lives on the current thread, words are interned into the permanent table (the
// template cache lexes templates so). `spilled()` tells whether that table was full and a word
// went into the thread's table instead: then the tokens are not to be kept.
class PermanentInterning {
 public:
  PermanentInterning();
  ~PermanentInterning();
  PermanentInterning(const PermanentInterning&) = delete;
  PermanentInterning& operator=(const PermanentInterning&) = delete;
  bool spilled() const;
};

}  // namespace lw
