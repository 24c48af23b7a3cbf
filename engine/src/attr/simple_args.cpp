/*
 * Reads the keyword and `=` through one shared helper before handing the cursor to the value's own
 * reader, so both argument forms fail alike up to the value.
 */
#include "attr/simple_args.h"

#include "attr/sink.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"

namespace lw::attr {

namespace {

Status read_keyword_and_eq(syn::Parser& p, Kw keyword) {
  LW_TRY_STATUS(p.expect_keyword(keyword));
  return p.expect_punct("=");
}

}  // namespace

Expected<LitStrOrIdent> parse_str_arg(syn::Parser& p, Kw keyword) {
  LW_TRY_STATUS(read_keyword_and_eq(p, keyword));
  return LitStrOrIdent::parse(p);
}

Expected<syn::Tree> parse_expr_arg(syn::Parser& p, Kw keyword) {
  LW_TRY_STATUS(read_keyword_and_eq(p, keyword));
  return syn::as_tree(p, syn::parse_expr(p));
}

}  // namespace lw::attr
