// Fuzzes the syntax library: the input is lexed, parsed as a file (and as an expression and a
// type), and every successful parse must print back to the very tokens it was given, spans
// included. Any mismatch aborts; a crash, a hang or a sanitizer report is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "syntax/grammar.h"
#include "tokens/lexer.h"

namespace {

bool same_tokens(const lw::TokenStream& a, const lw::TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const lw::Token& x = a.tokens()[i];
    const lw::Token& y = b.tokens()[i];
    if (!x.same_as(y) || !(x.span == y.span) || x.match != y.match) return false;
  }
  return true;
}

void check(const lw::TokenStream& input, lw::Expected<lw::syn::Tree> parsed,
           const char* what) {
  if (!parsed.ok()) {
    // An error must carry at least one message.
    if (parsed.error().messages.empty()) {
      std::fprintf(stderr, "%s: error value without a message\n", what);
      std::abort();
    }
    return;
  }
  lw::TokenStream printed = parsed->top().to_tokens();
  if (!same_tokens(input, printed)) {
    std::fprintf(stderr, "%s: printed tokens differ from the input (%zu vs %zu tokens)\n", what,
                 printed.size(), input.size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lw::InternScope words;  // each input's words are forgotten after it
  std::string_view source(reinterpret_cast<const char*>(data), size);
  lw::SpanTable spans;
  lw::Expected<lw::TokenStream> tokens = lw::lex(source, spans);
  if (!tokens.ok()) return 0;
  check(*tokens, lw::syn::parse_all(*tokens, lw::syn::parse_file), "file");
  check(*tokens, lw::syn::parse_all(*tokens, lw::syn::parse_expr), "expression");
  check(*tokens, lw::syn::parse_all(*tokens, lw::syn::parse_type), "type");
  return 0;
}
