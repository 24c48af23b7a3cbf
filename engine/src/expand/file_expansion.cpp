#include "expand/file_expansion.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "expand/maybe_item_fn.h"
#include "syntax/fragments.h"
#include "syntax/grammar.h"
#include "syntax/visit.h"

namespace lw::expand {

namespace {

// Each pass expands at least one attribute and no expansion writes one, so the passes end
// by themselves; the bound only keeps a faulty expander from looping.
constexpr size_t kMaxPasses = 100000;

// An item carrying the attribute, as token positions in the file's stream.
struct Target {
  size_t begin = 0, end = 0;            // the item
  size_t attr_begin = 0, attr_end = 0;  // the attribute within it
  size_t args_begin = 0, args_end = 0;  // the tokens inside the attribute's parentheses
  Span attr;                            // the attribute, `#` to `]`
};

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
  target.attr = Span::join(t[at].span, end->span);
  return true;
}

// The outermost items carrying the attribute in a parsed file, in order.
std::vector<Target> find_targets(syn::SyntaxView file, const TokenStream& stream) {
  std::vector<Target> out;
  const Token* t = stream.tokens().data();
  for (syn::Preorder walk(file); walk.next();) {
    syn::SyntaxView n = walk.node();
    if (n.is(syn::NodeKind::TokenTrees)) {
      walk.skip_children();
      continue;
    }
    if (!n.is_item()) continue;
    // The item's outer attributes come first among its parts.
    const size_t offset = walk.offset();
    size_t at = offset;
    Target target;
    bool found = false;
    for (syn::Attribute a : n.leading_attrs()) {
      if (instrument_attr_at(t, at, stream.size(), target)) {
        found = true;
        break;
      }
      at += a.token_count();
    }
    if (found) {
      target.begin = offset;
      target.end = offset + n.token_count();
      out.push_back(target);
      walk.skip_children();
    }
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
    target.end = static_cast<size_t>(p.position().cursor.pos - t);
    out.push_back(target);
    i = target.end;
  }
  return out;
}

bool is_angle_open(const Token& t) { return t.is_punct('<'); }
// A `>` that closes an angle bracket: not the `>` of `->` or `=>`.
bool is_angle_close(const Token* t, const Token* first) {
  if (!t->is_punct('>')) return false;
  if (t == first) return true;
  const Token& before = t[-1];
  return !(before.is_punct() && before.spacing == Spacing::Joint &&
           (before.ch == '-' || before.ch == '='));
}

// The token after the tree at `t`.
const Token* next_tree(const Token* t) { return t->is_open() ? t + t->match + 1 : t + 1; }

// The name of the type [b, e): its last identifier outside angle brackets that is no keyword
// and no lifetime, or the first bound of a trait object: `S` for `S<T>`, `a::S`, `&'a mut S`
// and `dyn S + Send`; empty for a tuple, slice or array type.
std::string type_name(const Token* b, const Token* e) {
  std::string name;
  int depth = 0;
  for (const Token* p = b; p < e; p = next_tree(p)) {
    if (is_angle_open(*p)) {
      ++depth;
    } else if (is_angle_close(p, b)) {
      depth = std::max(0, depth - 1);
    } else if (depth == 0 && p->is_ident() && !p->is_ident("mut") && !p->is_ident("dyn") &&
               !p->is_ident("const") && !(p > b && p[-1].is_punct('\''))) {
      name = p->ident_text();
      if (p + 1 < e && p[1].is_punct('+')) break;  // `dyn Trait + Send`: the trait
    }
  }
  return name;
}

// The name an item header [b, e) (the tokens before a brace group) gives to the items in the
// group: a module's or trait's name, an impl's self type; `found` false when the group is not
// a module, trait or impl (a function body, a block, ...).
std::string owner_name(const Token* b, const Token* e, bool& found) {
  found = false;
  const Token* p = b;
  for (; p < e; p = next_tree(p)) {
    if (p->is_ident("mod") || p->is_ident("trait") || p->is_ident("impl") || p->is_ident("fn")) {
      break;
    }
  }
  if (p == e || p->is_ident("fn")) return {};
  found = true;
  if (!p->is_ident("impl")) {
    ++p;
    return p < e && p->is_ident() ? p->ident_text() : std::string();
  }
  ++p;
  if (p < e && is_angle_open(*p)) {  // the impl's generics
    int depth = 0;
    for (; p < e; p = next_tree(p)) {
      if (is_angle_open(*p)) ++depth;
      if (is_angle_close(p, b) && --depth == 0) {
        ++p;
        break;
      }
    }
  }
  const Token* type_begin = p;
  const Token* type_end = e;
  int depth = 0;
  for (const Token* q = p; q < e; q = next_tree(q)) {
    if (is_angle_open(*q)) {
      ++depth;
    } else if (is_angle_close(q, b)) {
      depth = std::max(0, depth - 1);
    } else if (depth == 0 && q->is_ident("for")) {
      type_begin = q + 1;
    } else if (depth == 0 && q->is_ident("where")) {
      type_end = q;
      break;
    }
  }
  return type_name(type_begin, type_end);
}

// The owners (see `ExpandedItem::owners`) of the item at position `pos` of `stream`.
std::vector<std::string> owners_at(const TokenStream& stream, size_t pos) {
  std::vector<std::string> names;
  const Token* t = stream.tokens().data();
  const Token* group_begin = t;
  const Token* group_end = t + stream.size();
  const Token* at = t + pos;
  const Token* p = group_begin;
  while (p < group_end && p < at) {
    const Token* next = next_tree(p);
    if (!p->is_open() || at >= next - 1) {
      p = next;
      continue;
    }
    // The group at `p` holds the item.
    if (p->delim == Delimiter::Brace) {
      // Back to the end of the previous item (a `;` or a brace group), tree by tree.
      const Token* header = p;
      while (header > group_begin && !header[-1].is_punct(';')) {
        const Token& before = header[-1];
        if (before.is_close() && before.delim == Delimiter::Brace) break;
        header -= before.is_close() ? before.match + 1 : 1;
      }
      bool found = false;
      std::string name = owner_name(header, p, found);
      if (!found) {
        names.clear();
      } else if (!name.empty()) {
        names.push_back(std::move(name));
      }
    } else if (p->delim != Delimiter::None) {
      names.clear();
    }
    group_begin = p + 1;
    group_end = next - 1;
    p = group_begin;
  }
  return names;
}

// The name text of the function item [b, e): the identifier after its `fn`.
std::string function_name(const Token* b, const Token* e) {
  for (const Token* p = b; p < e; p = next_tree(p)) {
    if (p->is_ident("fn")) return p + 1 < e && p[1].is_ident() ? p[1].ident_text() : "";
  }
  return {};
}

// Moves the items recorded so far along with one pass's replacements: `targets` (in order)
// were replaced by `lengths` tokens each. An item holding replaced targets grows or shrinks
// by their difference; one that a target cuts across is dropped.
void track_items(std::vector<ExpandedItem>& items, const std::vector<Target>& targets,
                 const std::vector<size_t>& lengths, bool& complete) {
  // shift[k]: the change in length from the first k targets.
  std::vector<long long> shift(targets.size() + 1, 0);
  for (size_t k = 0; k < targets.size(); ++k) {
    shift[k + 1] = shift[k] + static_cast<long long>(lengths[k]) -
                   static_cast<long long>(targets[k].end - targets[k].begin);
  }
  // The number of targets that end at or before `pos`.
  auto ended_by = [&targets](size_t pos) {
    return static_cast<size_t>(
        std::upper_bound(targets.begin(), targets.end(), pos,
                         [](size_t v, const Target& tg) { return v < tg.end; }) -
        targets.begin());
  };
  auto moved = [&](size_t pos) {
    return static_cast<size_t>(static_cast<long long>(pos) + shift[ended_by(pos)]);
  };
  auto cut = [&targets](size_t pos) {
    // Whether a target starts before `pos` and ends after it.
    auto it = std::upper_bound(targets.begin(), targets.end(), pos,
                               [](size_t v, const Target& tg) { return v < tg.end; });
    return it != targets.end() && it->begin < pos;
  };
  std::vector<ExpandedItem> kept;
  kept.reserve(items.size());
  for (ExpandedItem& item : items) {
    if (cut(item.begin) || cut(item.end)) {
      complete = false;
      continue;
    }
    item.begin = moved(item.begin);
    item.end = moved(item.end);
    kept.push_back(std::move(item));
  }
  items = std::move(kept);
}

}  // namespace

