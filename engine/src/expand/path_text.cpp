/*
 * Unwraps a node to the path it holds, then walks that path's segments to build the text.
 */
#include "expand/path_text.h"

namespace lw::expand {

namespace {

syn::Path path_of(syn::SyntaxView n) {
  if (auto p = n.try_as<syn::Path>()) return p;
  if (auto t = n.try_as<syn::TypePath>()) return t.path();
  if (auto e = n.try_as<syn::ExprPath>()) return e.path();
  if (auto p = n.try_as<syn::PatPath>()) return p.path();
  // A null path, which `path_to_string` tests for and turns into "".
  return syn::Path();
}

}  // namespace

std::string path_to_string(syn::SyntaxView path) {
  std::string out;
  syn::Path p = path_of(path);
  if (!p) return out;
  bool first = true;
  for (syn::PathSegment segment : p.segments()) {
    if (!first) out += "::";
    first = false;
    // The separator is already written, so a segment without an identifier leaves a bare `::`.
    if (const Token* id = segment.ident()) out += id->ident_text();
  }
  return out;
}

}  // namespace lw::expand
