// Rewriting: a node's tokens copied into a new stream, with some of its nodes and identifiers
// replaced. The tree itself never changes; where a tree of the result is needed, the
// rewritten tokens are parsed again.
#pragma once

#include "syntax/views.h"
#include "tokens/token.h"

namespace lw::syn {

class Rewriter {
 public:
  virtual ~Rewriter() = default;

  // Called for every node reached, the root first: writes the node's replacement to `out` and
  // gives true, or gives false to have the node's own tokens written (and its nodes reached).
  // The tokens of a macro invocation's body (TokenTrees) are copied as written, unreached.
  virtual bool replace(SyntaxView node, TokenStream& out) {
    (void)node;
    (void)out;
    return false;
  }
  // Called for every identifier written from the node's own tokens (none of a replaced node,
  // none of a macro's body): writes it or its replacement.
  virtual void ident(const Token& ident, TokenStream& out) { out.push(ident); }
};

// The tokens of `root` as `print` writes them, with the rewriter's replacements.
void rewrite(SyntaxView root, Rewriter& r, TokenStream& out);
TokenStream rewritten(SyntaxView root, Rewriter& r);

// The same as `print_explicit` writes them (explicit_groups.h). Which invisible groups become
// parentheses is decided on the nodes as written, so a rewriter that replaces the content of
// such a group wants `rewrite` and a second parse instead.
void rewrite_explicit(SyntaxView root, Rewriter& r, TokenStream& out);

}  // namespace lw::syn
