// Typed read-only views over a syntax tree: how everything outside the syntax layer reads
// what the grammar built.
//
// A view is a small value that names one node of a tree; it never owns the node and never
// changes it. `SyntaxView` is what every node has (its kind, its span, its first and last
// token, its tokens printed back, structural equality); each node kind has a view class of
// the same name (`syn::ItemFn`, `syn::Signature`, `syn::PatIdent`, ...), declared from
// LW_NODE_KINDS, whose named accessors (`ItemFn::sig()`, `Signature::params()`, ...) come from
// the rows of node_slots.def, where each kind's parts are written once. `try_as<V>()` gives a
// view of kind V or a null view; `cast<V>()` is for a kind already checked. A null view
// answers every question with "nothing": no tokens, no children, no kind matches.
//
// Lists come back as `ViewList`, a lazy range over the node's child records: nothing is
// allocated, and each step passes over the children the list leaves out. The tree a view
// names must outlive it: `Tree` owns one, and moving the Tree keeps its views valid.
#pragma once

#include <cassert>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/tree.h"
#include "tokens/token.h"

namespace lw::syn {

#define LW_VIEW_DECLARE(name, cat) class name;
LW_NODE_KINDS(LW_VIEW_DECLARE)
#undef LW_VIEW_DECLARE

class SyntaxView;

// The children of a node that a list accessor gives, in order: those of the child records
// [first, end) whose kind `admits`, as views of type V. Read-only; `size()`, `[]` and `back()`
// walk the children, so a loop by index over a long list wants `to_vector()` first.
template <typename V>
class ViewList {
 public:
  using Admits = bool (*)(NodeKind);

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = V;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = V;

    const_iterator() = default;
    const_iterator(const TreeData* t, uint32_t at, uint32_t end, Admits admits)
        : t_(t), at_(at), end_(end), admits_(admits) {
      skip();
    }
    V operator*() const;
    const_iterator& operator++() {
      at_ += t_->nodes[at_].size;
      skip();
      return *this;
    }
    bool operator==(const const_iterator& o) const { return at_ == o.at_; }
    bool operator!=(const const_iterator& o) const { return at_ != o.at_; }

   private:
    void skip() {
      while (at_ < end_ && !admits_(t_->nodes[at_].kind)) at_ += t_->nodes[at_].size;
    }
    const TreeData* t_ = nullptr;
    uint32_t at_ = 0, end_ = 0;
    Admits admits_ = nullptr;
  };

  ViewList() = default;
  // The children of `parent` from the child record `first` to `end`.
  ViewList(NodeRef parent, uint32_t first, uint32_t end, Admits admits)
      : t_(parent.data()), first_(first), end_(end), admits_(admits) {}

  const_iterator begin() const { return const_iterator(t_, first_, end_, admits_); }
  const_iterator end() const { return const_iterator(t_, end_, end_, admits_); }
  bool empty() const { return !(begin() != end()); }
  size_t size() const {
    size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
  }
  V operator[](size_t i) const {
    auto it = begin();
    while (i-- > 0) ++it;
    return *it;
  }
  V front() const { return *begin(); }
  V back() const {
    V last{};
    for (V v : *this) last = v;
    return last;
  }
  std::vector<V> to_vector() const { return std::vector<V>(begin(), end()); }

 private:
  const TreeData* t_ = nullptr;
  uint32_t first_ = 0, end_ = 0;
  Admits admits_ = nullptr;
};


class SyntaxView {
 public:
  SyntaxView() = default;
  // The view of a node of a tree: for the syntax layer.
  static SyntaxView of(NodeRef n) { return SyntaxView(n); }

  bool is_null() const { return !n_; }
  explicit operator bool() const { return static_cast<bool>(n_); }
  // The node it names, for the syntax layer.
  NodeRef ref() const { return n_; }

  NodeKind kind() const {
    assert(n_);
    return n_.kind();
  }
  bool is(NodeKind k) const { return n_ && n_.kind() == k; }
  bool is_item() const { return n_ && is_item_kind(n_.kind()); }
  bool is_type() const { return n_ && is_type_kind(n_.kind()); }
  bool is_pat() const { return n_ && is_pat_kind(n_.kind()); }
  bool is_expr() const { return n_ && is_expr_kind(n_.kind()); }
  bool is_stmt() const { return n_ && is_stmt_kind(n_.kind()); }

