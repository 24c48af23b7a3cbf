// Syntax-tree nodes.
//
// The tree is concrete: a node is a kind and an ordered list of children, each child either a
// token taken from the input (identifiers, punctuation, literals, and the Open and Close of a
// delimited group) or a nested node. Every input token lands in exactly one leaf, in order, so
// printing a node is writing out its leaves, and printing what was parsed gives back the input
// tokens exactly, spans included. Equality without spans, deep copies and the traversal
// (visit.h) are generic over all kinds; what a kind means is in the grammar files (expr.cpp,
// pat.cpp, ty.cpp, path.cpp, item.cpp, ...) that build it, and in the views' accessors (views.h).
//
// The tokens of a macro invocation's delimited body are kept in a node of kind `TokenTrees`:
// opaque, never parsed, never visited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tokens/token.h"

namespace lw::syn {

// X(name, category). Categories: I item, T type, P pattern, E expression, S statement,
// O other.
#define LW_NODE_KINDS(X)                                                                       \
  /* files, attributes, visibility */                                                          \
  X(File, O)            /* inner attributes, items */                                         \
  X(Attribute, O)       /* `#` [`!`] `[` meta `]` */                                          \
  X(Meta, O)            /* path, then optional TokenTrees group or `=` expression */          \
  X(Visibility, O)      /* empty, `pub`, `pub(crate)`, `pub(in path)`, `crate` */             \
  /* items (also in traits, impls and extern blocks) */                                        \
  X(ItemFn, I)          /* attrs, vis, Signature, Block or `;` */                             \
  X(ItemStruct, I)                                                                             \
  X(ItemEnum, I)                                                                               \
  X(ItemUnion, I)                                                                              \
  X(ItemTrait, I)                                                                              \
  X(ItemTraitAlias, I)                                                                         \
  X(ItemImpl, I)                                                                               \
  X(ItemMod, I)                                                                                \
  X(ItemUse, I)                                                                                \
  X(ItemConst, I)                                                                              \
  X(ItemStatic, I)                                                                             \
  X(ItemType, I)                                                                               \
  X(ItemExternCrate, I)                                                                        \
  X(ItemForeignMod, I)  /* `unsafe`? `extern` "abi"? { items } */                            \
  X(ItemMacro, I)       /* MacroCall with optional `;`; also `macro_rules! name { }` */       \
  X(ItemMacro2, I)      /* `macro name(...) { }` */                                           \
  X(UseTree, O)                                                                                \
  X(Variant, O)                                                                                \
  X(FieldsNamed, O)     /* `{ FieldDef, ... }` */                                             \
  X(FieldsUnnamed, O)   /* `( FieldDef, ... )` */                                             \
  X(FieldDef, O)                                                                               \
  X(Signature, O)       /* const async unsafe safe? Abi? `fn` ident Generics `(` params `)` ReturnType? WhereClause? */ \
  X(Abi, O)             /* `extern` string-literal? */                                        \
  X(Receiver, O)        /* attrs, `&` lifetime? `mut`? `self` (`:` type)? */                  \
  X(FnParam, O)         /* attrs, pattern `:` type   (a typed parameter) */                   \
  X(BareParam, O)       /* attrs, type: a parameter without a pattern (trait fns 2015, fn pointers) */ \
  X(Variadic, O)        /* attrs, (pattern `:`)? `...` */                                     \
  X(ReturnType, O)      /* `->` type */                                                       \
  /* generics */                                                                               \
  X(Generics, O)        /* `<` GenericParam, ... `>` */                                       \
  X(LifetimeParam, O)                                                                          \
  X(TypeParam, O)                                                                              \
  X(ConstParam, O)                                                                             \
  X(WhereClause, O)                                                                            \
  X(WherePredicate, O)                                                                         \
  X(TraitBound, O)      /* (`(`)? `?`? `~const`? for<..>? path (`)`)? */                      \
  X(BoundLifetimes, O)  /* `for` `<` LifetimeParam, ... `>` */                                \
  X(PreciseCapture, O)  /* `use` `<` ... `>` */                                               \
  X(Lifetime, O)        /* `'` ident */                                                       \
  /* paths */                                                                                  \
  X(Path, O)            /* `::`? PathSegment (`::` PathSegment)* */                           \
  X(PathSegment, O)     /* ident (AngleArgs | ParenArgs)? */                                  \
  X(QSelf, O)           /* `<` type (`as` path)? `>` */                                       \
  X(AngleArgs, O)       /* `::`? `<` GenericArg, ... `>` */                                   \
  X(ParenArgs, O)       /* `(` types `)` ReturnType? */                                       \
  X(AssocItemArg, O)    /* ident AngleArgs? (`=` type-or-const | `:` bounds) */               \
  /* types */                                                                                  \
  X(TypePath, T)        /* QSelf? Path */                                                     \
  X(TypeRef, T)                                                                                \
  X(TypePtr, T)                                                                                \
  X(TypeSlice, T)                                                                              \
  X(TypeArray, T)                                                                              \
  X(TypeTuple, T)                                                                              \
  X(TypeNever, T)                                                                              \
  X(TypeInfer, T)                                                                              \
  X(TypeBareFn, T)                                                                             \
  X(TypeImplTrait, T)                                                                          \
  X(TypeTraitObject, T) /* `dyn` bounds, or bare bounds */                                    \
  X(TypeParen, T)                                                                              \
  X(TypeGroup, T)       /* an invisible group around a type */                                \
  X(TypeMacro, T)                                                                              \
  /* patterns */                                                                               \
  X(PatIdent, P)        /* `ref`? `mut`? ident (`@` pattern)? */                              \
  X(PatWild, P)                                                                                \
  X(PatRest, P)                                                                                \
  X(PatLit, P)          /* `-`? literal */                                                    \
  X(PatRange, P)                                                                               \
  X(PatPath, P)                                                                                \
  X(PatTuple, P)                                                                               \
  X(PatTupleStruct, P)                                                                         \
  X(PatStruct, P)                                                                              \
  X(PatField, O)                                                                               \
  X(PatSlice, P)                                                                               \
  X(PatRef, P)                                                                                 \
  X(PatOr, P)                                                                                  \
  X(PatParen, P)                                                                               \
  X(PatGroup, P)                                                                               \
  X(PatMacro, P)                                                                               \
  X(PatConst, P)        /* `const` block */                                                   \
  X(PatBox, P)                                                                                 \
  X(PatDeref, P)        /* `deref!(..)` is a macro; reserved for `&pin` forms etc. */         \
  X(PatType, P)         /* pattern `:` type, in `let` and closure parameters */               \
  /* expressions */                                                                            \
  X(ExprLit, E)                                                                                \
  X(ExprPath, E)        /* QSelf? Path */                                                     \
  X(ExprArray, E)                                                                              \
  X(ExprRepeat, E)                                                                             \
  X(ExprTuple, E)                                                                              \
  X(ExprParen, E)                                                                              \
  X(ExprGroup, E)       /* an invisible group around an expression */                         \
  X(ExprBlock, E)       /* Label? Block */                                                    \
  X(ExprAsync, E)       /* `async` `move`? Block */                                           \
  X(ExprGen, E)         /* `gen` / `async gen` blocks */                                      \
  X(ExprConst, E)       /* `const` Block */                                                   \
  X(ExprUnsafe, E)      /* `unsafe` Block */                                                  \
  X(ExprTryBlock, E)    /* `try` Block */                                                     \
  X(ExprIf, E)                                                                                 \
  X(ExprWhile, E)                                                                              \
  X(ExprLoop, E)                                                                               \
  X(ExprFor, E)                                                                                \
  X(ExprMatch, E)                                                                              \
  X(Arm, O)                                                                                    \
  X(ExprClosure, E)                                                                            \
  X(ClosureParam, O)    /* attrs, pattern (`:` type)? */                                      \
  X(ExprUnary, E)       /* `-` `!` `*` */                                                     \
  X(ExprRef, E)         /* `&` `&&` `mut`? / `&raw const|mut` */                              \
  X(ExprBinary, E)                                                                             \
  X(ExprAssign, E)      /* `=` and compound assignment */                                     \
  X(ExprCast, E)                                                                               \
  X(ExprTypeAscription, E)                                                                     \
  X(ExprRange, E)                                                                              \
  X(ExprCall, E)                                                                               \
  X(ExprMethodCall, E)  /* receiver `.` ident AngleArgs? `(` args `)` */                      \
  X(ExprField, E)       /* base `.` ident-or-index */                                         \
  X(ExprIndex, E)                                                                              \
  X(ExprTry, E)         /* `?` */                                                             \
  X(ExprAwait, E)                                                                              \
  X(ExprBreak, E)                                                                              \
  X(ExprContinue, E)                                                                           \
  X(ExprReturn, E)                                                                             \
  X(ExprYield, E)                                                                              \
  X(ExprBecome, E)                                                                             \
  X(ExprLet, E)         /* `let` pattern `=` scrutinee, in conditions */                      \
  X(ExprStruct, E)      /* path `{` FieldValue, ... (`..` base)? `}` */                       \
  X(FieldValue, O)                                                                             \
  X(ExprMacro, E)                                                                              \
  X(ExprInfer, E)       /* `_` */                                                             \
  X(ExprBox, E)                                                                                \
  X(ExprBuiltin, E)     /* `builtin` `#` ident TokenTrees */                                  \
  X(ExprUse, E)         /* expr `.` `use` */                                                  \
  X(Label, O)           /* Lifetime `:` */                                                    \
  /* statements and blocks */                                                                  \
  X(Block, O)           /* `{` inner attributes? statements `}`, maybe in an invisible group */ \
  X(StmtLet, S)         /* attrs `let` pattern (`:` type)? (`=` expr (`else` Block)?)? `;` */ \
  X(StmtItem, S)                                                                               \
  X(StmtExpr, S)        /* an expression, with or without `;` */                              \
  X(StmtMacro, S)       /* attrs MacroCall `;`? */                                            \
  X(StmtEmpty, S)       /* a lone `;` */                                                      \
  /* macros */                                                                                 \
  X(MacroCall, O)       /* Path `!` ident? TokenTrees */                                      \
  X(TokenTrees, O)      /* opaque tokens: a delimited group, never parsed or visited */

enum class NodeKind : uint16_t {
#define LW_KIND_ENUM(name, cat) name,
  LW_NODE_KINDS(LW_KIND_ENUM)
#undef LW_KIND_ENUM
};

std::string_view kind_name(NodeKind k);
bool is_item_kind(NodeKind k);
bool is_type_kind(NodeKind k);
bool is_pat_kind(NodeKind k);
bool is_expr_kind(NodeKind k);
bool is_stmt_kind(NodeKind k);

struct Node;

// The owner of a node, as `std::unique_ptr<Node>` would be: `<memory>` brings the stream
// library into every unit that includes this header, and nearly every unit does.
class NodePtr {
 public:
  NodePtr() = default;
  NodePtr(std::nullptr_t) {}  // NOLINT: implicit, as for unique_ptr
  explicit NodePtr(Node* owned) : p_(owned) {}
  NodePtr(NodePtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  NodePtr(const NodePtr&) = delete;
  NodePtr& operator=(const NodePtr&) = delete;
  // These two delete a node: after Node, below.
  NodePtr& operator=(NodePtr&& o) noexcept;
  ~NodePtr();

  Node* get() const { return p_; }
  Node* operator->() const { return p_; }
  Node& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const NodePtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  Node* p_ = nullptr;
};

// A child: a nested node, or (when `node` is null) one input token.
struct Element {
  NodePtr node;
  Token token;

