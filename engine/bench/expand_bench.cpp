// Throughput of the attribute's expansion alone, in functions per second, over a set of
// realistic functions (lexed once up front):
//
//   BM_Instrument          the C++ entry, `lw::entry::instrument(args, item)`, per function
//   BM_InstrumentOne/N     the same for function N of the set alone
//   BM_InstrumentCApi      through the C interface as the bridge calls it: the input encoded
//                          (`wire::encode_input`), `lw_expand`, the answer decoded; the
//                          difference to BM_Instrument is the cost of the wire form
//   BM_Quote               one template of the expansion's size with its arguments, per call
//                          (the template is lexed on its first call only)
//
// Each iteration hands the entry copies of the lexed streams (it takes them by value), as the
// bridge's decoder hands it fresh streams: the copy is part of the measured time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "entry/c_api.h"
#include "entry/instrument.h"
#include "entry/wire.h"
#include "tokens/lexer.h"
#include "tokens/quote.h"

namespace {

// The attribute's arguments (inside its parentheses) and the item, as source text.
struct Case {
  const char* name;
  const char* args;
  const char* item;
};

constexpr Case kCases[] = {
    {"plain", "",
     "fn add(a: u32, b: u32) -> u32 { a + b }"},
    {"method_skip_self", "skip(self), level = \"debug\"",
     "pub fn lookup(&self, key: &str, fallback: Option<usize>) -> Option<&Entry> {\n"
     "    let idx = self.index.get(key).copied().or(fallback)?;\n"
     "    self.entries.get(idx)\n"
     "}"},
    {"result_err_ret", "err, ret",
     "pub fn parse_port(text: &str) -> Result<u16, std::num::ParseIntError> {\n"
     "    let trimmed = text.trim();\n"
     "    let port: u16 = trimmed.parse()?;\n"
     "    Ok(port)\n"
     "}"},
    {"fields_skip_all", "skip_all, fields(user.id = user.id, name = %user.name, attempts)",
     "fn login(user: &User, password: String, attempts: u32) -> bool {\n"
     "    if attempts > 3 { return false; }\n"
     "    let ok = user.check(&password);\n"
     "    ok\n"
     "}"},
    {"async_fn", "",
     "async fn fetch(client: &Client, url: String, retries: usize) -> Vec<u8> {\n"
     "    let mut n = 0;\n"
     "    loop {\n"
     "        match client.get(&url).await {\n"
     "            Ok(body) => return body,\n"
     "            Err(_) if n < retries => n += 1,\n"
     "            Err(e) => panic!(\"{e}\"),\n"
     "        }\n"
     "    }\n"
     "}"},
    {"async_err", "err(Debug, level = \"warn\"), target = \"app::io\"",
     "pub async fn write_all(mut sink: Sink, chunks: Vec<Vec<u8>>) -> Result<(), IoError> {\n"
     "    for c in chunks { sink.write(&c).await?; }\n"
     "    sink.flush().await\n"
     "}"},
    {"generic_where", "name = \"store.insert\", skip(value)",
     "pub fn insert<K, V>(map: &mut HashMap<K, V>, key: K, value: V) -> Option<V>\n"
     "where\n"
     "    K: std::hash::Hash + Eq + std::fmt::Debug,\n"
     "{\n"
     "    map.insert(key, value)\n"
     "}"},
    {"patterns", "ret(Display)",
     "fn area((w, h): (f64, f64), Point { x, y }: Point, _: u8) -> f64 {\n"
     "    let s = w * h;\n"
     "    s + x * y\n"
     "}"},
    {"impl_trait", "level = Level::TRACE",
     "fn total(items: impl IntoIterator<Item = u64>, scale: &mut f32) -> u64 {\n"
     "    let sum: u64 = items.into_iter().sum();\n"
     "    *scale *= 2.0;\n"
     "    sum\n"
     "}"},
    {"lifetimes_doc", "fields(?len, done = false)",
     "/// Splits the line at the first separator.\n"
     "#[inline]\n"
     "pub(crate) fn split_once<'a>(line: &'a str, sep: char, len: usize) -> (&'a str, &'a str) {\n"
     "    match line.find(sep) {\n"
     "        Some(i) => (&line[..i], &line[i + sep.len_utf8()..]),\n"
     "        None => (line, \"\"),\n"
     "    }\n"
     "}"},
    {"long_body", "parent = None, follows_from = causes, skip(causes)",
     "fn schedule(jobs: &[Job], causes: Vec<Id>, limit: i64) -> Schedule {\n"
     "    let mut out = Schedule::default();\n"
     "    let mut budget = limit;\n"
     "    for (i, job) in jobs.iter().enumerate() {\n"
     "        if budget <= 0 { break; }\n"
     "        let cost = job.cost() as i64;\n"
     "        if cost > budget { out.skipped.push(i); continue; }\n"
     "        budget -= cost;\n"
     "        out.slots.push(Slot { job: job.id, start: limit - budget, end: limit - budget + cost });\n"
     "    }\n"
     "    out.remaining = budget;\n"
     "    let _ = &causes;\n"
     "    out\n"
     "}"},
    {"async_trait_style", "",
     "fn call(&self, req: Request) -> Pin<Box<dyn Future<Output = Response> + Send + '_>> {\n"
     "    Box::pin(async move { self.inner.handle(req).await })\n"
     "}"},
};

constexpr size_t kCaseCount = sizeof(kCases) / sizeof(kCases[0]);

struct Lexed {
  lw::TokenStream args;
  lw::TokenStream item;
  uint32_t span_count = 1;
};

const std::vector<Lexed>& lexed() {
  static const std::vector<Lexed> all = [] {
    std::vector<Lexed> out;
    for (const Case& c : kCases) {
      lw::SpanTable spans;
      auto args = lw::lex(c.args, spans);
      auto item = lw::lex(c.item, spans);
      if (!args || !item) {
        std::fprintf(stderr, "expand_bench: case %s does not lex\n", c.name);
        std::abort();
      }
      Lexed l;
      l.args = std::move(*args);
      l.item = std::move(*item);
      l.span_count = static_cast<uint32_t>(spans.entries.size());
      // Every case must expand without an error, or the figure would time an error path.
      lw::TokenStream answer = lw::entry::instrument(l.args, l.item);
      for (const lw::Token& t : answer.tokens()) {
        if (t.is_ident("compile_error")) {
          std::fprintf(stderr, "expand_bench: case %s expands to an error\n", c.name);
          std::abort();
        }
      }
      out.push_back(std::move(l));
    }
    return out;
  }();
  return all;
}

void BM_Instrument(benchmark::State& state) {
  const auto& all = lexed();
  for (auto _ : state) {
    for (const Lexed& l : all) {
      lw::TokenStream out = lw::entry::instrument(l.args, l.item);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_Instrument);

void BM_InstrumentOne(benchmark::State& state) {
  const Lexed& l = lexed()[static_cast<size_t>(state.range(0))];
  state.SetLabel(kCases[state.range(0)].name);
  for (auto _ : state) {
    lw::TokenStream out = lw::entry::instrument(l.args, l.item);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_InstrumentOne)->DenseRange(0, static_cast<int64_t>(kCaseCount) - 1);

void BM_InstrumentCApi(benchmark::State& state) {
  const auto& all = lexed();
  for (auto _ : state) {
    for (const Lexed& l : all) {
      std::vector<uint8_t> in = lw::wire::encode_input(l.args, l.item, l.span_count);
      lw_output out{nullptr, 0};
      if (lw_expand(in.data(), in.size(), &out) != LW_STATUS_OK) {
        state.SkipWithError("lw_expand failed");
        lw_free_output(&out);
        return;
      }
      auto back = lw::wire::decode_output(out.data, out.len, l.span_count);
      benchmark::DoNotOptimize(back);
      lw_free_output(&out);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_InstrumentCApi);

// The wire form alone: encoding the input, decoding it as the engine does, encoding an
// answer of the size of the real one and decoding it as the test side does.
void BM_WireOnly(benchmark::State& state) {
  const auto& all = lexed();
  std::vector<lw::TokenStream> answers;
  for (const Lexed& l : all) answers.push_back(lw::entry::instrument(l.args, l.item));
  for (auto _ : state) {
    for (size_t i = 0; i < all.size(); ++i) {
      const Lexed& l = all[i];
      std::vector<uint8_t> in = lw::wire::encode_input(l.args, l.item, l.span_count);
      auto decoded = lw::wire::decode_input(in.data(), in.size());
      benchmark::DoNotOptimize(decoded);
      auto bytes = lw::wire::encode_output(answers[i], l.span_count);
      auto back = lw::wire::decode_output(bytes->data(), bytes->size(), l.span_count);
      benchmark::DoNotOptimize(back);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * all.size()));
}
BENCHMARK(BM_WireOnly);

void BM_Quote(benchmark::State& state) {
  lw::SpanTable spans;
  auto level = lw::lex("::logweave::Level::INFO", spans);
  auto span = lw::lex("::logweave::span!(target: module_path!(), ::logweave::Level::INFO, \"f\")",
                      spans);
  if (!level || !span) {
    state.SkipWithError("the arguments do not lex");
    return;
  }
  for (auto _ : state) {
    lw::TokenStream out = lw::quote(
        lw::Span::input(1),
        "let __logweave_attr_span; let __logweave_attr_guard; "
        "if ::logweave::level_enabled!(#level) "
        "|| ::logweave::if_log_enabled!(#level, { true } else { false }) { "
        "__logweave_attr_span = #span; "
        "__logweave_attr_guard = __logweave_attr_span.enter(); }",
        {{"level", *level}, {"span", *span}});
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Quote);

}  // namespace

BENCHMARK_MAIN();
