#include "expand/ident_types_renamer.h"

#include <algorithm>

#include "expand/path_text.h"

namespace lw::expand {

IdentAndTypesRenamer::IdentAndTypesRenamer(
    std::vector<std::pair<std::string, syn::TypePath>> types,
    std::vector<std::pair<Token, Token>> idents)
    : type_replacements(std::move(types)), ident_replacements(std::move(idents)) {
  for (size_t i = 0; i < ident_replacements.size(); ++i) {
    ident_index_[ident_replacements[i].first.ident_text()].push_back(i);
  }
}

void IdentAndTypesRenamer::ident(const Token& ident, TokenStream& out) {
  // The pairs in order, each on the result of the one before: from the pair just applied, the
  // next one that looks for the identifier's current text.
  const Token* current = &ident;
  size_t next = 0;
  for (;;) {
    auto found = ident_index_.find(current->ident_text());
    if (found == ident_index_.end()) break;
    const std::vector<size_t>& at = found->second;
    auto it = std::lower_bound(at.begin(), at.end(), next);
    if (it == at.end()) break;
    current = &ident_replacements[*it].second;
    next = *it + 1;
  }
  out.push(*current);
}

bool IdentAndTypesRenamer::replace(syn::SyntaxView node, TokenStream& out) {
  if (!node.is_type()) return false;
  syn::SyntaxView current = node;
  for (const auto& [name, replacement] : type_replacements) {
    if (current.is(syn::NodeKind::TypePath) && path_to_string(current) == name) {
      current = replacement;
    }
  }
  current.print(out);
  return true;
}

TokenStream IdentAndTypesRenamer::apply(syn::SyntaxView expr) {
  return syn::rewritten(expr, *this);
}

}  // namespace lw::expand
