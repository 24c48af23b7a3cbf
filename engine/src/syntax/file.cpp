// A source file: inner attributes, then items to the end of the input.
#include "syntax/grammar.h"

namespace lw::syn {

Expected<NodeId> parse_file(Parser& p) {
  Marker file = p.start();
  LW_TRY_STATUS(parse_inner_attrs(p));
  while (!p.eof()) {
    LW_TRY_STATUS(parse_item(p, ItemContext::Module));
  }
  return p.finish(file, NodeKind::File);
}

}  // namespace lw::syn
