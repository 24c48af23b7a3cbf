// The mutable traversal of a syntax tree.
//
// `walk` visits every leaf and every nested node in order. A visitor overrides the handling of
// identifiers (every identifier leaf: path segments, method and field names, pattern bindings,
// keywords such as `self`) and of types (every node whose kind is a type kind); the default
// handling of a type walks into it. The tokens of a macro invocation's body (TokenTrees nodes)
// are never visited.
#pragma once

#include "syntax/node.h"

namespace lw::syn {

class VisitorMut {
 public:
  virtual ~VisitorMut() = default;

  virtual void visit_ident(Token& ident) { (void)ident; }
  // May replace `ty` in place (assign another node to it).
  virtual void visit_type(Node& ty) { walk(ty); }
  virtual void visit_node(Node& n) { walk(n); }

  void walk(Node& n) {
    for (auto& e : n.children) {
      if (!e.node) {
        if (e.token.is_ident()) visit_ident(e.token);
      } else if (e.node->kind == NodeKind::TokenTrees) {
        continue;
      } else if (is_type_kind(e.node->kind)) {
        visit_type(*e.node);
      } else {
        visit_node(*e.node);
      }
    }
  }
};

}  // namespace lw::syn
