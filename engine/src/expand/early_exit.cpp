/*
 * Answers whether running a function body could leave it before its end. The body is parsed and
 * its tree walked in preorder until the first construct that may exit. Macro arguments are opaque
 * to the parser, so they are scanned as plain tokens instead. Doubt counts as an exit: a body that
 * does not parse, or a macro outside the known list, gives true.
 */
#include "expand/early_exit.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/fragments.h"
#include "syntax/visit.h"

namespace lw::expand {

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
bool is_safe_macro(syn::MacroCall call) {
  syn::Path path = call.path();
  if (!path) return false;
  syn::ViewList<syn::PathSegment> segments = path.segments();
  if (segments.empty() || segments.size() > 2) return false;
  for (syn::PathSegment s : segments) {
    if (s.has_args()) return false;  // generic arguments
  }
  if (segments.size() == 2) {
    const Token* root = segments.front().ident();
    if (!root) return false;
    std::string text = root->ident_text();
    if (text != "std" && text != "core" && text != "alloc") return false;
  } else if (path.has_separator()) {
    return false;  // `::name!`
  }
  const Token* name = segments.back().ident();
  return name && is_safe_macro_name(name->ident_text());
}

// Whether the opaque tokens of a macro invocation hold a `return` or a `?`.
bool tokens_may_exit(syn::TokenTrees token_trees) {
  // The stream is flat, so tokens inside nested groups are seen too. The scan knows no scopes: a
  // `return` in a closure passed to `vec!` counts as an exit. The `?` in `println!("{:?}", x)`
  // does not, being part of a literal token.
  TokenStream tokens = token_trees.tokens();
  for (const Token& t : tokens.tokens()) {
    if (t.is_ident("return") || t.is_punct('?')) return true;
  }
  return false;
}

// Nodes whose inner `return` or `?` ends only the node's own body. ItemMacro is left out because a
// macro invoked as an item can still expand in place, so the walk has to reach its MacroCall.
bool leaves_only_itself(syn::NodeKind k) {
  return k == syn::NodeKind::ExprClosure || k == syn::NodeKind::ExprAsync ||
         k == syn::NodeKind::ExprGen || (syn::is_item_kind(k) && k != syn::NodeKind::ItemMacro);
}

bool may_exit(syn::SyntaxView root) {
  for (syn::Preorder walk(root); walk.next();) {
    syn::SyntaxView n = walk.node();
    switch (n.kind()) {
      case syn::NodeKind::ExprReturn:
      case syn::NodeKind::ExprTry:
      case syn::NodeKind::ExprBecome:
      case syn::NodeKind::ExprYield:
        return true;
      case syn::NodeKind::Attribute:
        walk.skip_children();
        continue;
      case syn::NodeKind::MacroCall: {
        auto call = n.cast<syn::MacroCall>();
        walk.skip_children();
        syn::ViewList<syn::PathSegment> segments =
            call.path() ? call.path().segments() : syn::ViewList<syn::PathSegment>();
        const Token* name = segments.size() == 1 ? segments[0].ident() : nullptr;
        // The rules may mention `return` without running it. A call of the macro so defined is
        // judged where it stands, and counts as an exit unless its name is on the list.
        if (name && name->ident_text() == "macro_rules") continue;  // a definition
        if (!is_safe_macro(call)) return true;
        syn::TokenTrees args = call.body();
        if (args && tokens_may_exit(args)) return true;
        continue;
      }
      default:
        break;
    }
    // The root is entered whatever its kind, since its own exits are the question.
    if (n != root && leaves_only_itself(n.kind())) walk.skip_children();
  }
  return false;
}

}  // namespace

bool body_may_exit_early(TokenSlice body) {
  Expected<syn::Tree> block = syn::parse_block_content(body);
  // Without a tree nothing can be ruled out.
  if (!block.ok()) return true;
  return may_exit(block->root());
}

}  // namespace lw::expand
