// Renaming identifiers and replacing whole path types inside an expression: how the values of
// custom fields are made to read the variables that hold the parameters (`self` becomes
// `_self` in an inner function of an async-trait style method, `Self` its implementing type).
// The expression is not changed: the renamer writes its tokens anew, renamed.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "syntax/rewrite.h"
#include "syntax/views.h"
#include "tokens/token.h"

namespace lw::expand {

class IdentAndTypesRenamer : public syn::Rewriter {
 public:
  // (type name as `path_to_string` renders it, the path type that replaces it); the
  // replacements' trees must outlive the renamer's use
  const std::vector<std::pair<std::string, syn::TypePath>> type_replacements;
  // (identifier to look for, replacement identifier); fixed at construction, which indexes it
  const std::vector<std::pair<Token, Token>> ident_replacements;

  IdentAndTypesRenamer(std::vector<std::pair<std::string, syn::TypePath>> types,
                       std::vector<std::pair<Token, Token>> idents);

  // Every pair is tried in order, each on the result of the one before: an identifier whose
  // text equals the first member becomes a copy of the second (text and span).
  void ident(const Token& ident, TokenStream& out) override;
  // A path type whose rendered path equals a name is replaced whole by its path type's
  // tokens; the renamer never looks inside a type.
  bool replace(syn::SyntaxView node, TokenStream& out) override;

  // The tokens of a whole expression (or type), renamed.
  TokenStream apply(syn::SyntaxView expr);

 private:
  // For each text that some pair looks for, the positions of those pairs in
  // `ident_replacements`, in increasing order: an identifier costs a lookup, not a pass over
  // every pair (a function may have thousands of parameters and fields).
  std::unordered_map<std::string, std::vector<size_t>> ident_index_;
};

}  // namespace lw::expand
