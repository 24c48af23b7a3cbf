// Throughput of the syntax library over a corpus of Rust sources (every `.rs` file under
// $LW_CORPUS, or target/corpus/std; or, when $LW_CORPUS_LIST names a file, the files it lists,
// one path a line): lexing alone, lexing + parsing, and lexing + parsing + printing (the figure
// that matters: bytes of source per second). scripts/bench-syntax.sh runs it next to syn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/grammar.h"
#include "tokens/lexer.h"

namespace {

// Sources are held in memory, so disk reads stay out of the timed loops; `bytes` is the sum of the
// sizes in `files`.
struct Corpus {
  std::vector<std::string> files;
  size_t bytes = 0;
};

// A path that cannot be opened still adds an entry: an empty string that counts 0 bytes.
void add_file(Corpus& c, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  c.bytes += ss.str().size();
  c.files.push_back(ss.str());
}

// Built on the first call and kept for the process. The benchmarks reach it through `check_corpus`
// before their loops, so loading is not timed.
const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus r;
    // A variable set to the empty string counts as unset. Once a list is named, the directory is
    // not walked, even if the list yields no files.
    if (const char* list = std::getenv("LW_CORPUS_LIST"); list && *list) {
      std::ifstream in(list);
      for (std::string line; std::getline(in, line);) {
        if (!line.empty()) add_file(r, line);
      }
      return r;
    }
    const char* env = std::getenv("LW_CORPUS");
    std::filesystem::path dir = env && *env ? env : "target/corpus/std";
    std::error_code ec;
    // With `ec`, a missing directory gives an empty corpus instead of an exception, and an error
    // on advancing ends the walk with the files found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file() && it->path().extension() == ".rs") add_file(r, it->path());
    }
    return r;
  }();
  return c;
}

// On false the state is already marked as skipped, and the caller must return without running its
// loop.
bool check_corpus(benchmark::State& state) {
  if (corpus().files.empty()) {
    state.SkipWithError("no corpus: set LW_CORPUS or generate target/corpus/std");
    return false;
  }
  return true;
}

void BM_Lex(benchmark::State& state) {
  if (!check_corpus(state)) return;
  for (auto _ : state) {
    for (const std::string& f : corpus().files) {
      lw::SpanTable spans;
      auto toks = lw::lex(f, spans);
      benchmark::DoNotOptimize(toks);
    }
  }
  // Every pass covers the whole corpus: 5 iterations over 10 MB report 50 MB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes));
}

void BM_LexParse(benchmark::State& state) {
  if (!check_corpus(state)) return;
  for (auto _ : state) {
    for (const std::string& f : corpus().files) {
      lw::SpanTable spans;
      auto toks = lw::lex(f, spans);
      // A file that does not lex is not parsed, though its bytes still count in the total below.
      if (!toks.ok()) continue;
      auto file = lw::syn::parse_all(*toks, lw::syn::parse_file);
      benchmark::DoNotOptimize(file);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes));
}

// Parsing alone: every file lexed once beforehand, its tokens parsed on each pass.
void BM_Parse(benchmark::State& state) {
  if (!check_corpus(state)) return;
  // Static because the library may call this function several times while it settles the iteration
  // count; lexing happens once, outside the loop.
  static const std::vector<lw::TokenStream> lexed = [] {
    std::vector<lw::TokenStream> out;
    for (const std::string& f : corpus().files) {
      lw::SpanTable spans;
      auto toks = lw::lex(f, spans);
      if (toks.ok()) out.push_back(std::move(toks).value());
    }
    return out;
  }();
  for (auto _ : state) {
    for (const lw::TokenStream& t : lexed) {
      auto file = lw::syn::parse_all(t, lw::syn::parse_file);
      benchmark::DoNotOptimize(file);
    }
  }
  // Measured in source bytes, not tokens, so that the rate compares with the other benchmarks.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes));
}

void BM_LexParsePrint(benchmark::State& state) {
  if (!check_corpus(state)) return;
  size_t failed = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter describes one pass: 3 failing files over 10 iterations
    // report 3, not 30.
    failed = 0;
    for (const std::string& f : corpus().files) {
      lw::SpanTable spans;
      auto toks = lw::lex(f, spans);
      if (!toks.ok()) {
        ++failed;
        continue;
      }
      auto file = lw::syn::parse_all(*toks, lw::syn::parse_file);
      if (!file.ok()) {
        ++failed;
        continue;
      }
      // Printing here means turning the tree back into a token stream; no source text is produced.
      lw::TokenStream out = file->top().to_tokens();
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes));
  state.counters["files"] = static_cast<double>(corpus().files.size());
  state.counters["bytes"] = static_cast<double>(corpus().bytes);
  state.counters["failed"] = static_cast<double>(failed);
}

}  // namespace

BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexParsePrint)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
