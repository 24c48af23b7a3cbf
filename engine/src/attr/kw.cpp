#include "attr/kw.h"

#include "attr/sink.h"

namespace lw::attr::kw {

bool peek(const syn::Parser& p, std::string_view text) { return p.peek_keyword(text); }

std::string display(std::string_view text) {
  std::string r = "`";
  r += text;
  r += '`';
  return r;
}

Expected<Span> read(syn::Parser& p, std::string_view text) {
  const Token* t = p.peek();
  Sink sink;
  LW_TRY_STATUS(p.expect_keyword(text, sink.node));
  return t->span;
}

}  // namespace lw::attr::kw
