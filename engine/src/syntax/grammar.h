// The grammar readers: one entry point per grammar area, shared across the files that
// implement them (expr.cpp, stmt.cpp, pat.cpp, path.cpp, ty.cpp, generics.cpp, attr.cpp,
// item.cpp, file.cpp). Each reads from a `Parser` (parser.h) and finishes a node (a record of
// the tree it becomes, tree.h) whose leaves are exactly the tokens it consumed, or gives the
// first error.
#pragma once

#include "syntax/parser.h"

namespace lw::syn {

// --- attributes and visibility (attr.cpp) ----------------------------------------------------
// Zero or more `#[...]`, as Attribute nodes (children of the node being read).
Status parse_outer_attrs(Parser& p);
// Zero or more `#![...]`, as Attribute nodes.
Status parse_inner_attrs(Parser& p);
bool peek_outer_attr(const Parser& p);
bool peek_inner_attr(const Parser& p);
// A Visibility node, possibly with no children.
Expected<NodeId> parse_visibility(Parser& p);

// --- paths (path.cpp) -------------------------------------------------------------------------
enum class PathStyle {
  Expr,  // generic arguments only after `::` (turbofish): `Vec::<u8>::new`
  Type,  // generic arguments with or without `::`: `Vec<u8>`, `Fn(u8) -> u8`
  Mod,   // no generic arguments: `a::b` in `use`, visibility, attributes
};
// A Path node.
Expected<NodeId> parse_path(Parser& p, PathStyle style);
// A path that may start with a qualified self `<T as Trait>::`: gives a node of kind `kind`
// (TypePath or ExprPath or PatPath) holding an optional QSelf and a Path.
Expected<NodeId> parse_qpath(Parser& p, PathStyle style, NodeKind kind);
// Whether a path can start here (`::`, an identifier or path keyword, `<` for a qualified path).
bool peek_path_start(const Parser& p);
// A Lifetime node: `'a`, `'static`, `'_`.
Expected<NodeId> parse_lifetime(Parser& p);
// A macro invocation after its path: `!`, for `macro_rules!` an optional identifier, then the
// delimited body as TokenTrees; the finished path node `path` becomes the first child.
Expected<NodeId> parse_macro_call_after_path(Parser& p, NodeId path);

// --- types (ty.cpp) ---------------------------------------------------------------------------
// A type, bounds allowed (`impl A + B`, `dyn A + 'a`, bare `A + B` in type position).
Expected<NodeId> parse_type(Parser& p);
// A type where a `+` would be ambiguous (after `&`, `*const`, in `as` casts, `->` of fn
// pointers and closures): `impl A` / `dyn A` take one bound.
Expected<NodeId> parse_type_no_bounds(Parser& p);
// Bounds `A + ?Sized + 'a + use<..> + (B) + for<'a> C + ~const D`, as children of the node
// being read.
Status parse_bounds(Parser& p);

// --- generics (generics.cpp) ------------------------------------------------------------------
// A Generics node (`<...>`), or null when no `<` follows.
Expected<NodeId> parse_generics(Parser& p);
// A WhereClause node, or null when no `where` follows.
Expected<NodeId> parse_where_clause(Parser& p);
// `for<'a, 'b>`: a BoundLifetimes node.
Expected<NodeId> parse_bound_lifetimes(Parser& p);

// --- patterns (pat.cpp) -----------------------------------------------------------------------
// A pattern with alternatives and an optional leading `|` (`let`, `match` arms, `for`).
Expected<NodeId> parse_pat(Parser& p);
// A pattern without top-level alternatives (function and closure parameters).
Expected<NodeId> parse_pat_no_top_alt(Parser& p);

// --- expressions (expr.cpp) -------------------------------------------------------------------
// A full expression.
Expected<NodeId> parse_expr(Parser& p);
// An expression where a struct literal may not stand at the top (conditions of `if` and
// `while`, the scrutinee of `match`, the iterator of `for`); let chains allowed where
// `allow_let`.
Expected<NodeId> parse_expr_no_struct(Parser& p, bool allow_let = false);
// Whether an expression can start at the cursor.
bool peek_expr_start(const Parser& p);

// --- statements and blocks (stmt.cpp) ---------------------------------------------------------
// A Block node: `{`, inner attributes, statements, `}`.
Expected<NodeId> parse_block(Parser& p);
// Statements up to the end of the parser's input (the content of a block), as children of the
// node being read.
Status parse_stmts(Parser& p);

// --- items (item.cpp) -------------------------------------------------------------------------
enum class ItemContext { Module, Trait, Impl, Foreign, Block };
// Whether an item (after its attributes and visibility) starts here.
bool peek_item_start(const Parser& p, ItemContext ctx);
// An item whose outer attributes are already read, from the marker `attrs` where they began
// (they become the item's first children).
Expected<NodeId> parse_item_after_attrs(Parser& p, ItemContext ctx, Marker attrs);
// An item with its outer attributes.
Expected<NodeId> parse_item(Parser& p, ItemContext ctx);
// A Signature node, up to and including its where clause, of a function seen on its own (an
// attribute's item): it may be a trait's method, so a parameter may be a type alone, as a
// method of a 2015 trait may write it (`fn f(&self, u8) {}`; a BareParam node).
Expected<NodeId> parse_signature(Parser& p);
// The head of an impl block: its outer attributes, visibility and everything up to the brace
// group of its items (not read), as an ItemImpl node; "expected `impl`" where the item after
// the attributes and visibility is no impl block.
Expected<NodeId> parse_impl_head(Parser& p);
// Whether an impl block starts at the cursor (after its attributes and visibility).
bool peek_impl(const Parser& p);

// --- files (file.cpp) -------------------------------------------------------------------------
// A File node: inner attributes and items, to the end of the input.
Expected<NodeId> parse_file(Parser& p);


}  // namespace lw::syn

