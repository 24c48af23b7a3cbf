// Putting an attribute on every function of a source file, for running a crate's own tests
// with the macro on all its functions: `#[ATTR] ` is inserted before each function item that
// has a body, at any depth (modules, impls, traits with default bodies, function bodies and
// the blocks inside them), and every other byte of the file stays as it is. A `const fn` is
// left alone, and so is whatever stands inside a macro invocation (`macro_rules!` bodies
// included): those tokens are never parsed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "syntax/tree.h"
#include "tokens/lexer.h"
#include "tokens/token.h"

namespace lw::tools {

// The byte offsets, ascending, where the attribute goes: the first token after each such
// function's outer attributes (its visibility, qualifiers or `fn`), so that the attributes
// written on it (doc comments, `#[cfg]`, `#[test]`) stay before the new one.
std::vector<size_t> annotation_points(const syn::Tree& file, const SpanTable& spans);

// Edition 2015, where `async`, `await` and `try` are identifiers: they become raw identifiers,
// which the grammar (that of the later editions) reads as names. Spans stay as they are.
void read_as_edition_2015(TokenStream& tokens);

// `text` with `#[ATTR] ` inserted at each of `points` (ascending offsets into `text`).
std::string annotate(std::string_view text, const std::vector<size_t>& points,
                     std::string_view attr);

}  // namespace lw::tools
