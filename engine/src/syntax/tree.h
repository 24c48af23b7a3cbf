// Syntax trees, stored flat.
//
// A tree is its tokens (a token array) and one array of node records in preorder: a node's kind,
// the range [first, end) of its tokens, and the number of records of its subtree (itself
// included). The tokens are those of the stream the tree was read from, not a copy: a tree read
// from a stream it was given (moved in) owns that stream, and one read from a stream it was lent
// refers to it, which must then outlive the tree and stay unchanged. Positions count from the
// root's first token. The first child of record i is record i + 1, the next sibling of a child j
// is j + size(j), and the children of i end at i + size(i). A node's tokens are its leaves: the
// tokens of its range that no child covers are its own, in order between its children. Every token
// of the tree lies in the root's range, so printing a node is copying its range, and comparing two
// nodes is comparing two ranges and two runs of records. Nothing here recurses: copying,
// destroying, printing and walking a tree of any depth uses no stack beyond a loop.
//
// An empty node (no tokens, such as a Visibility without `pub`) has first == end: it stands
// before the token at that position.
//
// The tokens of a macro invocation's delimited body are one node of kind `TokenTrees`, with no
// children: opaque, never parsed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "syntax/node_kind.h"
#include "tokens/token.h"

namespace lw::syn {

struct NodeRec {
  NodeKind kind;
  uint32_t first;  // first token
  uint32_t end;    // one past the last token
  uint32_t size;   // records of the subtree, this one included
};

class NodeRef;
class SyntaxView;

// What a tree holds: its tokens and its records. A tree owns one in a block of its own, so that
// moving the tree keeps every reference to its nodes valid.
struct TreeData {
  const Token* tokens = nullptr;  // the root's first token; `owned`'s first when it owns them
  TokenStream owned;              // the tokens, when the tree owns them
  bool owns = false;
  std::vector<NodeRec> nodes;  // preorder, the root first

  TreeData(const Token* lent, std::vector<NodeRec> n) : tokens(lent), nodes(std::move(n)) {}
  // Owning `own`, whose token `offset` is the root's first.
  TreeData(TokenStream own, size_t offset, std::vector<NodeRec> n)
      : owned(std::move(own)), owns(true), nodes(std::move(n)) {
    tokens = owned.tokens().data() + offset;
  }
  // A copy owns what the original owns (a copy of it) and refers to what it refers to.
  TreeData(const TreeData& o) : tokens(o.tokens), owned(o.owned), owns(o.owns), nodes(o.nodes) {
    if (owns) tokens = owned.tokens().data() + (o.tokens - o.owned.tokens().data());
  }
  TreeData& operator=(const TreeData&) = delete;
};

// One step of a node's content: a token of its own, or a child.
struct Element {
  const Token* token = nullptr;     // when a token
  const TreeData* tree = nullptr;   // when a child: its tree and record
  uint32_t index = 0;

  bool is_token() const { return token != nullptr; }
  bool is_node() const { return token == nullptr; }
  NodeRef node() const;  // the child (an empty reference for a token)
};

// A node of a tree, or none (`!ref`): a small value, valid while the tree lives.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(const TreeData* tree, uint32_t index) : tree_(tree), index_(index) {}

  explicit operator bool() const { return tree_ != nullptr; }
  // The same node of the same tree.
  friend bool operator==(NodeRef a, NodeRef b) { return a.tree_ == b.tree_ && a.index_ == b.index_; }
  const TreeData* data() const { return tree_; }
  uint32_t index() const { return index_; }
  const NodeRec& rec() const;
  NodeKind kind() const { return rec().kind; }

  // The node's tokens, [begin, end).
  const Token* begin() const;
  const Token* end() const;
  bool empty() const { return rec().first == rec().end; }
  size_t token_count() const { return rec().end - rec().first; }
  // The first and last token, or null for an empty node.
  const Token* first_token() const { return empty() ? nullptr : begin(); }
  const Token* last_token() const { return empty() ? nullptr : end() - 1; }
  // The first token's span joined with the last one's; the call site for an empty node.
  Span span() const;

  // --- children -----------------------------------------------------------------------------
  class ChildIter {
   public:
    ChildIter(const TreeData* t, uint32_t at) : t_(t), at_(at) {}
    NodeRef operator*() const { return NodeRef(t_, at_); }
    ChildIter& operator++();
    bool operator!=(const ChildIter& o) const { return at_ != o.at_; }
    bool operator==(const ChildIter& o) const { return at_ == o.at_; }

   private:
    const TreeData* t_;
    uint32_t at_;
  };
  struct Children {
    ChildIter b, e;
    ChildIter begin() const { return b; }
    ChildIter end() const { return e; }
  };
  // The child nodes, in order.
  Children children() const;
  // The n-th child node (of kind `k`, or of any kind matching `pred`), or none.
  NodeRef child(size_t nth) const;
  NodeRef child(NodeKind k, size_t nth = 0) const;
  template <typename Pred>
  NodeRef child_if(Pred pred, size_t nth = 0) const {
    for (NodeRef c : children()) {
      if (pred(c.kind()) && nth-- == 0) return c;
    }
    return NodeRef();
  }
  NodeRef last_child() const;