  // The first token's span joined with the last's; the call-site span without tokens.
  Span span() const { return n_ ? n_.span() : Span::call_site(); }
  // The node's first and last token, or null when it has none.
  const Token* first_token() const { return n_ ? n_.first_token() : nullptr; }
  const Token* last_token() const { return n_ ? n_.last_token() : nullptr; }
  size_t token_count() const { return n_ ? n_.token_count() : 0; }
  // The first of the node's tokens that is the identifier (or keyword) `text`, or null.
  const Token* find_ident(Kw text) const;

  // The node's tokens, as written (print), or with the invisible groups that a new place
  // needs made explicit (explicit_groups.h).
  void print(TokenStream& out) const {
    if (n_) n_.print(out);
  }
  TokenStream tokens() const { return n_ ? n_.to_tokens() : TokenStream(); }
  void print_explicit(TokenStream& out) const;
  TokenStream tokens_explicit() const;

  // Equality without spans: same kinds, same shape, same tokens (two null views are equal).
  bool same_as(SyntaxView other) const {
    if (!n_ || !other.n_) return !n_ && !other.n_;
    return n_.same_as(other.n_);
  }
  // The same node of the same tree.
  friend bool operator==(SyntaxView a, SyntaxView b) { return a.n_ == b.n_; }

  // The Attribute nodes among the node's own parts, in order, and those of them that stand
  // before anything else (an item's or a statement's outer attributes).
  ViewList<Attribute> attrs() const;
  ViewList<Attribute> leading_attrs() const;

  // A view of kind V (a node-kind view or a category view: Type, Expr, Pat, Item, Stmt), or
  // a null one.
  template <typename V>
  V try_as() const {
    return V::matches(*this) ? V(n_) : V();
  }
  // A view of kind V for a node known to be one.
  template <typename V>
  V cast() const {
    assert(!n_ || V::matches(*this));
    return V(n_);
  }

 protected:
  explicit SyntaxView(NodeRef n) : n_(n) {}
  NodeRef node() const { return n_; }

 private:
  NodeRef n_;
};

// Category views: any node of a type, expression, pattern, item or statement kind.
#define LW_CATEGORY_VIEW(name, pred, kind_pred)                      \
  class name final : public SyntaxView {                             \
   public:                                                           \
    name() = default;                                                \
    static bool matches(SyntaxView v) { return v.pred(); }           \
    static bool admits(NodeKind k) { return kind_pred(k); }          \
                                                                     \
   private:                                                          \
    friend class SyntaxView;                                         \
    explicit name(NodeRef n) : SyntaxView(n) {}                      \
  };
LW_CATEGORY_VIEW(Type, is_type, is_type_kind)
LW_CATEGORY_VIEW(Expr, is_expr, is_expr_kind)
LW_CATEGORY_VIEW(Pat, is_pat, is_pat_kind)
LW_CATEGORY_VIEW(Item, is_item, is_item_kind)
LW_CATEGORY_VIEW(Stmt, is_stmt, is_stmt_kind)
#undef LW_CATEGORY_VIEW

// The accessors of one node kind; nothing for a kind that needs none. The view class of the
// kind (declared below from LW_NODE_KINDS) derives from it.
template <NodeKind K>
class Access : public SyntaxView {
 protected:
  Access() = default;
  explicit Access(NodeRef n) : SyntaxView(n) {}
};

// The accessors of each node kind, declared from node_slots.def.
#define LW_VIEW(kind)                                  \
  template <>                                          \
  class Access<NodeKind::kind> : public SyntaxView {   \
   protected:                                          \
    Access() = default;                                \
    explicit Access(NodeRef n) : SyntaxView(n) {}      \
                                                       \
   public:
#define LW_END(kind) \
  }                  \
  ;
