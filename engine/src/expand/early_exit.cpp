#include "expand/early_exit.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "expand/syntax_access.h"
#include "syntax/grammar.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

namespace {

// The standard library's macros that expand to no `return` and no `?` of their own.
constexpr std::array<std::string_view, 33> kSafeMacros = {
    "assert",          "assert_eq",       "assert_ne",   "cfg",           "column",
    "compile_error",   "concat",          "dbg",         "debug_assert",  "debug_assert_eq",
    "debug_assert_ne", "env",             "eprint",      "eprintln",      "file",
    "format",          "format_args",     "include_bytes", "include_str", "line",
    "matches",         "module_path",     "option_env",  "panic",         "print",
    "println",         "stringify",       "todo",        "unimplemented", "unreachable",
    "vec",             "write",           "writeln",
};

bool is_safe_macro_name(std::string_view name) {
  return std::find(kSafeMacros.begin(), kSafeMacros.end(), name) != kSafeMacros.end();
}

// Whether a MacroCall node invokes a safe macro: its path is a safe name alone, or `std::`,
// `core::` or `alloc::` (with or without a leading `::`) and a safe name.
bool is_safe_macro(const Node& call) {
  const Node* path = call.child(NodeKind::Path);
  if (!path) return false;
  std::vector<const Node*> segments = path_segments(*path);
  if (segments.empty() || segments.size() > 2) return false;
  for (const Node* s : segments) {
    if (s->children.size() != 1) return false;  // generic arguments
  }
  if (segments.size() == 2) {
    const Token* root = segment_ident(*segments.front());
    if (!root) return false;
    std::string text = root->ident_text();
    if (text != "std" && text != "core" && text != "alloc") return false;
  } else if (path->token_punct(':')) {
    return false;  // `::name!`
  }
  const Token* name = segment_ident(*segments.back());
  return name && is_safe_macro_name(name->ident_text());
}

// Whether the opaque tokens of a macro invocation hold a `return` or a `?`.
bool tokens_may_exit(const Node& token_trees) {
  for (const auto& e : token_trees.children) {
    if (e.node) continue;
    if (e.token.is_ident("return") || e.token.is_punct('?')) return true;
  }
  return false;
}

bool leaves_only_itself(NodeKind k) {
  return k == NodeKind::ExprClosure || k == NodeKind::ExprAsync || k == NodeKind::ExprGen ||
         (syn::is_item_kind(k) && k != NodeKind::ItemMacro);
}

// Depth first with an explicit stack.
bool may_exit(const Node& root) {
  std::vector<const Node*> stack{&root};
  while (!stack.empty()) {
    const Node& n = *stack.back();
    stack.pop_back();
    switch (n.kind) {
      case NodeKind::ExprReturn:
      case NodeKind::ExprTry:
      case NodeKind::ExprBecome:
      case NodeKind::ExprYield:
        return true;
      case NodeKind::Attribute:
        continue;
      case NodeKind::MacroCall: {
        const Node* path = n.child(NodeKind::Path);
        std::vector<const Node*> segments =
            path ? path_segments(*path) : std::vector<const Node*>{};
        const Token* name = segments.size() == 1 ? segment_ident(*segments[0]) : nullptr;
        if (name && name->ident_text() == "macro_rules") continue;  // a definition
        if (!is_safe_macro(n)) return true;
        const Node* args = n.child(NodeKind::TokenTrees);
        if (args && tokens_may_exit(*args)) return true;
        continue;
      }
      default:
        break;
    }
    if (&n != &root && leaves_only_itself(n.kind)) continue;
    for (const auto& e : n.children) {
      if (e.node) stack.push_back(e.node.get());
    }
  }
  return false;
}

}  // namespace

bool body_may_exit_early(const TokenStream& body) {
  Expected<syn::NodePtr> block =
      syn::parse_all(body, [](syn::Parser& p) -> Expected<syn::NodePtr> {
        syn::NodePtr b = syn::make_node(NodeKind::Block);
        LW_TRY_STATUS(syn::parse_stmts(p, *b));
        return b;
      });
  if (!block.ok()) return true;
  return may_exit(**block);
}

}  // namespace lw::expand
