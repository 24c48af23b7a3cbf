// Parsing a whole token stream as one file, expression, type or item.
#include "syntax/grammar.h"

namespace lw::syn {

Expected<Tree> parse_file_tokens(const TokenStream& s) {
  return parse_all(s, [](Parser& p) { return parse_file(p); });
}

Expected<Tree> parse_expr_tokens(const TokenStream& s) {
  return parse_all(s, [](Parser& p) { return parse_expr(p); });
}

Expected<Tree> parse_type_tokens(const TokenStream& s) {
  return parse_all(s, [](Parser& p) { return parse_type(p); });
}

Expected<Tree> parse_item_tokens(const TokenStream& s) {
  return parse_all(s, [](Parser& p) { return parse_item(p, ItemContext::Module); });
}

}  // namespace lw::syn
