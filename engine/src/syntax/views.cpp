// The views' accessors: what each node kind holds where, as the grammar files build it
// (attr.cpp, path.cpp, ty.cpp, item_fn.cpp, pat.cpp, stmt.cpp, expr*.cpp, item.cpp).
#include "syntax/views.h"

#include "syntax/explicit_groups.h"

namespace lw::syn {

namespace {

// The first child node of kind `k`, or none.
NodeRef child(NodeRef n, NodeKind k) { return n ? n.child(k) : NodeRef(); }

// None in gives none out, so accessors can pass node() on without testing it first.
template <typename Pred>
NodeRef child_if(NodeRef n, Pred pred) {
  return n ? n.child_if(pred) : NodeRef();
}

// Finds the first direct child of a type kind. Where a node can hold several types, or the
// position of the type matters, the accessors walk the elements themselves, as ItemImpl::self_ty
// and FnParam::ty do.
NodeRef type_child(NodeRef n) {
  return child_if(n, [](NodeKind k) { return is_type_kind(k); });
}
NodeRef pat_child(NodeRef n) {
  return child_if(n, [](NodeKind k) { return is_pat_kind(k); });
}
NodeRef expr_child(NodeRef n) {
  return child_if(n, [](NodeKind k) { return is_expr_kind(k); });
}

// Every child node for which `pred(kind)` holds, as views of type V.
template <typename V, typename Pred>
ViewList<V> children_if(NodeRef n, Pred pred) {
  std::vector<V> out;
  if (!n) return ViewList<V>();
  for (NodeRef c : n.children()) {
    if (pred(c.kind())) out.push_back(SyntaxView::of(c).cast<V>());
  }
  return ViewList<V>(std::move(out));
}

// A missing child becomes a default view instead of an error, which is what lets calls be chained,
// as in meta().path().
template <typename V>
V view_of(NodeRef n) {
  return n ? SyntaxView::of(n).cast<V>() : V();
}

}  // namespace

// --- every node ------------------------------------------------------------------------------

const Token* SyntaxView::find_ident(Kw text) const {
  if (!n_) return nullptr;
  // Scans the node's whole token range, nested nodes included, whereas NodeRef::token_ident sees
  // only the tokens no child covers.
  for (const Token* t = n_.begin(); t != n_.end(); ++t) {
    if (t->is_ident(text)) return t;
  }
  return nullptr;
}

void SyntaxView::print_explicit(TokenStream& out) const {
  // The qualification is needed: inside this member the plain name would find the member itself
  // and hide the free function.
  if (n_) syn::print_explicit(n_, out);
}

TokenStream SyntaxView::tokens_explicit() const {
  TokenStream out;
  print_explicit(out);
  return out;
}

ViewList<Attribute> SyntaxView::attrs() const {
  return children_if<Attribute>(n_, [](NodeKind k) { return k == NodeKind::Attribute; });
}

ViewList<Attribute> SyntaxView::leading_attrs() const {
  std::vector<Attribute> out;
  if (!n_) return ViewList<Attribute>();
  for (Element e : n_.elements()) {
    // The first token of the node's own, or the first child of another kind, ends the run. An
    // attribute further on is still returned by attrs(), but not here.
    if (!e.is_node() || e.node().kind() != NodeKind::Attribute) break;
    out.push_back(SyntaxView::of(e.node()).cast<Attribute>());
  }
  return ViewList<Attribute>(std::move(out));
}

// --- attributes ------------------------------------------------------------------------------

bool Access<NodeKind::Attribute>::is_inner() const {
  // `#` then `!` for an inner attribute; the bracket group follows.
  if (!node()) return false;
  for (Element e : node().elements()) {
    if (e.is_node()) return false;
    if (e.token->is_punct('#')) continue;
    // The first token that is not `#` decides: `!` in `#![a]`, the opening bracket in `#[a]`.
    return e.token->is_punct('!');
  }
  return false;
}

Meta Access<NodeKind::Attribute>::meta() const {
  return view_of<Meta>(child(node(), NodeKind::Meta));
}

Path Access<NodeKind::Attribute>::path() const { return meta().path(); }

bool Access<NodeKind::Attribute>::is_named(Kw name) const {
  Path p = path();
  // `::test` has a single segment too, so the segment count alone would let it pass for the plain
  // name `test`.
  if (!p || p.has_separator()) return false;
  ViewList<PathSegment> segments = p.segments();
  if (segments.size() != 1) return false;
  const Token* id = segments.front().ident();
  // A raw identifier does not match, so `r#test` is not `test`. The attribute's arguments play no
  // part: `#[cfg(x)]` is named `cfg`.
  return id && !id->raw && id->text == name;
}

Path Access<NodeKind::Meta>::path() const { return view_of<Path>(child(node(), NodeKind::Path)); }

TokenTrees Access<NodeKind::Meta>::args() const {
  return view_of<TokenTrees>(child(node(), NodeKind::TokenTrees));
}

// --- paths -----------------------------------------------------------------------------------

ViewList<PathSegment> Access<NodeKind::Path>::segments() const {
  return children_if<PathSegment>(node(), [](NodeKind k) { return k == NodeKind::PathSegment; });
}

bool Access<NodeKind::Path>::has_separator() const {
  // Only colons of the path itself count. In `Vec<a::B>` the `::` lies within the segment's range,
  // so the outer path has no separator.
  return node() && node().token_punct(':') != nullptr;
}

const Token* Access<NodeKind::PathSegment>::ident() const {
  return node() ? node().first_ident() : nullptr;
}

bool Access<NodeKind::PathSegment>::has_args() const {
  // A bare name is exactly one element, its identifier; with arguments, as in `Vec<u8>`, there are
  // more, whether they are tokens or child nodes.
  return node() && node().element_count() != 1;
}

QSelf Access<NodeKind::TypePath>::qself() const {
  return view_of<QSelf>(child(node(), NodeKind::QSelf));
}
Path Access<NodeKind::TypePath>::path() const {
  return view_of<Path>(child(node(), NodeKind::Path));
}
QSelf Access<NodeKind::ExprPath>::qself() const {
  return view_of<QSelf>(child(node(), NodeKind::QSelf));
}
Path Access<NodeKind::ExprPath>::path() const {
  return view_of<Path>(child(node(), NodeKind::Path));
}
Path Access<NodeKind::PatPath>::path() const {
  return view_of<Path>(child(node(), NodeKind::Path));
}

// --- types -----------------------------------------------------------------------------------

Type Access<NodeKind::TypeRef>::elem() const { return view_of<Type>(type_child(node())); }

// --- functions -------------------------------------------------------------------------------

Visibility Access<NodeKind::ItemFn>::vis() const {
  return view_of<Visibility>(child(node(), NodeKind::Visibility));
}
Signature Access<NodeKind::ItemFn>::sig() const {
  return view_of<Signature>(child(node(), NodeKind::Signature));
}
Block Access<NodeKind::ItemFn>::block() const {
  return view_of<Block>(child(node(), NodeKind::Block));
}
const Token* Access<NodeKind::ItemFn>::defaultness() const {
  // Only the item's own tokens are searched, so the name in `fn default()`, which belongs to the
  // Signature child, is not taken for the qualifier.
  return node() ? node().token_ident("default") : nullptr;
}
TokenTrees Access<NodeKind::ItemFn>::unparsed_body() const {
  return view_of<TokenTrees>(child(node(), NodeKind::TokenTrees));
}

const Token* Access<NodeKind::Signature>::ident() const {
  if (!node()) return nullptr;
  // The name is the element straight after the node's own `fn`. In `unsafe extern "C" fn run()`
  // the loop passes `unsafe`, the Abi node and `fn`, then returns `run`.
  bool after_fn = false;
  for (Element e : node().elements()) {
    if (e.is_node()) {
      // A child right after `fn` stands where the name should be, so there is no identifier to
      // give.
      if (after_fn) return nullptr;
      continue;
    }
    // Tested before the flag is set below, so that `fn` itself is never returned as the name.
    if (after_fn) return e.token->is_ident() ? e.token : nullptr;
    if (e.token->is_ident("fn")) after_fn = true;
  }
  return nullptr;
}

bool Access<NodeKind::Signature>::has_qualifier(Kw kw) const {
  if (!node()) return false;
  for (Element e : node().elements()) {
    if (e.is_node()) continue;  // the Abi node
    // Qualifiers stand before `fn`; stopping here keeps the name out, so `fn safe()` has no `safe`
    // qualifier. Asking for `fn` itself gives false as well.
    if (e.token->is_ident("fn")) return false;
    if (e.token->is_ident(kw)) return true;
  }
  return false;
}

Generics Access<NodeKind::Signature>::generics() const {
  return view_of<Generics>(child(node(), NodeKind::Generics));
}

ViewList<SyntaxView> Access<NodeKind::Signature>::params() const {
  std::vector<SyntaxView> out;
  if (!node()) return ViewList<SyntaxView>();
  // Children count only between the signature's own parentheses, which leaves out the generics
  // before them and the return type and where clause after them.
  bool inside = false;
  for (Element e : node().elements()) {
    if (e.is_token()) {
      if (!inside && e.token->is_open(Delimiter::Parenthesis)) {
        inside = true;
      } else if (inside && e.token->is_close()) {
        break;
      }
      continue;
    }
    if (!inside) continue;
    NodeKind k = e.node().kind();
    // Children of other kinds, Variadic among them, are left out, so the list can be shorter than
    // what stands between the parentheses.
    if (k == NodeKind::Receiver || k == NodeKind::FnParam || k == NodeKind::BareParam) {
      out.push_back(SyntaxView::of(e.node()));
    }
  }
  return ViewList<SyntaxView>(std::move(out));
}

ReturnType Access<NodeKind::Signature>::ret() const {
  return view_of<ReturnType>(child(node(), NodeKind::ReturnType));
}

WhereClause Access<NodeKind::Signature>::where_clause() const {
  return view_of<WhereClause>(child(node(), NodeKind::WhereClause));
}

Type Access<NodeKind::ReturnType>::ty() const { return view_of<Type>(type_child(node())); }

bool Access<NodeKind::WhereClause>::has_predicates() const {
  // A `where` with nothing after it still has a clause node but no WherePredicate child, so it
  // gives false, as a missing clause does.
  return static_cast<bool>(child(node(), NodeKind::WherePredicate));
}

Pat Access<NodeKind::FnParam>::pat() const { return view_of<Pat>(pat_child(node())); }

Type Access<NodeKind::FnParam>::ty() const {
  // The type follows the `:`; the pattern before it may itself be of no type kind.
  if (!node()) return Type();
  bool after_colon = false;
  for (Element e : node().elements()) {
    if (e.is_token()) {
      // Colons inside the pattern, such as the `::` of a path, belong to the pattern's node and
      // are not seen here; the first own colon is the separator.
      if (e.token->is_punct(':')) after_colon = true;
      continue;
    }
    if (after_colon && is_type_kind(e.node().kind())) return view_of<Type>(e.node());
  }
  return Type();
}

// --- patterns --------------------------------------------------------------------------------

const Token* Access<NodeKind::PatIdent>::ident() const {
  if (!node()) return nullptr;
  for (Element e : node().elements()) {
    if (e.is_node()) break;  // the sub-pattern after `@`
    const Token& t = *e.token;
    // In `ref mut x @ Some(y)` the two binding keywords are passed over and `x` is returned,
    // before the sub-pattern's node is reached.
    if (!t.is_ident() || t.is_ident("ref") || t.is_ident("mut")) continue;
    return e.token;
  }
  return nullptr;
}

bool Access<NodeKind::PatIdent>::by_ref() const {
  return node() && node().token_ident("ref") != nullptr;
}

bool Access<NodeKind::PatIdent>::is_mut() const {
  // A `mut` in the sub-pattern belongs to that child: `x @ Some(mut y)` gives false, while `ref
  // mut x` gives true here and in by_ref().
  return node() && node().token_ident("mut") != nullptr;
}

Pat Access<NodeKind::PatIdent>::subpat() const { return view_of<Pat>(pat_child(node())); }

Pat Access<NodeKind::PatRef>::pat() const { return view_of<Pat>(pat_child(node())); }
Pat Access<NodeKind::PatGroup>::pat() const { return view_of<Pat>(pat_child(node())); }

ViewList<Pat> Access<NodeKind::PatTuple>::elems() const {
  // Only direct children are listed, so `(a, (b, c))` gives two elements, the second being the
  // inner tuple as a whole.
  return children_if<Pat>(node(), [](NodeKind k) { return is_pat_kind(k); });
}
ViewList<Pat> Access<NodeKind::PatTupleStruct>::elems() const {
  return children_if<Pat>(node(), [](NodeKind k) { return is_pat_kind(k); });
}

ViewList<PatField> Access<NodeKind::PatStruct>::fields() const {
  return children_if<PatField>(node(), [](NodeKind k) { return k == NodeKind::PatField; });
}

Pat Access<NodeKind::PatField>::pat() const { return view_of<Pat>(pat_child(node())); }

// --- statements, blocks and expressions ------------------------------------------------------

ViewList<Stmt> Access<NodeKind::Block>::stmts() const {
  return children_if<Stmt>(node(), [](NodeKind k) { return is_stmt_kind(k); });
}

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
    // Braces of nested blocks are covered by the statements that hold them, so a match here is a
    // brace of this block; the last one closes it.
    if (e.is_token() && e.token->is_close() && e.token->delim == Delimiter::Brace) last = e.token;
  }
  return last;
}

