#include "syntax/rewrite.h"

#include <vector>

namespace lw::syn {

namespace {

// Writes the content of `root` (a node the rewriter did not replace): a loop over an explicit
// stack, so that a tree of any depth is written.
void write(NodeRef root, Rewriter& r, TokenStream& out) {
  struct Frame {
    NodeRef::ElementIter at;
    NodeRef::ElementIter end;
  };
  std::vector<Frame> stack{{root.elements().begin(), root.elements().end()}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.at == f.end) {
      stack.pop_back();
      continue;
    }
    const Element e = *f.at;
    ++f.at;
    if (e.is_token()) {
      if (e.token->is_ident()) {
        r.ident(*e.token, out);
      } else {
        out.push(*e.token);
      }
      continue;
    }
    const NodeRef c = e.node();
    if (c.kind() == NodeKind::TokenTrees) {
      c.print(out);
    } else if (!r.replace(SyntaxView::of(c), out)) {
      stack.push_back({c.elements().begin(), c.elements().end()});  // `f` is not used after this
    }
  }
}

}  // namespace

void rewrite(SyntaxView root, Rewriter& r, TokenStream& out) {
  const NodeRef n = root.ref();
  if (!n) return;
  if (n.kind() == NodeKind::TokenTrees) {
    n.print(out);
  } else if (!r.replace(root, out)) {
    write(n, r, out);
  }
}

TokenStream rewritten(SyntaxView root, Rewriter& r) {
  TokenStream out;
  rewrite(root, r, out);
  return out;
}

}  // namespace lw::syn
