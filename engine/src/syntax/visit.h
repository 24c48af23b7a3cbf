// Traversal of a syntax tree: every node in the order of its tokens, with each node's
// position among the root's tokens, without recursion. Reading only; a change is a rewrite
// (rewrite.h).
#pragma once

#include <cstddef>
#include <vector>

#include "syntax/node.h"
#include "syntax/views.h"

namespace lw::syn {

// Every node under a root, the root first, in the order of their tokens (preorder), without
// recursion; each with the position of its first token among the root's tokens.
//
//   for (Preorder walk(root); walk.next();) { ... walk.node() ... walk.skip_children(); }
class Preorder {
 public:
  explicit Preorder(SyntaxView root);

  // Steps to the next node; false once every node has been visited.
  bool next();
  SyntaxView node() const { return SyntaxView::of(*current_); }
  // How many of the root's tokens stand before the current node's first token.
  size_t offset() const { return current_offset_; }
  // The nodes inside the current one are not visited.
  void skip_children();

 private:
  struct Frame {
    const Node* node;
    size_t next;
  };
  std::vector<Frame> stack_;
  const Node* root_ = nullptr;
  const Node* current_ = nullptr;
  size_t current_offset_ = 0;
  size_t offset_ = 0;  // the position of the next token not yet passed
  bool descend_ = false;
};

}  // namespace lw::syn
