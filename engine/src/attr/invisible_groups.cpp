#include "attr/invisible_groups.h"

#include <vector>

namespace lw::attr {

bool has_invisible_group(const TokenStream& s) {
  for (const Token& t : s.tokens()) {
    if (t.is_open(Delimiter::None)) return true;
  }
  return false;
}

TokenStream unwrap_single_token_groups(const TokenStream& s) {
  std::vector<Token> out;
  out.reserve(s.size());
  std::vector<size_t> opens;  // index in `out` of each group open and not yet closed
  for (const Token& t : s.tokens()) {
    if (t.is_open()) {
      opens.push_back(out.size());
      out.push_back(t);
      continue;
    }
    if (t.is_close() && !opens.empty()) {
      size_t open = opens.back();
      opens.pop_back();
      // Inner groups are already unwrapped, so one remaining token means one token inside.
      bool single = out.size() == open + 2 && !out[open + 1].is_open() &&
                    !out[open + 1].is_close();
      if (out[open].delim == Delimiter::None && single) {
        out[open] = std::move(out[open + 1]);
        out.pop_back();
        continue;
      }
    }
    out.push_back(t);
  }
  TokenStream r(std::move(out));
  r.relink();
  return r;
}

}  // namespace lw::attr
