// Renaming identifiers and replacing whole path types inside an expression: how the values of
// custom fields are made to read the variables that hold the parameters (`self` becomes
// `_self` in an inner function of an async-trait style method, `Self` its implementing type).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "syntax/node.h"
#include "syntax/visit.h"

namespace lw::expand {

class IdentAndTypesRenamer : public syn::VisitorMut {
 public:
  // (type name as `path_to_string` renders it, the path type that replaces it)
  std::vector<std::pair<std::string, syn::Node>> type_replacements;
  // (identifier to look for, replacement identifier)
  std::vector<std::pair<Token, Token>> ident_replacements;

  IdentAndTypesRenamer(std::vector<std::pair<std::string, syn::Node>> types,
                       std::vector<std::pair<Token, Token>> idents)
      : type_replacements(std::move(types)), ident_replacements(std::move(idents)) {}

  // Every pair is tried in order, each on the result of the one before: an identifier whose
  // text equals the first member becomes a copy of the second (text and span).
  void visit_ident(Token& ident) override;
  // A path type whose rendered path equals a name is replaced whole by a copy of its path
  // type; the renamer never looks inside a type.
  void visit_type(syn::Node& ty) override;

  // Applies the renamer to a whole expression, in place.
  void apply(syn::Node& expr);
};

}  // namespace lw::expand
