/*
 * Navigates, compares and prints syntax nodes by index arithmetic over the flat preorder records.
 * ChildIter hops from sibling to sibling, while ElementIter merges a node's own tokens with its
 * children in source order, and the lookups are plain loops over one or the other. debug_tree
 * keeps a stack of element iterators instead of recursing, so nesting depth costs heap rather than
 * call stack.
 */
#include "syntax/tree.h"

namespace lw::syn {

// --- children --------------------------------------------------------------------------------

NodeRef::ChildIter& NodeRef::ChildIter::operator++() {
  // The size covers the whole subtree, so this skips the descendants: with sizes 4, 2, 1, 1 in
  // records 0 to 3, the children of record 0 are 1 and then 1 + 2 = 3, and the next step gives 4,
  // the end.
  at_ += t_->nodes[at_].size;
  return *this;
}

NodeRef::Children NodeRef::children() const {
  return {ChildIter(tree_, index_ + 1), ChildIter(tree_, index_ + rec().size)};
}

NodeRef NodeRef::child(size_t nth) const {
  for (NodeRef c : children()) {
    if (nth-- == 0) return c;
  }
  return NodeRef();
}

NodeRef NodeRef::child(NodeKind k, size_t nth) const {
  for (NodeRef c : children()) {
    // The kind is tested first, so nth counts down only on children of kind k.
    if (c.kind() == k && nth-- == 0) return c;
  }
  return NodeRef();
}

NodeRef NodeRef::last_child() const {
  NodeRef last;
  for (NodeRef c : children()) last = c;
  return last;
}

Span NodeRef::span() const {
  if (empty()) return Span::call_site();
  return Span::join(first_token()->span, last_token()->span);
}

// --- content ---------------------------------------------------------------------------------

NodeRef::ElementIter::ElementIter(const TreeData* t, uint32_t pos, uint32_t end, uint32_t child,
                                  uint32_t child_end)
    : t_(t), pos_(pos), end_(end), child_(child), child_end_(child_end) {}

bool NodeRef::ElementIter::at_child() const {
  // An empty child has first == pos_ too, so it comes out before the token at that position. The
  // bound check must come first, as child_end_ may be one past the last record.
  return child_ < child_end_ && t_->nodes[child_].first == pos_;
}

Element NodeRef::ElementIter::operator*() const {
  if (at_child()) return Element{nullptr, t_, child_};
  return Element{t_->tokens + pos_, nullptr, 0};
}

NodeRef::ElementIter& NodeRef::ElementIter::operator++() {
  if (at_child()) {
    const NodeRec& c = t_->nodes[child_];
    // Jumps over the tokens the child covers. For an empty child pos_ stays put and only child_
    // moves, which is why iterators are compared on both.
    pos_ = c.end;
    child_ += c.size;
  } else {
    ++pos_;
  }
  return *this;
}

NodeRef::Elements NodeRef::elements() const {
  const NodeRec& r = rec();
  const uint32_t child_end = index_ + r.size;
  // The end needs both positions exhausted, so an empty child standing after the last token is
  // still visited.
  return {ElementIter(tree_, r.first, r.end, index_ + 1, child_end),
          ElementIter(tree_, r.end, r.end, child_end, child_end)};
}

size_t NodeRef::element_count() const {
  size_t n = 0;
  for (Element e : elements()) {
    (void)e;
    ++n;
  }
  return n;
}

const Token* NodeRef::token_ident(Kw word) const {
  for (Element e : elements()) {
    // The token is null for a child, so a word inside a child is not found here.
    if (e.token && e.token->is_ident(word)) return e.token;
  }
  return nullptr;
}

const Token* NodeRef::token_punct(char c) const {
  for (Element e : elements()) {
    if (e.token && e.token->is_punct(c)) return e.token;
  }
  return nullptr;
}

const Token* NodeRef::first_ident() const {
  for (Element e : elements()) {
    if (e.token && e.token->is_ident()) return e.token;
  }
  return nullptr;
}

// --- whole nodes -----------------------------------------------------------------------------

void NodeRef::print(TokenStream& out) const { out.append(begin(), end()); }

TokenStream NodeRef::to_tokens() const {
  TokenStream out;
  print(out);
  return out;
}

bool NodeRef::same_as(NodeRef o) const {
  const NodeRec& a = rec();
  const NodeRec& b = o.rec();
  // Equal sizes keep the loops below within both subtrees.
  if (a.size != b.size || a.end - a.first != b.end - b.first) return false;
  const NodeRec* ra = &a;
  const NodeRec* rb = &b;
  for (uint32_t i = 0; i < a.size; ++i) {
    // Positions are taken relative to each node's first token, so a child at [5, 7) in a node
    // starting at 4 matches one at [11, 13) in a node starting at 10.
    if (ra[i].kind != rb[i].kind || ra[i].size != rb[i].size ||
        ra[i].first - a.first != rb[i].first - b.first ||
        ra[i].end - a.first != rb[i].end - b.first) {
      return false;
    }
  }
  const Token* x = begin();
  const Token* y = o.begin();
  for (size_t i = 0; i < token_count(); ++i) {
    if (!x[i].same_as(y[i])) return false;
  }
  return true;
}

namespace {
// Gives nodes() something to refer to when the tree holds no data, as after a move.
const std::vector<NodeRec> kNoNodes;
}  // namespace

const std::vector<NodeRec>& Tree::nodes() const { return d_ ? d_->nodes : kNoNodes; }

// --- debug -----------------------------------------------------------------------------------

namespace {

void add_leaf(const Token& t, std::string& out, bool& glue) {
  if (!glue) out += ' ';
  glue = false;
  switch (t.kind) {
    case TokenKind::Ident: out += t.ident_text(); break;
    case TokenKind::Literal: out += t.text.view(); break;
    case TokenKind::Punct:
      out += t.ch;
      // A quote glues whatever its spacing, so a lifetime prints as one word.
      glue = t.spacing == Spacing::Joint || t.ch == '\'';
      break;
    case TokenKind::Open: out += t.delim == Delimiter::None ? '<' : open_char(t.delim); break;
    case TokenKind::Close: out += t.delim == Delimiter::None ? '>' : close_char(t.delim); break;
  }
}

}  // namespace

std::string debug_tree(NodeRef root) {
  struct Frame {
    NodeRef::ElementIter at;
    NodeRef::ElementIter end;
    bool glue;  // the previous leaf of this node was joint punctuation
  };
  std::string out;
  std::vector<Frame> stack;
  out += '(';
  out += kind_name(root.kind());
  stack.push_back({root.elements().begin(), root.elements().end(), false});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.at == f.end) {
      out += ')';
      stack.pop_back();
      continue;
    }
    const Element e = *f.at;
    // Stepped before the push below, so that the parent resumes after this child once the child's
    // frame is popped.
    ++f.at;
    if (e.is_node()) {
      f.glue = false;
      const NodeRef c = e.node();
      out += " (";
      out += kind_name(c.kind());
      stack.push_back({c.elements().begin(), c.elements().end(), false});  // `f` dangles now
      continue;
    }
    add_leaf(*e.token, out, f.glue);
  }
  return out;
}

}  // namespace lw::syn
