#include "syntax/explicit_groups.h"

#include <vector>

namespace lw::syn {

namespace {

bool is_group_kind(NodeKind k) {
  return k == NodeKind::ExprGroup || k == NodeKind::TypeGroup || k == NodeKind::PatGroup;
}

// The single node inside a group node (between its invisible delimiters), or none.
NodeRef group_inner(NodeRef g) {
  if (!is_group_kind(g.kind()) || g.token_count() < 2) return NodeRef();
  if (!g.begin()->is_open(Delimiter::None) || !(g.end() - 1)->is_close()) return NodeRef();
  if (g.rec().size < 2) return NodeRef();
  const NodeRef inner = g.child(0);
  if (inner.rec().first != g.rec().first + 1 || inner.rec().end != g.rec().end - 1) {
    return NodeRef();
  }
  return inner;
}

// What a group node holds once nested groups (`$e` passed on through several macros) are
// looked through, or none when `g` is no group around a single node.
NodeRef group_core(NodeRef g) {
  NodeRef core = group_inner(g);
  while (core && group_inner(core)) core = group_inner(core);
  return core;
}

// Whether the group `c` holding `inner`, a child of `parent` (its first expression child when
// `first_expr`), is an operand that the surrounding tokens would take apart.
bool binds_operand(NodeRef parent, NodeRef c, NodeRef inner, bool first_expr) {
  if (!inner) return false;
  switch (parent.kind()) {
    case NodeKind::ExprBinary:
    case NodeKind::ExprRange:
    case NodeKind::ExprUnary:
    case NodeKind::ExprRef:
    case NodeKind::ExprBox:
      return c.kind() == NodeKind::ExprGroup;
    case NodeKind::ExprAssign:
    case NodeKind::ExprCast:
    case NodeKind::ExprField:
    case NodeKind::ExprMethodCall:
    case NodeKind::ExprCall:
    case NodeKind::ExprIndex:
    case NodeKind::ExprTry:
    case NodeKind::ExprAwait:
    case NodeKind::ExprUse:
      return c.kind() == NodeKind::ExprGroup && first_expr;
    case NodeKind::TypeRef:
    case NodeKind::TypePtr:
      return c.kind() == NodeKind::TypeGroup &&
             (inner.kind() == NodeKind::TypeTraitObject ||
              inner.kind() == NodeKind::TypeImplTrait) &&
             inner.token_punct('+');
    case NodeKind::PatRef:
      return c.kind() == NodeKind::PatGroup &&
             (inner.kind() == NodeKind::PatOr || inner.kind() == NodeKind::PatRange ||
              (inner.kind() == NodeKind::PatIdent && inner.token_ident("mut")));
    default:
      return false;
  }
}

// Whether the tokens of `inner` are more than one token tree.
bool several_trees(NodeRef inner) {
  size_t trees = 0;
  for (const Token* t = inner.begin(); t < inner.end(); t = t->is_open() ? t + t->match + 1 : t + 1) {
    if (++trees > 1) return true;
  }
  return false;
}

// Writes the tokens of `n`; with hooks `h`, reached nodes and identifiers go through them;
// with `explicit_groups`, the invisible groups that bind an operand become parentheses.
void write(NodeRef n, NodeHooks* h, bool explicit_groups, TokenStream& out) {
  struct Frame {
    NodeRef node;
    NodeRef::ElementIter at;
    NodeRef::ElementIter end;
    bool first_expr;
    const Token* close;  // the group whose span closes the parentheses opened for this frame
  };
  std::vector<Frame> stack;
  stack.push_back({n, n.elements().begin(), n.elements().end(), true, nullptr});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.at == f.end) {
      if (f.close) out.close(f.close->span);
      stack.pop_back();
      continue;
    }
    const Element e = *f.at;
    ++f.at;
    if (e.is_token()) {
      if (h && e.token->is_ident()) {
        h->ident(*e.token, out);
      } else {
        out.push(*e.token);
      }
      continue;
    }
    const NodeRef c = e.node();
    if (h && c.kind() == NodeKind::TokenTrees) {
      c.print(out);
      continue;
    }
    if (!explicit_groups) {
      if (h && h->replace(c, out)) continue;
      stack.push_back({c, c.elements().begin(), c.elements().end(), true, nullptr});  // `f` dies
      continue;
    }
    const NodeRef core = group_core(c);
    const bool operand = binds_operand(f.node, c, core, f.first_expr);
    if (is_expr_kind(c.kind())) f.first_expr = false;
    if (h && h->replace(c, out)) continue;
    if (operand && several_trees(core)) {
      out.open(Delimiter::Parenthesis, c.first_token()->span);
      if (h && h->replace(core, out)) {
        out.close(c.last_token()->span);
        continue;
      }
      // `f` is not used after this
      stack.push_back({core, core.elements().begin(), core.elements().end(), true, c.last_token()});
    } else {
      stack.push_back({c, c.elements().begin(), c.elements().end(), true, nullptr});
    }
  }
}

}  // namespace

void print_explicit(NodeRef n, TokenStream& out) { write(n, nullptr, true, out); }

TokenStream to_tokens_explicit(NodeRef n) {
  TokenStream out;
  print_explicit(n, out);
  return out;
}

void write_tokens(NodeRef n, NodeHooks& hooks, bool explicit_groups, TokenStream& out) {
  write(n, &hooks, explicit_groups, out);
}

}  // namespace lw::syn
