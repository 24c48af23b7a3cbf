// Expansions as text for people: each expansion formatted by rustfmt as the item it is, at
// the indentation of the place it goes to, or printed by the token printer when rustfmt is
// not there or does not format it; and a source text with expansions put in place of the
// items they replace, everything else as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tokens/lexer.h"
#include "tokens/token.h"

namespace lw::tools {

// An expansion to show.
struct Snippet {
  TokenStream tokens;
  // Written in front of each line of the text but the first (the first goes where the item
  // started); the continuation lines of a multi-line literal stay as they are.
  std::string indent;
  // The bytes of the source the item was written in, where its comments are taken from.
  size_t source_lo = 0, source_hi = 0;
};

// The source the snippets' tokens were lexed from. In rustfmt's text the comments that stand
// just before a token in the item's source come back before the token's first appearance in
// the expansion, and doc comments (`///`, `/** */`, `//!`) come back as written; the token
// printer's text has no comments.
struct CommentSource {
  std::string_view text;
  const SpanTable* spans = nullptr;
};

struct SnippetTexts {
  std::vector<std::string> texts;   // one per snippet, without a final newline
  std::vector<size_t> unformatted;  // the snippets rustfmt ran on and did not format
};

// The texts of `snippets`: formatted by rustfmt (all in one run; when that fails, one run per
// snippet, and without the comments when rustfmt does not take them), or the token printer's
// text where rustfmt is not on PATH or fails.
SnippetTexts snippet_texts(const std::vector<Snippet>& snippets,
                           const CommentSource* comments = nullptr);

// The whitespace that starts the line of `source` holding byte `at`.
std::string line_indent(std::string_view source, size_t at);

// A byte range of a source text and its new text.
struct Replacement {
  size_t lo = 0, hi = 0;
  std::string text;
};

// `source` with each range replaced; the ranges are in order and do not overlap.
std::string splice(std::string_view source, const std::vector<Replacement>& replacements);

}  // namespace lw::tools
