// Read access to the parts of function items that the expansion needs: the pieces of a
// signature, of a parameter, of an attribute, of a path and of a block. The grammar files
// decide the child layout of each node kind; these accessors are the one place that knows it
// on the expansion's side.
#pragma once

#include <string_view>
#include <vector>

#include "syntax/node.h"

namespace lw::expand {

// --- attributes ------------------------------------------------------------------------------
// Whether an Attribute node is written in inner style (`#![...]`).
bool attr_is_inner(const syn::Node& attr);
// Whether an Attribute node's path is the single identifier `name` (`#[cfg(..)]` for "cfg").
bool attr_is_named(const syn::Node& attr, std::string_view name);
// The Attribute nodes among a node's children (the attributes of a parameter, a statement, ...).
std::vector<const syn::Node*> attributes(const syn::Node& n);

// --- signatures ------------------------------------------------------------------------------
// The function's identifier (the token after `fn`), or null.
const Token* sig_ident(const syn::Node& sig);
// Whether the qualifier `kw` (`const`, `async`, `unsafe`) stands before `fn`.
bool sig_has_qualifier(const syn::Node& sig, Kw kw);
// The parameters inside the parentheses (Receiver, FnParam and BareParam nodes), in order;
// the variadic parameter is not among them.
std::vector<const syn::Node*> sig_params(const syn::Node& sig);
// The ReturnType node, or null when the signature declares none.
const syn::Node* sig_return_type(const syn::Node& sig);
// The type of a ReturnType node.
const syn::Node* return_type_type(const syn::Node& ret);
// Whether a WhereClause node holds at least one predicate.
bool where_has_predicates(const syn::Node& where);

// --- parameters ------------------------------------------------------------------------------
// The pattern and the type of a FnParam node (null if missing).
const syn::Node* param_pat(const syn::Node& param);
const syn::Node* param_type(const syn::Node& param);

// --- types, patterns and paths ---------------------------------------------------------------
// The first child node whose kind is a type kind / a pattern kind, or null.
const syn::Node* first_type_child(const syn::Node& n);
const syn::Node* first_pat_child(const syn::Node& n);
// The Path node of a TypePath, ExprPath or PatPath (or the node itself for a Path), or null.
const syn::Node* path_of(const syn::Node& n);
// The segments of a Path node, in order.
std::vector<const syn::Node*> path_segments(const syn::Node& path);
// The identifier of a PathSegment node, or null.
const Token* segment_ident(const syn::Node& segment);

// --- tokens ----------------------------------------------------------------------------------
// The span of a node's first token joined with that of its last; the call-site span for a
// node without tokens.
Span node_span(const syn::Node& n);

}  // namespace lw::expand
