#include "expand/ident_types_renamer.h"

#include "expand/path_text.h"

namespace lw::expand {

void IdentAndTypesRenamer::visit_ident(Token& ident) {
  for (const auto& [from, to] : ident_replacements) {
    if (ident.ident_text() == from.ident_text()) ident = to;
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
