#include "syntax/visit.h"

namespace lw::syn {

Preorder::Preorder(SyntaxView root) : root_(NodeAccess::get(root)) {}

bool Preorder::next() {
  if (!current_) {
    if (!root_) return false;
    current_ = root_;
    descend_ = true;
    return true;
  }
  if (descend_) stack_.push_back({current_, 0});
  descend_ = false;
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    if (top.next == top.node->children.size()) {
      stack_.pop_back();
      continue;
    }
    const Element& e = top.node->children[top.next++];
    if (!e.node) {
      ++offset_;
      continue;
    }
    current_ = e.node.get();
    current_offset_ = offset_;
    descend_ = true;
    return true;
  }
  return false;
}

void Preorder::skip_children() {
  if (!descend_ || !current_) return;
  descend_ = false;
  offset_ += SyntaxView::of(*current_).token_count();
}

}  // namespace lw::syn
