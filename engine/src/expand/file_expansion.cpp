#include "expand/file_expansion.h"

#include <utility>
#include <vector>

#include "expand/maybe_item_fn.h"
#include "expand/syntax_access.h"
#include "syntax/grammar.h"

namespace lw::expand {

namespace {

using syn::Node;
using syn::NodeKind;

// Each pass expands at least one attribute and no expansion writes one, so the passes end
// by themselves; the bound only keeps a faulty expander from looping.
constexpr size_t kMaxPasses = 100000;

// An item carrying the attribute, as token positions in the file's stream.
struct Target {
  size_t begin = 0, end = 0;            // the item
  size_t attr_begin = 0, attr_end = 0;  // the attribute within it
  size_t args_begin = 0, args_end = 0;  // the tokens inside the attribute's parentheses
  Span hash;                            // the attribute's `#`
};

size_t leaf_count(const Node& n) {
  size_t count = 0;
  std::vector<const Node*> stack{&n};
  while (!stack.empty()) {
    const Node* top = stack.back();
    stack.pop_back();
    for (const auto& e : top->children) {
      if (e.node) {
        stack.push_back(e.node.get());
      } else {
        ++count;
      }
    }
  }
  return count;
}

bool is_path_sep(const Token* t, const Token* end) {
  return end - t >= 2 && t[0].is_punct(':') && t[0].spacing == Spacing::Joint &&
         t[1].is_punct(':');
}

// Whether the tokens at `at` (in the stream `t`) are `#[instrument]` or `#[instrument(...)]`,
// the path possibly `logweave_attributes::instrument`, with or without a leading `::`. Fills
// in the attribute's and the arguments' positions of `target`.
bool instrument_attr_at(const Token* t, size_t at, size_t size, Target& target) {
  if (size - at < 2 || !t[at].is_punct('#') || !t[at + 1].is_open(Delimiter::Bracket)) {
    return false;
  }
  const Token* p = t + at + 2;
  const Token* end = t + at + 1 + t[at + 1].match;  // the `]`
  std::string name;
  if (is_path_sep(p, end)) p += 2;
  for (;;) {
    if (p == end || !p->is_ident()) return false;
    name += p->ident_text();
    ++p;
    if (!is_path_sep(p, end)) break;
    name += "::";
    p += 2;
  }
  if (name != "instrument" && name != "logweave_attributes::instrument") return false;
  size_t args_begin = 0, args_end = 0;
  if (p != end) {
    if (!p->is_open(Delimiter::Parenthesis) || p + p->match + 1 != end) return false;
    args_begin = static_cast<size_t>(p + 1 - t);
    args_end = static_cast<size_t>(p + p->match - t);
  } else {
    args_begin = args_end = static_cast<size_t>(p - t);
  }
  target.attr_begin = at;
  target.attr_end = static_cast<size_t>(end + 1 - t);
  target.args_begin = args_begin;
  target.args_end = args_end;
  target.hash = t[at].span;
  return true;
}

// The outermost items carrying the attribute in a parsed file, in order.
std::vector<Target> find_targets(const Node& file, const TokenStream& stream) {
  std::vector<Target> out;
  const Token* t = stream.tokens().data();
  struct Frame {
    const Node* node;
    size_t next;
  };
  std::vector<Frame> stack{{&file, 0}};
  size_t offset = 0;  // position in `stream` of the next leaf
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.node->children.size()) {
      stack.pop_back();
      continue;
    }
    const auto& e = top.node->children[top.next++];
    if (!e.node) {
      ++offset;
      continue;
    }
    const Node& n = *e.node;
    if (n.kind == NodeKind::TokenTrees) {
      offset += leaf_count(n);
      continue;
    }
    if (syn::is_item_kind(n.kind)) {
      // The item's outer attributes come first among its children.
      size_t at = offset;
      Target target;
      bool found = false;
      for (const auto& c : n.children) {
        if (!c.node || c.node->kind != NodeKind::Attribute) break;
        if (instrument_attr_at(t, at, stream.size(), target)) {
          found = true;
          break;
        }
        at += leaf_count(*c.node);
      }
      if (found) {
        target.begin = offset;
        target.end = offset + leaf_count(n);
        out.push_back(target);
        offset = target.end;
        continue;
      }
    }
    stack.push_back({&n, 0});
  }
  return out;
}

