// Expanding the attribute throughout a source file, as the compiler would: every item that
// carries `#[instrument]` or `#[instrument(...)]` (also written `logweave_attributes::
// instrument`), wherever it stands (modules, impls, traits, function bodies), is replaced by
// the expansion of that attribute, with the attribute removed from the item and its arguments
// handed over. Outer items go first; whatever their expansions hold (nested functions, a
// second attribute on the same function) is expanded after them, until nothing is left. The
// tokens of macro invocations are never looked into.
//
// Recursion is bounded: the file is walked with explicit stacks, once per pass.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expand/diagnostics.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::expand {

// The attribute's expansion: argument tokens (inside the attribute's parentheses) and item
// tokens in, the replacement out.
using ItemExpander = Expansion (*)(TokenStream args, TokenStream item);

// An item that carried the attribute, and where its expansion stands in the result.
struct ExpandedItem {
  // The function's name text (`r#` included for a raw identifier); empty for an item that is
  // no function.
  std::string name;
  // The names around the item, outermost first: modules, the self types of impls (the last
  // identifier of the type: `S` for `impl<T> Trait for S<T>`) and traits, counted from the
  // innermost function body or block that holds the item.
  std::vector<std::string> owners;
  // Found in the file as given rather than in an expansion; `source` then runs from the
  // item's first token (its first outer attribute) to its last token.
  bool in_input = false;
  Span source;
  // The expansion: whole token trees [begin, end) of `FileExpansion::tokens`, the expansions
  // of the items it holds included.
  size_t begin = 0, end = 0;
  // What its own expansion reported: [diagnostics_begin, diagnostics_end) of
  // `FileExpansion::diagnostics`.
  size_t diagnostics_begin = 0, diagnostics_end = 0;
};

struct FileExpansion {
  TokenStream tokens;
  // What the expansions report, in order; a call-site span is replaced by the span of the
  // attribute (from its `#` to its `]`) whose expansion reported it.
  Diagnostics diagnostics;
  // Every item expanded, in the order of the passes and, within a pass, of the file: the
  // items of the file as given come first.
  std::vector<ExpandedItem> items;
  // False when an expansion's tokens merged with what follows them, so that a later
  // replacement cut across an item recorded earlier (an expander that emits a dangling
  // attribute does that); the items so cut are missing from `items`.
  bool items_complete = true;
  // Set when the file's tokens do not parse as a source file (the first such error). The
  // attributes are then found by their tokens (outside the bodies of macro invocations),
  // each with the function item it stands on read with its body unparsed.
  std::optional<Error> error;
};

FileExpansion expand_file(TokenStream file, ItemExpander expander);

// The owners (as in `ExpandedItem::owners`) of the item whose first token is at position `pos`
// of `stream`.
std::vector<std::string> item_owners(const TokenStream& stream, size_t pos);

}  // namespace lw::expand
