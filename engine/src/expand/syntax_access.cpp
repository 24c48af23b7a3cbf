/*
 * Reads the parts of signatures, parameters, attributes and paths straight from the child lists of
 * syntax nodes, where an entry is either a node or a token. Accessors that depend on position scan
 * from the left and remember whether a marker token (`fn`, `(` or `:`) has gone by. The pointers
 * handed out refer into the given tree, so they hold only while it lives unchanged.
 */
#include "expand/syntax_access.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

bool attr_is_inner(const Node& attr) {
  // `#` then `!` for an inner attribute; the bracket group follows.
  for (const auto& e : attr.children) {
    if (e.node) return false;
    // The token after `#` decides: `#![x]` meets `!` and gives true, `#[x]` does not.
    if (e.token.is_punct('#')) continue;
    return e.token.is_punct('!');
  }
  return false;
}

bool attr_is_named(const Node& attr, std::string_view name) {
  const Node* meta = attr.child(NodeKind::Meta);
  const Node* path = meta ? meta->child(NodeKind::Path) : nullptr;
  if (!path || path->token_punct(':')) return false;  // `::` before or between segments
  std::vector<const Node*> segments = path_segments(*path);
  // Needs exactly one segment, which also makes the front() below valid.
  if (segments.size() != 1) return false;
  const Token* id = segment_ident(*segments.front());
  return id && id->ident_text() == name;
}

std::vector<const Node*> attributes(const Node& n) {
  std::vector<const Node*> out;
  for (const auto& e : n.children) {
    if (e.node && e.node->kind == NodeKind::Attribute) out.push_back(e.node.get());
  }
  return out;
}

const Token* sig_ident(const Node& sig) {
  bool after_fn = false;
  for (const auto& e : sig.children) {
    if (e.node) {
      if (after_fn) return nullptr;
      continue;
    }
    // Only the entry directly after `fn` can be the name; if that is a node or another kind of
    // token, there is none.
    if (after_fn) return e.token.is_ident() ? &e.token : nullptr;
    if (e.token.is_ident("fn")) after_fn = true;
  }
  return nullptr;
}

bool sig_has_qualifier(const Node& sig, Kw kw) {
  for (const auto& e : sig.children) {
    if (e.node) continue;  // the Abi node
    // Qualifiers stand before `fn`, so the scan ends here: asked for `unsafe`, `async fn f` passes
    // `async` and gives false.
    if (e.token.is_ident("fn")) return false;
    if (e.token.is_ident(kw)) return true;
  }
  return false;
}

std::vector<const Node*> sig_params(const Node& sig) {
  std::vector<const Node*> out;
  bool inside = false;
  for (const auto& e : sig.children) {
    if (!e.node) {
      if (!inside && e.token.is_open(Delimiter::Parenthesis)) {
        inside = true;
      } else if (inside && e.token.is_close()) {
        // The first closing token at this level ends the list, so nodes after the parameters, such
        // as the return type, are not visited; those before the `(` were passed over.
        break;
      }
      continue;
    }
    if (!inside) continue;
    NodeKind k = e.node->kind;
    if (k == NodeKind::Receiver || k == NodeKind::FnParam || k == NodeKind::BareParam) {
      out.push_back(e.node.get());
    }
  }
  return out;
}

const Node* sig_return_type(const Node& sig) { return sig.child(NodeKind::ReturnType); }

const Node* return_type_type(const Node& ret) { return first_type_child(ret); }

bool where_has_predicates(const Node& where) {
  return where.child(NodeKind::WherePredicate) != nullptr;
}

const Node* param_pat(const Node& param) { return first_pat_child(param); }

const Node* param_type(const Node& param) {
  // The type follows the `:`; the pattern before it may itself be of no type kind.
  bool after_colon = false;
  for (const auto& e : param.children) {
    if (!e.node) {
      if (e.token.is_punct(':')) after_colon = true;
      continue;
    }
    // Once seen, the colon stays seen, so the first type node after it is taken; nodes before it
    // are ignored whatever their kind.
    if (after_colon && syn::is_type_kind(e.node->kind)) return e.node.get();
  }
  return nullptr;
}

const Node* first_type_child(const Node& n) {
  return n.child_if([](NodeKind k) { return syn::is_type_kind(k); });
}

const Node* first_pat_child(const Node& n) {
  return n.child_if([](NodeKind k) { return syn::is_pat_kind(k); });
}

const Node* path_of(const Node& n) {
  if (n.kind == NodeKind::Path) return &n;
  return n.child(NodeKind::Path);
}

std::vector<const Node*> path_segments(const Node& path) {
  std::vector<const Node*> out;
  for (const auto& e : path.children) {
    if (e.node && e.node->kind == NodeKind::PathSegment) out.push_back(e.node.get());
  }
  return out;
}

const Token* segment_ident(const Node& segment) { return segment.first_ident(); }

Span node_span(const Node& n) {
  const Token* first = n.first_token();
  if (!first) return Span::call_site();
  // last_token() needs no null check, since a node with a first token also has a last one.
  return Span::join(first->span, n.last_token()->span);
}

}  // namespace lw::expand
