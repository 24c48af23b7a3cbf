#include "expand/ident_types_renamer.h"

#include <algorithm>

#include "expand/path_text.h"

namespace lw::expand {

IdentAndTypesRenamer::IdentAndTypesRenamer(std::vector<std::pair<std::string, syn::Node>> types,
                                           std::vector<std::pair<Token, Token>> idents)
    : type_replacements(std::move(types)), ident_replacements(std::move(idents)) {
  for (size_t i = 0; i < ident_replacements.size(); ++i) {
    ident_index_[ident_replacements[i].first.ident_text()].push_back(i);
  }
}

void IdentAndTypesRenamer::visit_ident(Token& ident) {
  // The pairs in order, each on the result of the one before: from the pair just applied, the
  // next one that looks for the identifier's current text.
  size_t next = 0;
  for (;;) {
    auto found = ident_index_.find(ident.ident_text());
    if (found == ident_index_.end()) return;
    const std::vector<size_t>& at = found->second;
    auto it = std::lower_bound(at.begin(), at.end(), next);
    if (it == at.end()) return;
    ident = ident_replacements[*it].second;
    next = *it + 1;
  }
}

void IdentAndTypesRenamer::visit_type(syn::Node& ty) {
  for (const auto& [name, replacement] : type_replacements) {
    if (ty.kind == syn::NodeKind::TypePath && path_to_string(ty) == name) ty = replacement;
  }
}

void IdentAndTypesRenamer::apply(syn::Node& expr) {
  if (syn::is_type_kind(expr.kind)) {
    visit_type(expr);
  } else {
    walk(expr);
  }
}

}  // namespace lw::expand
