// Shared by the expansion tests: lexing Rust text with positions, parsing functions, types,
// patterns and expressions out of it, and comparing token streams as canonical text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "attr/instrument_args.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "syntax/views.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

namespace lw::expand::testing {

// Rust text lexed with a span table, so that spans can be told apart and located.
struct Source {
  SpanTable spans;
  TokenStream tokens;

  // "line:column" of a span's start; "call site" for the call-site span.
  std::string pos(Span s) const {
    if (s.is_call_site()) return "call site";
    const SourcePos& p = spans.start(s);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
  }
  // The span of the n-th (0-based) identifier token spelled `text`.
  Span ident_span(std::string_view text, size_t nth = 0) const {
    for (const Token& t : tokens.tokens()) {
      if (t.is_ident() && t.ident_text() == text && nth-- == 0) return t.span;
    }
    ADD_FAILURE() << "no identifier " << text;
    return Span::call_site();
  }
};

inline std::unique_ptr<Source> lex_source(std::string_view text) {
  auto s = std::make_unique<Source>();
  Expected<TokenStream> toks = lex(text, s->spans);
  if (!toks.ok()) {
    ADD_FAILURE() << "does not lex: " << text << ": " << toks.error().first_text();
    return s;
  }
  s->tokens = std::move(toks).value();
  return s;
}

// The canonical text of Rust source text as the lexer reads it: what a generated stream is
// compared with. (Source `->` lexes joint; a generated `->` is two alone tokens.)
inline std::string canon(std::string_view text) {
  Expected<TokenStream> toks = lex_with_span(text, Span::call_site());
  if (!toks.ok()) {
    ADD_FAILURE() << "does not lex: " << text;
    return "<does not lex>";
  }
  return canonical_text(*toks);
}

inline std::string text_of(const TokenStream& s) { return canonical_text(s); }
inline std::string text_of(TokenSlice s) { return canonical_text(s.to_stream()); }
inline std::string text_of(syn::SyntaxView n) { return canonical_text(n.tokens()); }

// The content of the last top-level group of `s` (the body of an emitted function).
inline TokenStream last_group_content(const TokenStream& s) {
  const auto& t = s.tokens();
  if (t.empty() || !t.back().is_close()) return {};
  size_t open = t.size() - 1 - t.back().match;
  return TokenStream(std::vector<Token>(t.begin() + open + 1, t.end() - 1));
}

// The first `n` token trees of `s`.
inline TokenStream first_trees(const TokenStream& s, size_t n) {
  TokenCursor c(s);
  const Token* begin = c.pos;
  for (size_t i = 0; i < n && !c.eof(); ++i) c.bump_tree();
  return TokenStream(std::vector<Token>(begin, c.pos));
}

// Parses the whole of `src` with `read`; fails the test (and gives an empty tree) on an error.
template <typename F>
syn::Tree parse_or_fail(const TokenStream& toks, F&& read) {
  Expected<syn::Tree> r = syn::parse_all(TokenStream(toks), read);  // a tree of its own
  if (!r.ok()) {
    ADD_FAILURE() << "does not parse: " << canonical_text(toks) << ": " << r.error().first_text();
    return syn::Tree();
  }
  return std::move(r).value();
}

inline syn::Tree parse_type_node(const TokenStream& toks) {
  return parse_or_fail(toks, [](syn::Parser& p) { return syn::parse_type(p); });
}
inline syn::Tree parse_expr_node(const TokenStream& toks) {
  return parse_or_fail(toks, [](syn::Parser& p) { return syn::parse_expr(p); });
}
inline syn::Tree parse_item_node(const TokenStream& toks) {
  return parse_or_fail(
      toks, [](syn::Parser& p) { return syn::parse_item(p, syn::ItemContext::Module); });
}

// The function item of a parsed tree (a null view when it is none).
inline syn::ItemFn item_fn_of(const syn::Tree& t) { return t.root().try_as<syn::ItemFn>(); }

// An item lexed and parsed, with the source its spans point into.
struct ParsedItem {
  std::unique_ptr<Source> src;
  syn::Tree item;
  syn::ItemFn fn() const { return item_fn_of(item); }
};

inline ParsedItem parse_item_source(const std::string& source) {
  ParsedItem p;
  p.src = lex_source(source);
  p.item = parse_item_node(p.src->tokens);
  return p;
}

// The attribute's arguments from text; fails the test on an error.
inline attr::InstrumentArgs args_of(std::string_view text) {
  Expected<TokenStream> toks = lex_with_span(text, Span::input(1));
  if (!toks.ok()) {
    ADD_FAILURE() << "does not lex: " << text;
    return {};
  }
  Expected<attr::InstrumentArgs> a = attr::parse_instrument_args(*toks);
  if (!a.ok()) {
    ADD_FAILURE() << "arguments do not parse: " << text << ": " << a.error().first_text();
    return {};
  }
  return std::move(a).value();
}

// Arguments parsed from a Source (spans located in it).
inline attr::InstrumentArgs args_of(const Source& s) {
  Expected<attr::InstrumentArgs> a = attr::parse_instrument_args(s.tokens);
  if (!a.ok()) {
    ADD_FAILURE() << "arguments do not parse: " << a.error().first_text();
    return {};
  }
  return std::move(a).value();
}

}  // namespace lw::expand::testing
