// A source file: inner attributes, then items to the end of the input.
#include "syntax/grammar.h"

namespace lw::syn {

Expected<NodePtr> parse_file(Parser& p) {
  NodePtr file = make_node(NodeKind::File);
  LW_TRY_STATUS(parse_inner_attrs(p, *file));
  while (!p.eof()) {
    LW_TRY(NodePtr item, parse_item(p, ItemContext::Module));
    file->add(std::move(item));
  }
  return file;
}

}  // namespace lw::syn
