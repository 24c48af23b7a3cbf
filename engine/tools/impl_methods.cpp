#include "impl_methods.h"

#include <algorithm>
#include <string>
#include <utility>

#include "syntax/grammar.h"
#include "syntax/views.h"
#include "syntax/visit.h"

namespace lw::tools {

namespace {

using expand::ExpandedItem;
using syn::NodeKind;

// The block's methods that it instruments: with a body (parsed or not), not `const`.
bool instrumented_method(syn::ItemFn fn) {
  const syn::Signature sig = fn.sig();
  return sig && sig.ident() && !sig.has_qualifier("const") && (fn.block() || fn.unparsed_body());
}

}  // namespace

std::vector<ExpandedItem> impl_methods(const expand::FileExpansion& result) {
  std::vector<ExpandedItem> methods;
  const Token* tokens = result.tokens.tokens().data();
  for (const ExpandedItem& block : result.items) {
    // A function has a name; an impl block, the only other item the attribute takes, has none.
    if (!block.name.empty() || block.begin >= block.end || block.end > result.tokens.size()) {
      continue;
    }
    const TokenStream expansion(std::vector<Token>(tokens + block.begin, tokens + block.end));
    Expected<syn::Tree> parsed = syn::parse_all(expansion, syn::parse_file);
    if (!parsed.ok()) continue;
    // The impl blocks at the top of the expansion, and the functions right inside them; not
    // what bodies, types and other items hold.
    for (syn::Preorder walk(parsed->root()); walk.next();) {
      const syn::SyntaxView n = walk.node();
      if (n.is(NodeKind::ItemImpl) || n.is(NodeKind::File)) continue;
      if (n.is(NodeKind::ItemFn)) {
        const syn::ItemFn fn = n.cast<syn::ItemFn>();
        // One with an attribute of its own was left for that attribute: it is an item already.
        const size_t begin = block.begin + walk.offset();
        const size_t end = begin + n.token_count();
        const bool own =
            std::any_of(result.items.begin(), result.items.end(), [&](const ExpandedItem& i) {
              return i.begin == begin && i.end == end && !i.name.empty();
            });
        if (instrumented_method(fn) && !own) {
          ExpandedItem method;
          method.name = fn.sig().ident()->ident_text();
          method.begin = begin;
          method.end = end;
          method.owners = expand::item_owners(result.tokens, method.begin);
          method.diagnostics_begin = block.diagnostics_begin;
          method.diagnostics_end = block.diagnostics_end;
          methods.push_back(std::move(method));
        }
        walk.skip_children();
      } else if (n.is_item() || n.is_expr() || n.is_type() || n.is(NodeKind::Block)) {
        walk.skip_children();
      }
    }
  }
  return methods;
}

}  // namespace lw::tools
