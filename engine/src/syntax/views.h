// Typed read-only views over a syntax tree: how everything outside the syntax layer reads
// what the grammar built.
//
// A view is a small value that names one node of a tree; it never owns the node and never
// changes it. `SyntaxView` is what every node has (its kind, its span, its first and last
// token, its tokens printed back, structural equality); each node kind has a view class of
// the same name (`syn::ItemFn`, `syn::Signature`, `syn::PatIdent`, ...), declared from
// LW_NODE_KINDS, whose named accessors (`ItemFn::sig()`, `Signature::params()`, ...) are
// written next to the grammar's knowledge of that kind's layout, in views.cpp. `try_as<V>()`
// gives a view of kind V or a null view; `cast<V>()` is for a kind already checked. A null
// view answers every question with "nothing": no tokens, no children, no kind matches.
//
// Lists come back as `ViewList`, which the caller reads but cannot change. The tree a view
// names must outlive it: `Tree` owns one, and moving the Tree keeps its views valid.
#pragma once

#include <cassert>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/tree.h"
#include "tokens/token.h"

namespace lw::syn {

// An ordered list of views, read-only.
template <typename V>
class ViewList {
 public:
  using const_iterator = typename std::vector<V>::const_iterator;

  ViewList() = default;
  explicit ViewList(std::vector<V> items) : items_(std::move(items)) {}

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const V& operator[](size_t i) const { return items_[i]; }
  const V& front() const { return items_.front(); }
  const V& back() const { return items_.back(); }

 private:
  std::vector<V> items_;
};

#define LW_VIEW_DECLARE(name, cat) class name;
LW_NODE_KINDS(LW_VIEW_DECLARE)
#undef LW_VIEW_DECLARE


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
#define LW_CATEGORY_VIEW(name, pred)                                 \
  class name final : public SyntaxView {                             \
   public:                                                           \
    name() = default;                                                \
    static bool matches(SyntaxView v) { return v.pred(); }           \
                                                                     \
   private:                                                          \
    friend class SyntaxView;                                         \
    explicit name(NodeRef n) : SyntaxView(n) {}                  \
  };
LW_CATEGORY_VIEW(Type, is_type)
LW_CATEGORY_VIEW(Expr, is_expr)
LW_CATEGORY_VIEW(Pat, is_pat)
LW_CATEGORY_VIEW(Item, is_item)
LW_CATEGORY_VIEW(Stmt, is_stmt)
#undef LW_CATEGORY_VIEW

// The accessors of one node kind; nothing for a kind that needs none. The view class of the
// kind (declared below from LW_NODE_KINDS) derives from it.
template <NodeKind K>
class Access : public SyntaxView {
 protected:
  Access() = default;
  explicit Access(NodeRef n) : SyntaxView(n) {}
};

#define LW_ACCESS_BEGIN(kind)                           \
  template <>                                           \
  class Access<NodeKind::kind> : public SyntaxView {    \
   protected:                                           \
    Access() = default;                                 \
    explicit Access(NodeRef n) : SyntaxView(n) {}   \
                                                        \
   public:
#define LW_ACCESS_END \
  }                   \
  ;

// --- attributes ------------------------------------------------------------------------------
LW_ACCESS_BEGIN(Attribute)
  // Written `#![...]`.
  bool is_inner() const;
  Meta meta() const;
  // The path of its meta, or null.
  Path path() const;
  // Whether the path is the single identifier `name`, without `::` (`cfg` in `#[cfg(..)]`).
  bool is_named(Kw name) const;
LW_ACCESS_END

LW_ACCESS_BEGIN(Meta)
  Path path() const;
  // The delimited arguments `(..)`, `[..]` or `{..}`, or null (`#[a]`, `#[a = b]`).
  TokenTrees args() const;
LW_ACCESS_END

// --- paths -----------------------------------------------------------------------------------
LW_ACCESS_BEGIN(Path)
  ViewList<PathSegment> segments() const;
  // Whether `::` stands among the path's own tokens: before the first segment or between two.
  bool has_separator() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PathSegment)
  const Token* ident() const;
  // Whether generic arguments follow the identifier (`Vec<u8>`, `Vec::<u8>`, `Fn(u8)`).
  bool has_args() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(TypePath)
  QSelf qself() const;
  Path path() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(ExprPath)
  QSelf qself() const;
  Path path() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PatPath)
  Path path() const;
