// The lexer: Rust source text to token trees, exactly as the compiler hands tokens to a
// procedural macro (doc comments as `#[doc = "..."]` attributes, lifetimes as a joint `'` and
// an identifier, comments and whitespace dropped).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tokens/error.h"
#include "tokens/token.h"

namespace lw {

// A position in a source text: line and column are 1-based, the column counted in characters
// (Unicode scalar values); lo and hi are the byte range.
struct SourcePos {
  uint32_t line = 0;
  uint32_t column = 0;
  uint32_t lo = 0;
  uint32_t hi = 0;
};

// The spans of lexed tokens: `Span::input(i)` refers to `entries[i]`. Entry 0 stands for the
// call site and has no position.
struct SpanTable {
  std::vector<SourcePos> entries{SourcePos{}};

  Span add(SourcePos p) {
    entries.push_back(p);
    return Span::input(static_cast<uint32_t>(entries.size() - 1));
  }
  // The start of a span (a joined span starts where its first span starts).
  const SourcePos& start(Span s) const { return entries[s.first < entries.size() ? s.first : 0]; }
};

// Lexes `source`; every token's span is added to `spans`. A lexing error (unterminated literal
// or comment, unbalanced or mismatched delimiter, a character that starts no token) is an error
// value whose span points at the problem.
Expected<TokenStream> lex(std::string_view source, SpanTable& spans);

// Lexes `source` and gives every token (delimiters included) the span `span`; for templates and
// tests that have no use for positions.
Expected<TokenStream> lex_with_span(std::string_view source, Span span);

}  // namespace lw
