/*
 * Turns the value of a `crate` argument into path tokens, and puts such tokens in place of
 * `::logweave` in a token stream. A value written as a bare path gives its tokens directly, while
 * a string literal is first lexed and checked by the path grammar. The replacement builds a new
 * stream and leaves its input untouched.
 */
#include "attr/crate_path.h"

#include <optional>
#include <string>

#include "attr/lit_value.h"
#include "attr/sink.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "tokens/lexer.h"

namespace lw::attr {

namespace {

// The path held by a string literal, its tokens at the literal's span.
Expected<TokenStream> path_in_literal(const Token& lit) {
  Error bad(kCratePathMessage, lit.span);
  std::optional<std::string> value = lit_str_value(lit);
  if (!value) return bad;
  Expected<TokenStream> tokens = lex_with_span(*value, lit.span);
  if (!tokens.ok() || tokens->empty()) return bad;
  // The parse is only a check: its tree is dropped and the lexed tokens are returned.
  Expected<syn::Tree> path = syn::parse_all(*tokens, [](syn::Parser& sub) {
    return syn::parse_path(sub, syn::PathStyle::Mod);
  });
  if (!path.ok()) return bad;
  return tokens;
}

bool is_call_site_punct(const Token& t, char c, Spacing spacing) {
  return t.is_punct(c) && t.spacing == spacing && t.span.resolves_at_call_site();
}

}  // namespace

Expected<TokenStream> parse_crate_arg(syn::Parser& p) {
  LW_TRY_STATUS(p.expect_keyword("crate"));
  {
    LW_TRY_STATUS(p.expect_punct("="));
  }
  if (const Token* t = p.peek(); t && t->is_literal() && (t->lit == LitKind::Str || t->lit == LitKind::StrRaw)) {
    Token lit = *t;
    take_tree(p);
    return path_in_literal(lit);
  }
  LW_TRY(syn::Tree path, syn::as_tree(p, syn::parse_path(p, syn::PathStyle::Mod)));
  return path.root().tokens();
}

TokenStream replace_framework_path(const TokenStream& out, const TokenStream& path) {
  const std::vector<Token>& toks = out.tokens();
  TokenStream result;
  for (size_t i = 0; i < toks.size(); ++i) {
    // Testing `i + 2 < size` rather than subtracting from the unsigned size keeps streams of under
    // three tokens from wrapping around.
    if (i + 2 < toks.size() && is_call_site_punct(toks[i], ':', Spacing::Joint) &&
        is_call_site_punct(toks[i + 1], ':', Spacing::Alone) && toks[i + 2].is_ident("logweave") &&
        toks[i + 2].span.resolves_at_call_site()) {
      result.append(path);
      // With the loop's own increment this passes three tokens: a match at 4 resumes at 7.
      i += 2;
      continue;
    }
    // A path that isn't three tokens long shifts all later positions, so delimiters are opened and
    // closed anew in the result.
    const Token& t = toks[i];
    if (t.is_open()) {
      result.open(t.delim, t.span);
    } else if (t.is_close()) {
      result.close(t.span);
    } else {
      result.push(t);
    }
  }
  return result;
}

}  // namespace lw::attr