  // --- content: tokens of its own and children, in order -------------------------------------
  class ElementIter {
   public:
    ElementIter(const TreeData* t, uint32_t pos, uint32_t end, uint32_t child, uint32_t child_end);
    Element operator*() const;
    ElementIter& operator++();
    bool operator!=(const ElementIter& o) const { return !done_at(o); }
    bool operator==(const ElementIter& o) const { return done_at(o); }

   private:
    bool at_child() const;
    bool done_at(const ElementIter& o) const { return pos_ == o.pos_ && child_ == o.child_; }

    const TreeData* t_;
    uint32_t pos_;        // the next token
    uint32_t end_;        // the node's end
    uint32_t child_;      // the next child record
    uint32_t child_end_;  // the node's last record + 1
  };
  struct Elements {
    ElementIter b, e;
    ElementIter begin() const { return b; }
    ElementIter end() const { return e; }
  };
  Elements elements() const;
  size_t element_count() const;
  // The first token of its own that is the identifier `word` / the punctuation `c` / any
  // identifier, or null.
  const Token* token_ident(Kw word) const;
  const Token* token_punct(char c) const;
  const Token* first_ident() const;

  // --- whole nodes ---------------------------------------------------------------------------
  // The node's tokens appended to `out`.
  void print(TokenStream& out) const;
  TokenStream to_tokens() const;
  // Same kinds, same shape, same tokens; spans ignored.
  bool same_as(NodeRef o) const;

 private:
  const TreeData* tree_ = nullptr;
  uint32_t index_ = 0;
};

// A tree: it owns its records, and its tokens or a reference to them (see the top of this
// file); a copy is a copy of what it owns, and a move keeps the references to its nodes valid.
class Tree {
 public:
  Tree() = default;
  // `nodes` in preorder, the root first, over tokens the tree owns (counted from `offset`), or
  // over tokens lent to it (from `lent` on) that outlive it.
  Tree(TokenStream tokens, size_t offset, std::vector<NodeRec> nodes)
      : d_(new TreeData(std::move(tokens), offset, std::move(nodes))) {}
  Tree(const Token* lent, std::vector<NodeRec> nodes) : d_(new TreeData(lent, std::move(nodes))) {}
  Tree(const Tree& o) : d_(o.d_ ? new TreeData(*o.d_) : nullptr) {}
  Tree& operator=(const Tree& o) {
    if (this != &o) {
      TreeData* copy = o.d_ ? new TreeData(*o.d_) : nullptr;
      delete d_;
      d_ = copy;
    }
    return *this;
  }
  Tree(Tree&& o) noexcept : d_(o.d_) { o.d_ = nullptr; }
  Tree& operator=(Tree&& o) noexcept {
    if (this != &o) {
      delete d_;
      d_ = o.d_;
      o.d_ = nullptr;
    }
    return *this;
  }
  ~Tree() { delete d_; }

  explicit operator bool() const { return d_ && !d_->nodes.empty(); }
  bool empty() const { return !d_ || d_->nodes.empty(); }
  // Whether the tree owns its tokens (else it refers to a stream that outlives it).
  bool owns_tokens() const { return d_ && d_->owns; }
  const std::vector<NodeRec>& nodes() const;
  // The root (record 0), or none for an empty tree; `root()` gives it as a view (views.h).
  NodeRef top() const { return empty() ? NodeRef() : NodeRef(d_, 0); }
  SyntaxView root() const;
  NodeRef node(uint32_t index) const { return NodeRef(d_, index); }

 private:
  TreeData* d_ = nullptr;
};

inline const NodeRec& NodeRef::rec() const { return tree_->nodes[index_]; }
inline const Token* NodeRef::begin() const { return tree_->tokens + rec().first; }
inline const Token* NodeRef::end() const { return tree_->tokens + rec().end; }
inline NodeRef Element::node() const { return token ? NodeRef() : NodeRef(tree, index); }

// A tree as a one-line s-expression, for tests and the command-line tool:
//
//   (Kind leaf leaf (Kind ...))
//
// Leaves are written as in the source: identifiers (raw ones with `r#`), literals, and
// punctuation, a joint punctuation glued to the leaf after it in the same node (`::`, `->`,
// `'a`); delimiters as `(` `)`, `[` `]`, `{` `}`, an invisible group as `<` `>`.
// Example: `a + b * c` gives
//   (ExprBinary (ExprPath (Path (PathSegment a))) + (ExprBinary (ExprPath (Path (PathSegment
//   b))) * (ExprPath (Path (PathSegment c)))))
std::string debug_tree(NodeRef n);
inline std::string debug_tree(const Tree& t) { return t.empty() ? "" : debug_tree(t.top()); }

}  // namespace lw::syn