// --- shared by the item-side readers (path.cpp, ty.cpp, generics.cpp, attr.cpp, item*.cpp) ---
namespace lw::syn {

// Generic arguments `<...>`, with a leading `::` when the cursor is at a turbofish `::<`:
// an AngleArgs node (also for method calls `x.f::<T>()`).
Expected<NodeId> parse_angle_args(Parser& p);
// A const generic argument or const parameter default: a literal, `-` literal, `true`,
// `false` or a block (ExprLit, ExprUnary, ExprBlock).
Expected<NodeId> parse_const_arg(Parser& p);
// Whether a type can start here.
bool peek_type_start(const Parser& p);
// `-> Type`, a ReturnType node, or null when no `->` follows. The type takes bounds
// (`-> impl A + B`) where `bounds` (a function's signature, a closure); not after the
// parameters of a fn pointer type or of a `Fn(..)` path, where a `+` continues the enclosing
// type's bounds.
Expected<NodeId> parse_return_type(Parser& p, bool bounds);
// One bound (a TraitBound, Lifetime or PreciseCapture node).
Status parse_bound(Parser& p);
// An Abi node: `extern` with an optional string literal.
Expected<NodeId> parse_abi(Parser& p);
// Whether the ABI's string literal is at tree `n`: the literal, or an invisible group holding
// it (a macro's `$abi:literal`).
bool peek_abi_string(const Parser& p, size_t n = 0);
// A Meta node: the path of an attribute (any identifiers) and its arguments.
Expected<NodeId> parse_meta(Parser& p);
// Whether the tokens at the cursor are a path segment identifier: an identifier, `self`,
// `super`, `crate` or `Self`.
bool peek_path_segment(const Parser& p, size_t n = 0);
// Whether the cursor is at an invisible group holding exactly a path (a macro's `$p:path`),
// which stands for the path where one starts: `$p(x)`, `$p { x }`, `pub(in $p)`.
bool peek_path_group(const Parser& p);
// Whether the invisible group opened by `open` holds only a visibility (a macro's `$vis`,
// possibly empty).
bool is_visibility_group(const Token& open);

}  // namespace lw::syn
