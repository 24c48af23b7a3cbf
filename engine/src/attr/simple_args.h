// The two `keyword = value` argument forms: `StrArg<K>` (`name = ...`, `target = ...`), whose
// value is a string literal or an identifier, and `ExprArg<K>` (`parent = ...`,
// `follows_from = ...`), whose value is one expression.
//
// Both read, in order, stopping at the first failure: the keyword K (its own error, "expected
// `name`"), the punctuation `=` ("expected `=`" at the offending token), and the value. The
// keyword and the `=` are dropped; nothing after the value is read.
#pragma once

#include <string_view>

#include "attr/kw.h"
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

template <typename K>
struct StrArg {
  LitStrOrIdent value;

  static Expected<StrArg> parse(syn::Parser& p) {
    LW_TRY(LitStrOrIdent v, parse_str_arg(p, K::word));
    return StrArg{std::move(v)};
  }
};

template <typename K>
struct ExprArg {
  syn::Tree value;  // an expression, with the tokens and spans the user wrote

  static Expected<ExprArg> parse(syn::Parser& p) {
    LW_TRY(syn::Tree v, parse_expr_arg(p, K::word));
    return ExprArg{std::move(v)};
  }
};

}  // namespace lw::attr
