#include "expand/path_text.h"

#include "expand/syntax_access.h"

namespace lw::expand {

std::string path_to_string(const syn::Node& path) {
  std::string out;
  const syn::Node* p = path_of(path);
  if (!p) return out;
  std::vector<const syn::Node*> segments = path_segments(*p);
  out.reserve(segments.size() * 5);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (const Token* id = segment_ident(*segments[i])) out += id->ident_text();
    if (i + 1 < segments.size()) out += "::";
  }
  return out;
}

}  // namespace lw::expand
