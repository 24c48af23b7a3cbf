#include "syntax/fragments.h"

#include "syntax/grammar.h"

namespace lw::syn {

namespace {

// The head of a function item, its outer attributes, visibility and signature, appended to
// `into`.
Status parse_head(Parser& p, Node& into) {
  LW_TRY_STATUS(parse_outer_attrs(p, into));
  LW_TRY(NodePtr vis, parse_visibility(p));
  into.add(std::move(vis));
  LW_TRY(NodePtr sig, parse_signature(p));
  into.add(std::move(sig));
  return ok_status();
}

// The body's braces and their content, token for token, appended to `body`, with the
// invisible groups of a macro's `$b:block` around them.
Status read_unparsed_body(Parser& p, Node& body) {
  if (p.peek_group(Delimiter::None) && p.peek_block()) {
    return p.group(Delimiter::None, body, [&body](Parser& sub) {
      return read_unparsed_body(sub, body);
    });
  }
  return p.group(Delimiter::Brace, body, [&body](Parser& sub) {
    while (!sub.eof()) sub.bump(body);
    return ok_status();
  });
}

}  // namespace

Expected<NodePtr> parse_fn_item(Parser& p) {
  NodePtr f = make_node(NodeKind::ItemFn);
  LW_TRY_STATUS(parse_head(p, *f));
  LW_TRY(NodePtr block, parse_block(p));
  f->add(std::move(block));
  return f;
}

Expected<NodePtr> parse_fn_item_unparsed_body(Parser& p) {
  NodePtr f = make_node(NodeKind::ItemFn);
  LW_TRY_STATUS(parse_head(p, *f));
  LW_TRY_STATUS(parse_inner_attrs(p, *f));
  NodePtr body = make_node(NodeKind::TokenTrees);
  LW_TRY_STATUS(read_unparsed_body(p, *body));
  f->add(std::move(body));
  return f;
}

Expected<NodePtr> parse_inner_attr_list(Parser& p) {
  NodePtr holder = make_node(NodeKind::File);
  LW_TRY_STATUS(parse_inner_attrs(p, *holder));
  return holder;
}

bool starts_impl_block(const TokenStream& item) {
  ParseState state;
  Parser p(item, state);
  Node scratch(NodeKind::ItemImpl);
  if (!parse_outer_attrs(p, scratch).ok() || !parse_visibility(p).ok()) return false;
  return peek_impl(p);
}

Expected<Tree> parse_block_content(const TokenStream& body) {
  return parse_tree(body, [](Parser& p) -> Expected<NodePtr> {
    NodePtr b = make_node(NodeKind::Block);
    LW_TRY_STATUS(parse_stmts(p, *b));
    return b;
  });
}

}  // namespace lw::syn
