// Stepping over a token tree whose first token the argument readers keep as a value.
#pragma once

#include <cassert>

#include "syntax/parser.h"

namespace lw::attr {

// Steps past the next token tree (there must be one) and gives its first token: the token
// itself, or the Open of a group.
inline Token take_tree(syn::Parser& p) {
  const Token* t = p.peek();
  assert(t);
  Token first = *t;
  p.bump();
  return first;
}

}  // namespace lw::attr