Expr Access<NodeKind::StmtExpr>::expr() const { return view_of<Expr>(expr_child(node())); }

const Token* Access<NodeKind::StmtExpr>::semi() const {
  if (!node()) return nullptr;
  // The last token, when it is the node's own (not the expression's).
  const NodeRef n = node();
  const NodeRef last = n.last_child();
  // If the last child ends where the node does, the final token is the child's. For `f();` at [10,
  // 14) the call ends at 13 and the `;` is the statement's own; without it both end at 13 and the
  // result is null. The empty test comes first because an empty node has no last token to read.
  if (n.empty() || (last && last.rec().end == n.rec().end)) return nullptr;
  return n.last_token()->is_punct(';') ? n.last_token() : nullptr;
}

Item Access<NodeKind::StmtItem>::item() const {
  return view_of<Item>(child_if(node(), [](NodeKind k) { return is_item_kind(k); }));
}

Expr Access<NodeKind::ExprCall>::func() const {
  if (!node()) return Expr();
  for (NodeRef c : node().children()) {
    // Attributes on the call come before the callee, so the first child of another kind is the
    // function expression.
    if (c.kind() == NodeKind::Attribute) continue;
    return view_of<Expr>(c);
  }
  return Expr();
}

ViewList<Expr> Access<NodeKind::ExprCall>::args() const {
  std::vector<Expr> out;
  if (!node()) return ViewList<Expr>();
  bool callee = true;
  for (NodeRef c : node().children()) {
    // Attributes are dropped before the callee flag is looked at; otherwise one would be taken for
    // the callee and the real callee listed as an argument. For `f(a, b)` the children are `f`,
    // `a` and `b`, and the last two are returned.
    if (c.kind() == NodeKind::Attribute) continue;
    if (callee) {
      callee = false;
      continue;
    }
    out.push_back(view_of<Expr>(c));
  }
  return ViewList<Expr>(std::move(out));
}

