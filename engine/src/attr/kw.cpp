/*
 * Runtime side of the keyword types, shared by every `Keyword` instantiation.
 */
#include "attr/kw.h"

#include "attr/sink.h"

namespace lw::attr::kw {

bool peek(const syn::Parser& p, Kw word) { return p.peek_keyword(word); }

std::string display(std::string_view text) {
  std::string r = "`";
  r += text;
  r += '`';
  return r;
}

Expected<Span> read(syn::Parser& p, Kw word) {
  // Fails at end of input, so `t` is not null below.
  const Token* t = p.peek();
  LW_TRY_STATUS(p.expect_keyword(word));
  return t->span;
}

}  // namespace lw::attr::kw