LW_ACCESS_END

// --- types -----------------------------------------------------------------------------------
LW_ACCESS_BEGIN(TypeRef)
  // The referenced type.
  Type elem() const;
LW_ACCESS_END

// --- functions -------------------------------------------------------------------------------
LW_ACCESS_BEGIN(ItemFn)
  Visibility vis() const;
  Signature sig() const;
  // The body, or null for `fn f();` (or a head read with its body unparsed).
  Block block() const;
  // The `default` of `default fn`, or null.
  const Token* defaultness() const;
  // The body's tokens as written, braces included, when the function was read with its body
  // unparsed (fragments.h), else null.
  TokenTrees unparsed_body() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(Signature)
  // The identifier after `fn`, or null.
  const Token* ident() const;
  // Whether the qualifier `kw` (`const`, `async`, `unsafe`, ...) stands before `fn`.
  bool has_qualifier(Kw kw) const;
  Generics generics() const;
  // The parameters inside the parentheses (Receiver, FnParam and BareParam nodes), in order;
  // a variadic parameter is not among them.
  ViewList<SyntaxView> params() const;
  // The return type `-> T`, or null.
  ReturnType ret() const;
  WhereClause where_clause() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(ReturnType)
  Type ty() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(WhereClause)
  bool has_predicates() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(FnParam)
  // The pattern, and the type after the `:` (null if missing).
  Pat pat() const;
  Type ty() const;
LW_ACCESS_END

// --- patterns --------------------------------------------------------------------------------
LW_ACCESS_BEGIN(PatIdent)
  // The bound identifier: the first one after `ref` and `mut`.
  const Token* ident() const;
  bool by_ref() const;
  bool is_mut() const;
  // The pattern after `@`, or null.
  Pat subpat() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PatRef)
  Pat pat() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PatGroup)
  // The pattern inside the invisible group.
  Pat pat() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PatTuple)
  ViewList<Pat> elems() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PatTupleStruct)
  ViewList<Pat> elems() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PatStruct)
  ViewList<PatField> fields() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(PatField)
  // The field's pattern: after `name:`, or the shorthand binding (a PatIdent, or a PatBox for
  // `box x`).
  Pat pat() const;
LW_ACCESS_END

// --- statements, blocks and expressions ------------------------------------------------------
LW_ACCESS_BEGIN(Block)
  // The statements, in order (the inner attributes are `attrs()`).
  ViewList<Stmt> stmts() const;
  // The braces (inside the invisible groups of a macro's `$b:block`), or null.
  const Token* open_brace() const;
  const Token* close_brace() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(StmtExpr)
  Expr expr() const;
  // The `;` after the expression, or null.
  const Token* semi() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(StmtItem)
  Item item() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(ExprCall)
  // The callee and the arguments (the call's outer attributes are neither).
  Expr func() const;
  ViewList<Expr> args() const;
LW_ACCESS_END

LW_ACCESS_BEGIN(ExprAsync)
  Block block() const;
LW_ACCESS_END

// --- items -----------------------------------------------------------------------------------
LW_ACCESS_BEGIN(ItemImpl)
  // The type implemented (after `for` in a trait impl), or null.
  Type self_ty() const;
LW_ACCESS_END

// --- macros ----------------------------------------------------------------------------------
LW_ACCESS_BEGIN(MacroCall)
  Path path() const;
  // The delimited body.
  TokenTrees body() const;
LW_ACCESS_END

#undef LW_ACCESS_BEGIN
#undef LW_ACCESS_END

#define LW_VIEW_DEFINE(name, cat)                                   \
  class name final : public Access<NodeKind::name> {                \
   public:                                                          \
    static constexpr NodeKind kKind = NodeKind::name;               \
    static bool matches(SyntaxView v) { return v.is(kKind); }       \
    name() = default;                                               \
                                                                    \
   private:                                                         \
    friend class SyntaxView;                                        \
    explicit name(NodeRef n) : Access<NodeKind::name>(n) {}     \
  };
LW_NODE_KINDS(LW_VIEW_DEFINE)
#undef LW_VIEW_DEFINE

inline SyntaxView Tree::root() const { return SyntaxView::of(top()); }

}  // namespace lw::syn