#define LW_CHILD(kind, name, V) V name() const;
#define LW_CHILDREN(kind, name, V) ViewList<V> name() const;
#define LW_HAS_CHILD(kind, name, V) bool name() const;
#define LW_CHILD_AFTER(kind, name, V, c) V name() const;
#define LW_TOKEN(kind, name, word) const Token* name() const;
#define LW_HAS_TOKEN(kind, name, word) bool name() const;
#define LW_TOKEN_AFTER(kind, name, word) const Token* name() const;
#define LW_OWN(...) __VA_ARGS__
#include "syntax/node_slots.def"

#define LW_VIEW_DEFINE(name, cat)                                   \
  class name final : public Access<NodeKind::name> {                \
   public:                                                          \
    static constexpr NodeKind kKind = NodeKind::name;               \
    static bool matches(SyntaxView v) { return v.is(kKind); }       \
    static bool admits(NodeKind k) { return k == kKind; }           \
    name() = default;                                               \
                                                                    \
   private:                                                         \
    friend class SyntaxView;                                        \
    explicit name(NodeRef n) : Access<NodeKind::name>(n) {}     \
  };
LW_NODE_KINDS(LW_VIEW_DEFINE)
#undef LW_VIEW_DEFINE

inline SyntaxView Tree::root() const { return SyntaxView::of(top()); }

template <typename V>
V ViewList<V>::const_iterator::operator*() const {
  return SyntaxView::of(NodeRef(t_, at_)).template cast<V>();
}
template <>
inline SyntaxView ViewList<SyntaxView>::const_iterator::operator*() const {
  return SyntaxView::of(NodeRef(t_, at_));
}

// What the rows of node_slots.def do, on the node a view names (nothing for a null view).
namespace slot {

template <typename V>
V child(NodeRef n) {
  if (!n) return V();
  for (NodeRef c : n.children()) {
    if (V::admits(c.kind())) return SyntaxView::of(c).template cast<V>();
  }
  return V();
}
template <typename V>
ViewList<V> children(NodeRef n) {
  if (!n) return ViewList<V>();
  return ViewList<V>(n, n.index() + 1, n.index() + n.rec().size, &V::admits);
}
template <typename V>
bool has_child(NodeRef n) {
  return static_cast<bool>(child<V>(n));
}
template <typename V>
V child_after(NodeRef n, char c) {
  if (!n) return V();
  bool after = false;
  for (Element e : n.elements()) {
    if (e.is_token()) {
      after = after || e.token->is_punct(c);
    } else if (after && V::admits(e.node().kind())) {
      return SyntaxView::of(e.node()).template cast<V>();
    }
  }
  return V();
}
inline const Token* token(NodeRef n, Kw word) { return n ? n.token_ident(word) : nullptr; }
inline bool has_token(NodeRef n, Kw word) { return token(n, word) != nullptr; }
// The identifier that follows the node's own identifier `word` among its parts, or null.
const Token* token_after(NodeRef n, Kw word);

}  // namespace slot

// The accessors that the rows of node_slots.def describe.
#define LW_VIEW(kind)
#define LW_END(kind)
#define LW_CHILD(kind, name, V) \
  inline V Access<NodeKind::kind>::name() const { return slot::child<V>(node()); }
#define LW_CHILDREN(kind, name, V) \
  inline ViewList<V> Access<NodeKind::kind>::name() const { return slot::children<V>(node()); }
#define LW_HAS_CHILD(kind, name, V) \
  inline bool Access<NodeKind::kind>::name() const { return slot::has_child<V>(node()); }
#define LW_CHILD_AFTER(kind, name, V, c) \
  inline V Access<NodeKind::kind>::name() const { return slot::child_after<V>(node(), c); }
#define LW_TOKEN(kind, name, word) \
  inline const Token* Access<NodeKind::kind>::name() const { return slot::token(node(), word); }
#define LW_HAS_TOKEN(kind, name, word) \
  inline bool Access<NodeKind::kind>::name() const { return slot::has_token(node(), word); }
#define LW_TOKEN_AFTER(kind, name, word)                          \
  inline const Token* Access<NodeKind::kind>::name() const {      \
    return slot::token_after(node(), word);                       \
  }
#define LW_OWN(...)
#include "syntax/node_slots.def"



}  // namespace lw::syn
