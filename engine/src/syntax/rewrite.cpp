#include "syntax/rewrite.h"

namespace lw::syn {

namespace {

// Recursion follows the tree's depth, which the parser bounds.
void write(const Node& n, Rewriter& r, TokenStream& out) {
  for (const auto& e : n.children) {
    if (!e.node) {
      if (e.token.is_ident()) {
        r.ident(e.token, out);
      } else {
        out.push(e.token);
      }
    } else if (e.node->kind == NodeKind::TokenTrees) {
      print(*e.node, out);
    } else if (!r.replace(SyntaxView::of(*e.node), out)) {
      write(*e.node, r, out);
    }
  }
}

}  // namespace

void rewrite(SyntaxView root, Rewriter& r, TokenStream& out) {
  const Node* n = NodeAccess::get(root);
  if (!n) return;
  if (n->kind == NodeKind::TokenTrees) {
    print(*n, out);
  } else if (!r.replace(root, out)) {
    write(*n, r, out);
  }
}

TokenStream rewritten(SyntaxView root, Rewriter& r) {
  TokenStream out;
  rewrite(root, r, out);
  return out;
}

}  // namespace lw::syn
