#include "syntax/explicit_groups.h"

#include "syntax/rewrite.h"

namespace lw::syn {

namespace {

bool is_group_kind(NodeKind k) {
  return k == NodeKind::ExprGroup || k == NodeKind::TypeGroup || k == NodeKind::PatGroup;
}

// The single node inside a group node (between its invisible delimiters), or null.
const Node* group_inner(const Node& g) {
  const auto& ch = g.children;
  if (!is_group_kind(g.kind) || ch.size() != 3 || ch[0].node ||
      !ch[0].token.is_open(Delimiter::None) || !ch[1].node || ch[2].node) {
    return nullptr;
  }
  return ch[1].node.get();
}

// What a group node holds once nested groups (`$e` passed on through several macros) are
// looked through, or null when `g` is no group around a single node.
const Node* group_core(const Node& g) {
  const Node* core = group_inner(g);
  while (core && group_inner(*core)) core = group_inner(*core);
  return core;
}

// Whether the group `c` holding `inner`, a child of `parent` (its first expression child when
// `first_expr`), is an operand that the surrounding tokens would take apart.
bool binds_operand(const Node& parent, const Node& c, const Node* inner, bool first_expr) {
  if (!inner) return false;
  switch (parent.kind) {
    case NodeKind::ExprBinary:
    case NodeKind::ExprRange:
    case NodeKind::ExprUnary:
    case NodeKind::ExprRef:
    case NodeKind::ExprBox:
      return c.kind == NodeKind::ExprGroup;
    case NodeKind::ExprAssign:
    case NodeKind::ExprCast:
    case NodeKind::ExprField:
    case NodeKind::ExprMethodCall:
    case NodeKind::ExprCall:
    case NodeKind::ExprIndex:
    case NodeKind::ExprTry:
    case NodeKind::ExprAwait:
    case NodeKind::ExprUse:
      return c.kind == NodeKind::ExprGroup && first_expr;
    case NodeKind::TypeRef:
    case NodeKind::TypePtr:
      return c.kind == NodeKind::TypeGroup &&
             (inner->kind == NodeKind::TypeTraitObject ||
              inner->kind == NodeKind::TypeImplTrait) &&
             inner->token_punct('+');
    case NodeKind::PatRef:
      return c.kind == NodeKind::PatGroup &&
             (inner->kind == NodeKind::PatOr || inner->kind == NodeKind::PatRange ||
              (inner->kind == NodeKind::PatIdent && inner->token_ident("mut")));
    default:
      return false;
  }
}

// Whether what `inner` prints is more than one token tree.
bool several_trees(const Node& inner) {
  TokenStream t;
  print(inner, t);
  return t.tree_count() > 1;
}

// Writes the tokens of `n`; with a rewriter `r`, reached nodes and identifiers go through it.
// Recursion follows the tree's depth, which the parser bounds.
void write_explicit(const Node& n, Rewriter* r, TokenStream& out) {
  bool first_expr = true;
  for (const auto& e : n.children) {
    if (!e.node) {
      if (r && e.token.is_ident()) {
        r->ident(e.token, out);
      } else {
        out.push(e.token);
      }
      continue;
    }
    const Node& c = *e.node;
    if (r && c.kind == NodeKind::TokenTrees) {
      print(c, out);
      continue;
    }
    const Node* core = group_core(c);
    bool operand = binds_operand(n, c, core, first_expr);
    if (is_expr_kind(c.kind)) first_expr = false;
    if (r && r->replace(SyntaxView::of(c), out)) continue;
    if (operand && several_trees(*core)) {
      out.open(Delimiter::Parenthesis, c.children.front().token.span);
      if (!r || !r->replace(SyntaxView::of(*core), out)) write_explicit(*core, r, out);
      out.close(c.children.back().token.span);
    } else {
      write_explicit(c, r, out);
    }
  }
}

}  // namespace

void print_explicit(const Node& n, TokenStream& out) { write_explicit(n, nullptr, out); }

TokenStream to_tokens_explicit(const Node& n) {
  TokenStream out;
  print_explicit(n, out);
  return out;
}

void rewrite_explicit(SyntaxView root, Rewriter& r, TokenStream& out) {
  const Node* n = NodeAccess::get(root);
  if (!n) return;
  if (n->kind == NodeKind::TokenTrees) {
    print(*n, out);
  } else if (!r.replace(root, out)) {
    write_explicit(*n, &r, out);
  }
}

}  // namespace lw::syn
