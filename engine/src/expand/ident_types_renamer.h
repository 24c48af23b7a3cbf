// Renaming identifiers and replacing whole path types inside an expression: how the values of
// custom fields are made to read the variables that hold the parameters (`self` becomes
// `_self` in an inner function of an async-trait style method, `Self` its implementing type).
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "syntax/node.h"
#include "syntax/visit.h"

namespace lw::expand {

class IdentAndTypesRenamer : public syn::VisitorMut {
 public:
  // (type name as `path_to_string` renders it, the path type that replaces it)
  std::vector<std::pair<std::string, syn::Node>> type_replacements;
  // (identifier to look for, replacement identifier); fixed at construction, which indexes it
  const std::vector<std::pair<Token, Token>> ident_replacements;

  IdentAndTypesRenamer(std::vector<std::pair<std::string, syn::Node>> types,
                       std::vector<std::pair<Token, Token>> idents);

  // Every pair is tried in order, each on the result of the one before: an identifier whose
  // text equals the first member becomes a copy of the second (text and span).
  void visit_ident(Token& ident) override;
  // A path type whose rendered path equals a name is replaced whole by a copy of its path
  // type; the renamer never looks inside a type.
  void visit_type(syn::Node& ty) override;

  // Applies the renamer to a whole expression, in place.
  void apply(syn::Node& expr);

 private:
  // For each text that some pair looks for, the positions of those pairs in
  // `ident_replacements`, in increasing order: an identifier costs a lookup, not a pass over
  // every pair (a function may have thousands of parameters and fields).
  std::unordered_map<std::string, std::vector<size_t>> ident_index_;
};

}  // namespace lw::expand