Block Access<NodeKind::ExprAsync>::block() const {
  return view_of<Block>(child(node(), NodeKind::Block));
}

// --- items -----------------------------------------------------------------------------------

Type Access<NodeKind::ItemImpl>::self_ty() const {
  if (!node()) return Type();
  std::vector<NodeRef> types;
  bool has_for = false;
  for (Element e : node().elements()) {
    if (e.is_node() && is_type_kind(e.node().kind())) types.push_back(e.node());
    // Only an own `for` token counts; one inside a type, as in `for<'a> Fn(&'a u8)`, is covered by
    // that type's node.
    if (e.is_token() && e.token->is_ident("for")) has_for = true;
  }
  // `impl Tr for S` holds two type children and the second is the self type; `impl S` holds one.
  // With any other pairing of `for` and type count the result is an empty view.
  if (has_for && types.size() == 2) return view_of<Type>(types[1]);
  if (!has_for && types.size() == 1) return view_of<Type>(types[0]);
  return Type();
}

// --- macros ----------------------------------------------------------------------------------

Path Access<NodeKind::MacroCall>::path() const {
  return view_of<Path>(child(node(), NodeKind::Path));
}

TokenTrees Access<NodeKind::MacroCall>::body() const {
  // The body is a single node without children, so walking it yields tokens only, and a macro call
  // nested in it has no node of its own.
  return view_of<TokenTrees>(child(node(), NodeKind::TokenTrees));
}

}  // namespace lw::syn
