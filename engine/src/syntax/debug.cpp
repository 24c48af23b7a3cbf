#include "syntax/debug.h"

#include <vector>

namespace lw::syn {

namespace {

void add_leaf(const Token& t, std::string& out, bool& glue) {
  if (!glue) out += ' ';
  glue = false;
  switch (t.kind) {
    case TokenKind::Ident: out += t.ident_text(); break;
    case TokenKind::Literal: out += t.text; break;
    case TokenKind::Punct:
      out += t.ch;
      glue = t.spacing == Spacing::Joint || t.ch == '\'';
      break;
    case TokenKind::Open: out += t.delim == Delimiter::None ? '<' : open_char(t.delim); break;
    case TokenKind::Close: out += t.delim == Delimiter::None ? '>' : close_char(t.delim); break;
  }
}

}  // namespace

std::string debug_tree(const Node& root) {
  // A loop over an explicit stack, so that a tree of any depth prints.
  struct Frame {
    const Node* node;
    size_t next;
    bool glue;  // the previous leaf of this node was joint punctuation
  };
  std::string out;
  std::vector<Frame> stack;
  out += '(';
  out += kind_name(root.kind);
  stack.push_back({&root, 0, false});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.node->children.size()) {
      out += ')';
      stack.pop_back();
      continue;
    }
    const Element& e = f.node->children[f.next++];
    if (e.node) {
      f.glue = false;
      out += " (";
      out += kind_name(e.node->kind);
      stack.push_back({e.node.get(), 0, false});  // `f` is not used after this
      continue;
    }
    add_leaf(e.token, out, f.glue);
  }
  return out;
}

}  // namespace lw::syn
