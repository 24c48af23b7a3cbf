/*
 * Copies a subtree's tokens to a stream while a Rewriter may swap nodes and identifiers. The entry
 * points differ only in the explicit_groups flag they hand to write, which settles the root itself
 * before write_tokens takes over with the hooks.
 */
#include "syntax/rewrite.h"

#include "syntax/explicit_groups.h"

namespace lw::syn {

namespace {

// The rewriter, asked through the tree's hooks.
class RewriterHooks final : public NodeHooks {
 public:
  explicit RewriterHooks(Rewriter& r) : r_(r) {}
  bool replace(NodeRef node, TokenStream& out) override {
    return r_.replace(SyntaxView::of(node), out);
  }
  void ident(const Token& ident, TokenStream& out) override { r_.ident(ident, out); }

 private:
  Rewriter& r_;
};

void write(SyntaxView root, Rewriter& r, bool explicit_groups, TokenStream& out) {
  const NodeRef n = root.ref();
  if (!n) return;
  // Tested before replace, so a rewriter is not asked about a macro body even when that body is
  // the root.
  if (n.kind() == NodeKind::TokenTrees) {
    n.print(out);
  } else if (!r.replace(root, out)) {
    RewriterHooks hooks(r);
    write_tokens(n, hooks, explicit_groups, out);
  }
}

}  // namespace

void rewrite(SyntaxView root, Rewriter& r, TokenStream& out) { write(root, r, false, out); }

TokenStream rewritten(SyntaxView root, Rewriter& r) {
  TokenStream out;
  rewrite(root, r, out);
  return out;
}

void rewrite_explicit(SyntaxView root, Rewriter& r, TokenStream& out) {
  write(root, r, true, out);
}

}  // namespace lw::syn