std::vector<std::string> item_owners(const TokenStream& stream, size_t pos) {
  return owners_at(stream, pos);
}

FileExpansion expand_file(TokenStream file, ItemExpander expander) {
  FileExpansion out;
  TokenStream current = std::move(file);
  for (size_t pass = 0; pass < kMaxPasses; ++pass) {
    std::vector<Target> targets;
    {
      // The tree refers to `current`'s tokens: it goes before they do.
      Expected<syn::Tree> parsed = syn::parse_all(current, syn::parse_file);
      if (parsed.ok()) {
        targets = find_targets(parsed->root(), current);
      } else {
        if (!out.error) out.error = std::move(parsed).error();
        targets = scan_targets(current);
      }
    }
    if (targets.empty()) break;
    const Token* t = current.tokens().data();
    TokenStream next;
    std::vector<ExpandedItem> found;
    std::vector<size_t> lengths;
    size_t at = 0;
    for (const Target& tg : targets) {
      next.append(t + at, t + tg.begin);
      ExpandedItem record;
      record.name = function_name(t + tg.attr_end, t + tg.end);
      record.owners = owners_at(current, tg.begin);
      record.in_input = pass == 0;
      record.source = Span::join(t[tg.begin].span, t[tg.end - 1].span);
      record.diagnostics_begin = out.diagnostics.size();
      TokenStream args(std::vector<Token>(t + tg.args_begin, t + tg.args_end));
      TokenStream item;
      item.append(t + tg.begin, t + tg.attr_begin);
      item.append(t + tg.attr_end, t + tg.end);
      Expansion e = expander(std::move(args), std::move(item));
      for (Diagnostic& d : e.diagnostics) {
        if (d.span.is_call_site()) d.span = tg.attr;
        out.diagnostics.push_back(std::move(d));
      }
      record.diagnostics_end = out.diagnostics.size();
      record.begin = next.size();
      lengths.push_back(e.tokens.size());
      next.append(std::move(e.tokens));
      record.end = next.size();
      found.push_back(std::move(record));
      at = tg.end;
    }
    next.append(t + at, t + current.size());
    track_items(out.items, targets, lengths, out.items_complete);
    for (ExpandedItem& r : found) out.items.push_back(std::move(r));
    // The groups around a replaced item changed length: their distances are stale.
    next.relink();
    current = std::move(next);
  }
  out.tokens = std::move(current);
  return out;
}

}  // namespace lw::expand