// For a file that does not parse: the attributes found by their tokens, at any group depth
// but outside the bodies of macro invocations (a group after `!`, or after `macro_rules!`
// and a name), each with the function item around it as far as the item model reads it
// (outer attributes, visibility, signature, brace group). An attribute whose item does not
// read so is left alone.
std::vector<Target> scan_targets(const TokenStream& stream) {
  std::vector<Target> out;
  const Token* t = stream.tokens().data();
  const size_t size = stream.size();
  std::vector<size_t> closes;  // the Close ending each group we are in
  std::vector<size_t> opens;
  size_t i = 0;
  while (i < size) {
    while (!closes.empty() && i == closes.back()) {
      closes.pop_back();
      opens.pop_back();
      ++i;
    }
    if (i >= size) break;
    const size_t group_begin = opens.empty() ? 0 : opens.back() + 1;
    const size_t group_end = closes.empty() ? size : closes.back();
    const Token& tok = t[i];
    if (tok.is_open()) {
      // A macro body: `name!(...)`, `name! {...}`, `macro_rules! name {...}`.
      bool macro_body = false;
      if (i >= group_begin + 2 && t[i - 1].is_punct('!') && t[i - 2].is_ident()) macro_body = true;
      if (i >= group_begin + 3 && t[i - 1].is_ident() && t[i - 2].is_punct('!') &&
          t[i - 3].is_ident("macro_rules")) {
        macro_body = true;
      }
      if (macro_body) {
        i += tok.match + 1;
        continue;
      }
      opens.push_back(i);
      closes.push_back(i + tok.match);
      ++i;
      continue;
    }
    Target target;
    if (!instrument_attr_at(t, i, size, target)) {
      ++i;
      continue;
    }
    // Back over the outer attributes written before this one.
    size_t begin = i;
    while (begin >= group_begin + 2 && t[begin - 1].is_close() &&
           t[begin - 1].delim == Delimiter::Bracket) {
      size_t open = begin - 1 - t[begin - 1].match;
      if (open < group_begin + 1 || !t[open - 1].is_punct('#')) break;
      begin = open - 1;
    }
    syn::ParseState state;
    syn::Parser p(stream, state);
    p.reset(TokenCursor(t + begin, t + group_end));
    if (!MaybeItemFn::parse(p).ok()) {
      i = target.attr_end;
      continue;
    }
    target.begin = begin;
    target.end = static_cast<size_t>(p.position().pos - t);
    out.push_back(target);
    i = target.end;
  }
  return out;
}

}  // namespace

FileExpansion expand_file(TokenStream file, ItemExpander expander) {
  FileExpansion out;
  TokenStream current = std::move(file);
  for (size_t pass = 0; pass < kMaxPasses; ++pass) {
    Expected<syn::NodePtr> parsed = syn::parse_file_tokens(current);
    std::vector<Target> targets;
    if (parsed.ok()) {
      targets = find_targets(**parsed, current);
    } else {
      if (!out.error) out.error = std::move(parsed).error();
      targets = scan_targets(current);
    }
    if (targets.empty()) break;
    const Token* t = current.tokens().data();
    TokenStream next;
    size_t at = 0;
    for (const Target& tg : targets) {
      next.append(t + at, t + tg.begin);
      TokenStream args(std::vector<Token>(t + tg.args_begin, t + tg.args_end));
      TokenStream item;
      item.append(t + tg.begin, t + tg.attr_begin);
      item.append(t + tg.attr_end, t + tg.end);
      Expansion e = expander(std::move(args), std::move(item));
      for (Diagnostic& d : e.diagnostics) {
        if (d.span.is_call_site()) d.span = tg.hash;
        out.diagnostics.push_back(std::move(d));
      }
      next.append(std::move(e.tokens));
      at = tg.end;
    }
    next.append(t + at, t + current.size());
    // The groups around a replaced item changed length: their distances are stale.
    next.relink();
    current = std::move(next);
  }
  out.tokens = std::move(current);
  return out;
}

}  // namespace lw::expand
