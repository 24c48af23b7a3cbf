// A syntax tree as a one-line s-expression, for tests and the command-line tool:
//
//   (Kind leaf leaf (Kind ...))
//
// Leaves are written as in the source: identifiers (raw ones with `r#`), literals, and
// punctuation, a joint punctuation glued to the leaf after it in the same node (`::`, `->`,
// `'a`); delimiters as `(` `)`, `[` `]`, `{` `}`, an invisible group as `<` `>`.
// Example: `a + b * c` gives
//   (ExprBinary (ExprPath (Path (PathSegment a))) + (ExprBinary (ExprPath (Path (PathSegment
//   b))) * (ExprPath (Path (PathSegment c)))))
#pragma once

#include <string>

#include "syntax/node.h"

namespace lw::syn {

std::string debug_tree(const Node& n);

}  // namespace lw::syn