  Element() = default;
  explicit Element(Token t) : token(std::move(t)) {}
  explicit Element(NodePtr n) : node(std::move(n)) {}
  Element(const Element& o);
  Element& operator=(const Element& o);
  Element(Element&&) noexcept = default;
  Element& operator=(Element&&) noexcept = default;

  bool is_node() const { return node != nullptr; }
  bool is_token() const { return node == nullptr; }
};

struct Node {
  NodeKind kind;
  std::vector<Element> children;

  explicit Node(NodeKind k) : kind(k) {}
  Node(const Node&) = default;  // deep: Element copies its node
  Node& operator=(const Node&) = default;
  Node(Node&&) noexcept = default;
  Node& operator=(Node&&) noexcept = default;

  void add(Token t) { children.emplace_back(std::move(t)); }
  void add(NodePtr n) { children.emplace_back(std::move(n)); }

  // The n-th child node of kind `k` (or of any kind in a category when using the
  // predicate form), or null.
  const Node* child(NodeKind k, size_t nth = 0) const;
  Node* child(NodeKind k, size_t nth = 0);
  template <typename Pred>
  const Node* child_if(Pred pred, size_t nth = 0) const {
    for (const auto& e : children) {
      if (e.node && pred(e.node->kind) && nth-- == 0) return e.node.get();
    }
    return nullptr;
  }
  // The first direct token child that is the identifier (keyword) `text`, or null.
  const Token* token_ident(Kw text) const;
  // The first direct token child that is the punctuation `c`, or null.
  const Token* token_punct(char c) const;
  // The first direct identifier token child, or null.
  const Token* first_ident() const;

  // The first and last token of the node's leaves (spans of the node), or null if empty.
  const Token* first_token() const;
  const Token* last_token() const;
};

inline NodePtr& NodePtr::operator=(NodePtr&& o) noexcept {
  Node* old = p_;
  p_ = o.p_;
  if (&o != this) o.p_ = nullptr;
  if (old != p_) delete old;
  return *this;
}
inline NodePtr::~NodePtr() { delete p_; }

inline NodePtr make_node(NodeKind k) { return NodePtr(new Node(k)); }

// Printing: the node's leaves, in order, appended to `out`.
void print(const Node& n, TokenStream& out);
TokenStream to_tokens(const Node& n);

// Equality without spans: same kinds, same shape, same tokens.
bool same_as(const Node& a, const Node& b);

}  // namespace lw::syn
