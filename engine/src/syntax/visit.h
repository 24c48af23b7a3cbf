// Traversal of a syntax tree: every node in the order of its tokens, with each node's
// position among the root's tokens, without recursion. Reading only; a change is a rewrite
// (rewrite.h).
#pragma once

#include <cstddef>
#include <cstdint>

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
  SyntaxView node() const { return SyntaxView::of(NodeRef(root_.data(), current_)); }
  // How many of the root's tokens stand before the current node's first token.
  size_t offset() const {
    return root_.data()->nodes[current_].first - root_.rec().first;
  }
  // The nodes inside the current one are not visited.
  void skip_children();

 private:
  NodeRef root_;
  uint32_t current_ = 0;  // the current record
  uint32_t end_ = 0;      // one past the root's last record
  bool started_ = false;
  bool descend_ = false;
};

}  // namespace lw::syn
