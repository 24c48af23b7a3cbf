#include "attr/lit_str_or_ident.h"

#include <cassert>

#include "attr/sink.h"

namespace lw::attr {

LitStrOrIdent LitStrOrIdent::lit_str(Token t) {
  assert(t.is_literal() && (t.lit == LitKind::Str || t.lit == LitKind::StrRaw));
  return LitStrOrIdent(std::move(t));
}

LitStrOrIdent LitStrOrIdent::ident(Token t) {
  assert(t.is_ident());
  return LitStrOrIdent(std::move(t));
}

Expected<LitStrOrIdent> LitStrOrIdent::parse(syn::Parser& p) {
  if (p.peek_lit_str()) return lit_str(take_tree(p));
  // Not a string literal: the identifier reader decides, at this same token. A literal of
  // another kind is not stepped over first, so it is the token the error points at; `true`
  // and `false` count as literals here, not as keywords.
  const Token* t = p.peek();
  if (t && (t->is_literal() || t->is_ident("true") || t->is_ident("false"))) {
    return p.error("expected identifier");
  }
  LW_TRY_STATUS(p.expect_ident());
  return ident(*t);
}

}  // namespace lw::attr
