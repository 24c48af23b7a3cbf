// Reading tokens that no syntax tree keeps.
//
// The parser appends every token it reads to a node. The argument readers keep values, not
// syntax trees, for the keywords, `=`, sigils, commas and skipped token trees, so those are
// read into a throw-away node.
#pragma once

#include <cassert>

#include "syntax/parser.h"

namespace lw::attr {

struct Sink {
  syn::Node node{syn::NodeKind::TokenTrees};
};

// Steps past the next token tree (there must be one) and gives its first token: the token
// itself, or the Open of a group.
inline Token take_tree(syn::Parser& p) {
  const Token* t = p.peek();
  assert(t);
  Token first = *t;
  Sink sink;
  p.bump(sink.node);
  return first;
}

}  // namespace lw::attr
