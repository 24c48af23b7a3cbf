#include "syntax/visit.h"

namespace lw::syn {

Preorder::Preorder(SyntaxView root) : root_(root.ref()) {
  if (root_) {
    current_ = root_.index();
    end_ = root_.index() + root_.rec().size;
  }
}

bool Preorder::next() {
  if (!root_) return false;
  if (!started_) {
    started_ = true;
    descend_ = true;
    return true;
  }
  // The records are in preorder: the next node is the next record, or, past the current
  // node's subtree, the record after it.
  const uint32_t next = descend_ ? current_ + 1 : current_ + root_.data()->nodes[current_].size;
  if (next >= end_) return false;
  current_ = next;
  descend_ = true;
  return true;
}

void Preorder::skip_children() { descend_ = false; }

}  // namespace lw::syn
