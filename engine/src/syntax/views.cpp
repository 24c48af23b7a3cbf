// The views' accessors written by hand: what node_slots.def declares as LW_OWN, and the
// accessors every view has. The others are generated from node_slots.def (views.h).
#include "syntax/views.h"

#include "syntax/explicit_groups.h"

namespace lw::syn {

namespace {

template <typename V>
V view_of(NodeRef n) {
  // `cast` only asserts the kind, so callers check it first; a null node gives a null view rather
  // than a failed cast.
  return n ? SyntaxView::of(n).cast<V>() : V();
}

bool is_attribute(NodeKind k) { return k == NodeKind::Attribute; }
bool is_param(NodeKind k) {
  return k == NodeKind::Receiver || k == NodeKind::FnParam || k == NodeKind::BareParam;
}

}  // namespace

// Works on the node's own parts: a `word` inside a child node is not seen. The follower must be
// the very next part, so a child node or a token that is no identifier right after `word` gives
// null.
const Token* slot::token_after(NodeRef n, Kw word) {
  if (!n) return nullptr;
  bool after = false;
  for (Element e : n.elements()) {
    if (e.is_node()) {
      if (after) return nullptr;
      continue;
    }
    // Tested before the match below, so the token that matched `word` is never returned as its own
    // follower.
    if (after) return e.token->is_ident() ? e.token : nullptr;
    if (e.token->is_ident(word)) after = true;
  }
  return nullptr;
}

// --- every node ------------------------------------------------------------------------------

const Token* SyntaxView::find_ident(Kw text) const {
  if (!n_) return nullptr;
  // This runs over the whole token range, child nodes included, unlike `slot::token_after`, which
  // looks at the node's own tokens only.
  for (const Token* t = n_.begin(); t != n_.end(); ++t) {
    if (t->is_ident(text)) return t;
  }
  return nullptr;
}

void SyntaxView::print_explicit(TokenStream& out) const {
  if (n_) syn::print_explicit(n_, out);
}

TokenStream SyntaxView::tokens_explicit() const {
  TokenStream out;
  print_explicit(out);
  return out;
}

ViewList<Attribute> SyntaxView::attrs() const { return slot::children<Attribute>(n_); }

ViewList<Attribute> SyntaxView::leading_attrs() const {
  if (!n_) return ViewList<Attribute>();
  // The attributes up to the first part that is none.
  uint32_t end = n_.index() + 1;
  for (Element e : n_.elements()) {
    if (!e.is_node() || e.node().kind() != NodeKind::Attribute) break;
    // `size` counts the records of the attribute's whole subtree, so this is the record just past
    // it. For a node at record 10 with two leading attributes of size 3, `end` goes 11, 14, 17 and
    // the list covers [11, 17). Without any, `end` stays 11 and the list is empty.
    end = e.index + e.node().rec().size;
  }
  return ViewList<Attribute>(n_, n_.index() + 1, end, &is_attribute);
}

// --- attributes ------------------------------------------------------------------------------

bool Access<NodeKind::Attribute>::is_inner() const {
  // `#` then `!` for an inner attribute; the bracket group follows.
  if (!node()) return false;
  for (Element e : node().elements()) {
    if (e.is_node()) return false;
    // The first token other than `#` decides: `!` gives true, an opening bracket gives false.
    if (e.token->is_punct('#')) continue;
    return e.token->is_punct('!');
  }
  return false;
}

Path Access<NodeKind::Attribute>::path() const { return meta().path(); }

bool Access<NodeKind::Attribute>::is_named(Kw name) const {
  Path p = path();
  // A null path, or one with a `:` among its own tokens, never matches, so `a::b` is not named
  // `b`.
  if (!p || p.has_separator()) return false;
  ViewList<PathSegment> segments = p.segments();
  auto it = segments.begin();
  // Must come before the dereference, which would otherwise read a record outside the list.
  if (it == segments.end()) return false;
  const Token* id = (*it).ident();
  if (++it != segments.end()) return false;
  // A raw identifier does not match, even when its text equals `name`.
  return id && !id->raw && id->text == name;
}

// --- paths -----------------------------------------------------------------------------------

bool Access<NodeKind::Path>::has_separator() const {
  return node() && node().token_punct(':') != nullptr;
}

const Token* Access<NodeKind::PathSegment>::ident() const {
  return node() ? node().first_ident() : nullptr;
}

bool Access<NodeKind::PathSegment>::has_args() const {
  // A bare identifier is a single element; any further part counts as arguments.
  return node() && node().element_count() != 1;
}

// --- functions -------------------------------------------------------------------------------

bool Access<NodeKind::Signature>::has_qualifier(Kw kw) const {
  if (!node()) return false;
  for (Element e : node().elements()) {
    if (e.is_node()) continue;  // the Abi node
    // Stops the search at `fn`, so an identifier that comes later in the signature is not taken
    // for a qualifier.
    if (e.token->is_ident("fn")) return false;
    if (e.token->is_ident(kw)) return true;
  }
  return false;
}

ViewList<SyntaxView> Access<NodeKind::Signature>::params() const {
  // Only parameters are nodes of these kinds, and they stand inside the parentheses.
  if (!node()) return ViewList<SyntaxView>();
  const NodeRef n = node();
  // The iterator steps over whole subtrees, so a BareParam nested inside a parameter's type is not
  // listed. The kinds are mixed, hence the plain SyntaxView.
  return ViewList<SyntaxView>(n, n.index() + 1, n.index() + n.rec().size, &is_param);
}

// --- patterns --------------------------------------------------------------------------------

const Token* Access<NodeKind::PatIdent>::ident() const {
  if (!node()) return nullptr;
  for (Element e : node().elements()) {
    if (e.is_node()) break;  // the sub-pattern after `@`
    const Token& t = *e.token;
    // `ref` and `mut` are identifier tokens too: in `ref mut x` both are passed over and `x` is
    // returned.
    if (!t.is_ident() || t.is_ident("ref") || t.is_ident("mut")) continue;
    return e.token;
  }
  return nullptr;
}

// --- statements, blocks and expressions ------------------------------------------------------

const Token* Access<NodeKind::Block>::open_brace() const {
  if (!node()) return nullptr;
  for (Element e : node().elements()) {
    if (e.is_token() && e.token->is_open(Delimiter::Brace)) return e.token;
  }
  return nullptr;
}

const Token* Access<NodeKind::Block>::close_brace() const {
  if (!node()) return nullptr;
  const Token* last = nullptr;
  for (Element e : node().elements()) {
    // Keeps overwriting, so the last of the block's own closing braces wins; braces that belong to
    // child nodes are not among these elements.
    if (e.is_token() && e.token->is_close() && e.token->delim == Delimiter::Brace) last = e.token;
  }
  return last;
}

const Token* Access<NodeKind::StmtExpr>::semi() const {
  if (!node()) return nullptr;
  // The last token, when it is the node's own (not the expression's).
  const NodeRef n = node();
  const NodeRef last = n.last_child();
  // Equal ends mean the last token belongs to the child. With `x` as token 4 in `x;`, the child
  // ends at 5 and the statement at 6, so the `;` is the statement's own. The empty test must
  // precede the use of `last_token()`.
  if (n.empty() || (last && last.rec().end == n.rec().end)) return nullptr;
  return n.last_token()->is_punct(';') ? n.last_token() : nullptr;
}

ViewList<Expr> Access<NodeKind::ExprCall>::args() const {
  // The expressions after the callee (the call's outer attributes come before it).
  const Expr callee = func();
  // Also covers a null call, so `n` and `f` below are real nodes.
  if (!callee) return ViewList<Expr>();
  const NodeRef n = node();
  const NodeRef f = callee.ref();
  // Starts past the callee's whole subtree: a callee at record 12 with size 3 puts the first
  // candidate at record 15.
  return ViewList<Expr>(n, f.index() + f.rec().size, n.index() + n.rec().size, &Expr::admits);
}

// --- items -----------------------------------------------------------------------------------

Type Access<NodeKind::ItemImpl>::self_ty() const {
  // With a `for` the self type is the second of exactly two type children; without one it is the
  // only type child. Other combinations give a null view.
  if (!node()) return Type();
  NodeRef types[2];
  size_t count = 0;
  bool has_for = false;
  for (Element e : node().elements()) {
    if (e.is_node() && is_type_kind(e.node().kind())) {
      if (count < 2) types[count] = e.node();
      // Counts on past the array's two slots, so a third type makes the result null instead of
      // passing for two.
      ++count;
    }
    // Only the node's own `for` counts; one inside a child node, as in a `for<'a>` type, is not
    // seen here.
    if (e.is_token() && e.token->is_ident("for")) has_for = true;
  }
  if (has_for && count == 2) return view_of<Type>(types[1]);
  if (!has_for && count == 1) return view_of<Type>(types[0]);
  return Type();
}

}  // namespace lw::syn
