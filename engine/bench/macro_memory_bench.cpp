// The macro's own road on one item, for a peak-memory measurement (scripts/bench-memory.sh):
// the attribute's arguments and the item as the bridge hands them over (one wire buffer, which
// the bridge keeps while the engine works), `lw_expand`, the answer's buffer. Nothing else is
// alive during the call: the source text and the lexed streams are gone before it.
//
//   macro_memory_bench FILE    FILE: `#[instrument]` or `#[instrument(ARGS)]` on its first
//                              line, then the item
//   macro_memory_bench --write-wire OUT FILE
//                              writes FILE's wire buffer to OUT, and expands nothing
//   macro_memory_bench OUT     (a name ending in `.wire`) the buffer so written, read as it is
//
// The peak of the process covers lexing FILE, which holds more than the call does on a large
// item: a buffer written before measures the call alone.
//
// Prints the sizes of the two buffers. Exit status 1 when the file does not read or lex, or
// when the engine does not answer LW_STATUS_OK.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "entry/c_api.h"
#include "entry/wire.h"
#include "tokens/lexer.h"

namespace {

// The wire buffer for the file's attribute and item, every token at its own span (as the
// bridge numbers the compiler's spans); empty when the file is not of the expected form.
std::vector<uint8_t> input_of(const char* path) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (!in) return {};
    text = s.str();
  }
  const size_t line_end = text.find('\n');
  if (line_end == std::string::npos) return {};
  const std::string_view line = std::string_view(text).substr(0, line_end);
  std::string_view args_text;
  if (line != "#[instrument]") {
    const std::string_view head = "#[instrument(", tail = ")]";
    if (line.size() < head.size() + tail.size() || line.substr(0, head.size()) != head ||
        line.substr(line.size() - tail.size()) != tail) {
      return {};
    }
    args_text = line.substr(head.size(), line.size() - head.size() - tail.size());
  }
  lw::SpanTable spans;
  auto args = lw::lex(args_text, spans);
  auto item = lw::lex(std::string_view(text).substr(line_end + 1), spans);
  if (!args.ok() || !item.ok()) return {};
  return lw::wire::encode_input(*args, *item, static_cast<uint32_t>(spans.entries.size()));
}

// A file's bytes, read into a buffer of their size; empty when it does not read.
std::vector<uint8_t> bytes_of(const char* path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return {};
  }
  return bytes;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--write-wire") {
    const std::vector<uint8_t> wire = input_of(argv[3]);
    if (wire.empty()) {
      std::fprintf(stderr, "%s: no `#[instrument]` or `#[instrument(...)]` line and item that lex\n", argv[3]);
      return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(wire.data()), static_cast<std::streamsize>(wire.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot write\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: macro_memory_bench FILE | --write-wire OUT FILE | OUT.wire\n");
    return 2;
  }
  const bool wire = ends_with(argv[1], ".wire");
  const std::vector<uint8_t> input = wire ? bytes_of(argv[1]) : input_of(argv[1]);
  if (input.empty()) {
    std::fprintf(stderr, "%s: no `#[instrument]` or `#[instrument(...)]` line and item that lex\n", argv[1]);
    return 1;
  }
  lw_output out{};
  const int32_t status = lw_expand(input.data(), input.size(), &out);
  std::printf("input %zu bytes, answer %zu bytes, status %d\n", input.size(), out.len,
              static_cast<int>(status));
  lw_free_output(&out);
  return status == LW_STATUS_OK ? 0 : 1;
}
