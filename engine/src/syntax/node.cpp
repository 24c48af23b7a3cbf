/*
 * Classifies node kinds through a table and implements the generic operations on the tree: deep
 * copy, child lookup, printing and comparison. Each walk tells a nested node from a token by
 * whether the element's node pointer is null. The single-child lookups scan direct children only,
 * while the first and last token searches, printing, comparison and copying recurse. Lookups
 * return pointers into the tree, which still owns what they point to.
 */
#include "syntax/node.h"

namespace lw::syn {

namespace {

enum class Cat : uint8_t { I, T, P, E, S, O };

struct KindInfo {
  std::string_view name;
  Cat cat;
};

// Indexed by the enum's numeric value, which works because the enum and this table expand the same
// list in the same order.
constexpr KindInfo kInfo[] = {
#define LW_KIND_INFO(name, cat) {#name, Cat::cat},
    LW_NODE_KINDS(LW_KIND_INFO)
#undef LW_KIND_INFO
};

Cat cat_of(NodeKind k) { return kInfo[static_cast<size_t>(k)].cat; }

}  // namespace

std::string_view kind_name(NodeKind k) { return kInfo[static_cast<size_t>(k)].name; }
bool is_item_kind(NodeKind k) { return cat_of(k) == Cat::I; }
bool is_type_kind(NodeKind k) { return cat_of(k) == Cat::T; }
bool is_pat_kind(NodeKind k) { return cat_of(k) == Cat::P; }
bool is_expr_kind(NodeKind k) { return cat_of(k) == Cat::E; }
bool is_stmt_kind(NodeKind k) { return cat_of(k) == Cat::S; }

Element::Element(const Element& o)
    : node(o.node ? NodePtr(new Node(*o.node)) : nullptr), token(o.token) {}

Element& Element::operator=(const Element& o) {
  if (this != &o) {
    node = o.node ? NodePtr(new Node(*o.node)) : nullptr;
    token = o.token;
  }
  return *this;
}

const Node* Node::child(NodeKind k, size_t nth) const {
  for (const auto& e : children) {
    // The counter drops only on a matching kind, so nth = 1 passes over one match and returns the
    // second.
    if (e.node && e.node->kind == k && nth-- == 0) return e.node.get();
  }
  return nullptr;
}

Node* Node::child(NodeKind k, size_t nth) {
  return const_cast<Node*>(static_cast<const Node*>(this)->child(k, nth));
}

const Token* Node::token_ident(Kw text) const {
  for (const auto& e : children) {
    if (!e.node && e.token.is_ident(text)) return &e.token;
  }
  return nullptr;
}

const Token* Node::token_punct(char c) const {
  for (const auto& e : children) {
    if (!e.node && e.token.is_punct(c)) return &e.token;
  }
  return nullptr;
}

const Token* Node::first_ident() const {
  for (const auto& e : children) {
    if (!e.node && e.token.is_ident()) return &e.token;
  }
  return nullptr;
}

const Token* Node::first_token() const {
  for (const auto& e : children) {
    if (!e.node) return &e.token;
    // A node without any tokens yields null here, so the search moves on to the next sibling.
    if (const Token* t = e.node->first_token()) return t;
  }
  return nullptr;
}

const Token* Node::last_token() const {
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!it->node) return &it->token;
    if (const Token* t = it->node->last_token()) return t;
  }
  return nullptr;
}

void print(const Node& n, TokenStream& out) {
  for (const auto& e : n.children) {
    if (e.node) {
      print(*e.node, out);
    } else {
      out.push(e.token);
    }
  }
}

TokenStream to_tokens(const Node& n) {
  TokenStream out;
  print(n, out);
  return out;
}

bool same_as(const Node& a, const Node& b) {
  if (a.kind != b.kind || a.children.size() != b.children.size()) return false;
  for (size_t i = 0; i < a.children.size(); ++i) {
    const Element& x = a.children[i];
    const Element& y = b.children[i];
    // Past this check y.node is non-null whenever x.node is, which the dereference below needs.
    if (x.is_node() != y.is_node()) return false;
    if (x.node ? !same_as(*x.node, *y.node) : !x.token.same_as(y.token)) return false;
  }
  return true;
}

}  // namespace lw::syn
