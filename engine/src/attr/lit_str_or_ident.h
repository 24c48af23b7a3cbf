// `LitStrOrIdent`: the value of `name = ...` and `target = ...`, a string literal or an
// identifier, kept as the one token the user wrote.
#pragma once

#include <utility>

#include "syntax/parser.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::attr {

class LitStrOrIdent {
 public:
  // Reads a string literal (plain or raw) or an identifier that is neither `_` nor a keyword
  // of the language (a raw identifier always qualifies). Fails at the next token with the
  // identifier reader's error: "expected identifier", or "expected identifier, found keyword
  // `fn`". A literal of another kind (`1`, `1.5`, `-1`, `b"x"`, `'c'`, `true`, `false`) is
  // not stepped over: it fails with "expected identifier" at that literal.
  static Expected<LitStrOrIdent> parse(syn::Parser& p);

  // The string-literal alternative (`t` must be a plain or raw string literal) and the
  // identifier alternative.
  static LitStrOrIdent lit_str(Token t);
  static LitStrOrIdent ident(Token t);

  bool is_lit_str() const { return token_.is_literal(); }
  bool is_ident() const { return token_.is_ident(); }
  // The held token, as written, with its span.
  const Token& token() const { return token_; }

  // Emit: appends the held token unchanged.
  void to_tokens(TokenStream& out) const { out.push(token_); }

 private:
  explicit LitStrOrIdent(Token t) : token_(std::move(t)) {}
  Token token_;
};

}  // namespace lw::attr
