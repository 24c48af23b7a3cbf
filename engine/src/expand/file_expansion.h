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

#include "expand/diagnostics.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::expand {

// The attribute's expansion: argument tokens (inside the attribute's parentheses) and item
// tokens in, the replacement out.
using ItemExpander = Expansion (*)(TokenStream args, TokenStream item);

struct FileExpansion {
  TokenStream tokens;
  // What the expansions report, in order; a call-site span is replaced by the span of the
  // `#` of the attribute whose expansion reported it.
  Diagnostics diagnostics;
  // Set when the file's tokens do not parse as a source file (the first such error). The
  // attributes are then found by their tokens (outside the bodies of macro invocations),
  // each with the function item it stands on read with its body unparsed.
  std::optional<Error> error;
};

FileExpansion expand_file(TokenStream file, ItemExpander expander);

}  // namespace lw::expand
