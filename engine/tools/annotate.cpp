/*
 * Turns a parsed file into insertion offsets and splices attribute text in at those offsets. The
 * tree is used just to find places: the output is built from the original bytes, so formatting and
 * comments survive. For edition 2015, the tokens must be marked raw before they are parsed.
 */
#include "annotate.h"

#include <algorithm>

namespace lw::tools {

namespace {

using syn::NodeKind;
using syn::NodeRef;

// The function's first token after its outer attributes, or null.
const Token* after_attributes(NodeRef fn) {
  for (syn::Element e : fn.elements()) {
    if (e.is_token()) return e.token;
    if (e.node().kind() == NodeKind::Attribute) continue;
    if (const Token* t = e.node().first_token()) return t;  // an empty visibility has none
  }
  return nullptr;
}

bool wants_attribute(NodeRef fn) {
  const NodeRef sig = fn.child(NodeKind::Signature);
  // A trait method without a default body has no Block child, so it gets no attribute.
  return fn.child(NodeKind::Block) && sig && !sig.token_ident("const");
}

}  // namespace

std::vector<size_t> annotation_points(const syn::Tree& file, const SpanTable& spans) {
  std::vector<size_t> points;
  // Every node once, in order: the records of the tree.
  for (uint32_t i = 0; i < file.nodes().size(); ++i) {
    const NodeRef n = file.node(i);
    if (n.kind() == NodeKind::ItemFn && wants_attribute(n)) {
      const Token* at = after_attributes(n);
      if (at && !at->span.is_call_site()) points.push_back(spans.start(at->span).lo);
    }
  }
  std::sort(points.begin(), points.end());
  // annotate() accepts an offset equal to the previous one, so a duplicate left here would insert
  // the attribute twice.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

void read_as_edition_2015(TokenStream& tokens) {
  for (Token& t : tokens.tokens_mut()) {
    if (t.is_ident("async") || t.is_ident("await") || t.is_ident("try")) t.raw = true;
  }
}

std::string annotate(std::string_view text, const std::vector<size_t>& points,
                     std::string_view attr) {
  const std::string insert = "#[" + std::string(attr) + "] ";
  std::string out;
  out.reserve(text.size() + points.size() * insert.size());
  size_t done = 0;
  for (size_t at : points) {
    // Skipping a backward or too large offset keeps `at - done` from wrapping.
    if (at < done || at > text.size()) continue;
    out.append(text.substr(done, at - done));
    out += insert;
    done = at;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace lw::tools
