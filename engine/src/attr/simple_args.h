// The two `keyword = value` argument forms: `name = ...` and `target = ...`, whose value is a
// string literal or an identifier (`parse_str_arg`), and `parent = ...` and
// `follows_from = ...`, whose value is one expression (`parse_expr_arg`).
//
// Both read, in order, stopping at the first failure: the keyword (the parser's own error,
// "expected `name`"), the punctuation `=` ("expected `=`" at the offending token), and the
// value. The keyword and the `=` are dropped; nothing after the value is read.
#pragma once

#include "attr/lit_str_or_ident.h"
#include "syntax/parser.h"
#include "syntax/views.h"

namespace lw::attr {

// `keyword = value` with the value read by LitStrOrIdent::parse.
Expected<LitStrOrIdent> parse_str_arg(syn::Parser& p, Kw keyword);
// `keyword = expression`: the expression grammar reads the value, so it ends before a `,` at
// its own level (`parent = None, name = "f"` reads `None`), and its error comes back as it is
// ("expected an expression" for `parent = ,`).
Expected<syn::Tree> parse_expr_arg(syn::Parser& p, Kw keyword);

}  // namespace lw::attr
