#include "syntax/fragments.h"

#include "syntax/grammar.h"

namespace lw::syn {

namespace {

// The head of a function item: its outer attributes, visibility and signature.
Status parse_head(Parser& p) {
  LW_TRY_STATUS(parse_outer_attrs(p));
  LW_TRY_STATUS(parse_visibility(p));
  LW_TRY_STATUS(parse_signature(p));
  return ok_status();
}

// The body's braces and their content, token for token, with the invisible groups of a
// macro's `$b:block` around them.
Status read_unparsed_body(Parser& p) {
  if (p.peek_group(Delimiter::None) && p.peek_block()) {
    return p.group(Delimiter::None, [](Parser& sub) { return read_unparsed_body(sub); });
  }
  return p.group(Delimiter::Brace, [](Parser& sub) {
    while (!sub.eof()) sub.bump();
    return ok_status();
  });
}

}  // namespace

Expected<NodeId> parse_fn_item(Parser& p) {
  const Marker f = p.start();
  LW_TRY_STATUS(parse_head(p));
  LW_TRY_STATUS(parse_block(p));
  return p.finish(f, NodeKind::ItemFn);
}

Expected<NodeId> parse_fn_item_unparsed_body(Parser& p) {
  const Marker f = p.start();
  LW_TRY_STATUS(parse_head(p));
  LW_TRY_STATUS(parse_inner_attrs(p));
  const Marker body = p.start();
  LW_TRY_STATUS(read_unparsed_body(p));
  p.finish(body, NodeKind::TokenTrees);
  return p.finish(f, NodeKind::ItemFn);
}

Expected<NodeId> parse_inner_attr_list(Parser& p) {
  const Marker holder = p.start();
  LW_TRY_STATUS(parse_inner_attrs(p));
  return p.finish(holder, NodeKind::File);
}

bool starts_impl_block(const TokenStream& item) {
  ParseState state;
  Parser p(item, state);
  if (!parse_outer_attrs(p).ok() || !parse_visibility(p).ok()) return false;
  return peek_impl(p);
}

Expected<Tree> parse_block_content(TokenSlice body) {
  return parse_all(body, [](Parser& p) -> Expected<NodeId> {
    const Marker b = p.start();
    LW_TRY_STATUS(parse_stmts(p));
    return p.finish(b, NodeKind::Block);
  });
}

}  // namespace lw::syn
