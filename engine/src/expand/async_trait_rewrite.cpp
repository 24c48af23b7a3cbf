#include "expand/async_trait_rewrite.h"

#include <utility>

#include "expand/gen_block.h"
#include "expand/gen_function.h"
#include "expand/maybe_item_fn.h"
#include "expand/syntax_access.h"
#include "syntax/explicit_groups.h"
#include "tokens/quote.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

namespace {

// The outer attributes of a node (the Attribute children at its start), as written.
TokenStream attributes_of(const Node& n) {
  TokenStream out;
  for (const auto& e : n.children) {
    if (e.node && e.node->kind == NodeKind::Attribute) syn::print(*e.node, out);
  }
  return out;
}

// The warning block of the unrecognised arguments, nothing when there are none; each warning is
// also reported.
TokenStream warnings_of(const attr::InstrumentArgs& args, Diagnostics* diagnostics) {
  if (args.parse_warnings.empty()) return {};
  for (const Error& w : args.parse_warnings) {
    for (const Message& m : w.messages) {
      report(diagnostics, Diagnostic::Severity::Warning, "found unrecognized input, " + m.text,
             m.start);
    }
  }
  return args.warnings();
}

// The statement holding the final async block, rebuilt around its instrumented body.
TokenStream rebuild_async_block(const AsyncShape::AsyncBlock& shape, const Node& statement,
                                const Node& outer_sig, attr::InstrumentArgs args,
                                std::string_view name, Diagnostics* diagnostics) {
  const Node& block_expr = *shape.expr;
  TokenStream warnings = warnings_of(args, diagnostics);
  TokenStream body;
  if (const Node* block = block_expr.child(NodeKind::Block)) {
    // Errors about the future's result point at the outer function's declared return type.
    SyncEvaluation located;
    if (const Node* ret = sig_return_type(outer_sig)) {
      if (const Node* ty = return_type_type(*ret)) {
        located.result_span = Span::located_at(node_span(*ty));
      }
    }
    body = gen_block(*block, sig_params(outer_sig), true, std::move(args), name, nullptr,
                     diagnostics, located);
  }
  TokenStream future = quote("#attrs async move { #warnings #body }",
                             {{"attrs", attributes_of(block_expr)},
                              {"warnings", warnings},
                              {"body", body}});
  TokenStream out;
  if (shape.boxed) {
    // The attributes of the pinning call itself (`#[a] Box::pin(..)` as a statement).
    const Node* call = statement.child(NodeKind::ExprCall);
    if (call) out.append(attributes_of(*call));
    quote_into(out, Span::call_site(), "::std::boxed::Box::pin(#future)", {{"future", future}});
  } else {
    out.append(std::move(future));
  }
  // A `;` after the statement stays, so that the body's value does not change.
  const auto& ch = statement.children;
  if (!ch.empty() && !ch.back().node && ch.back().token.is_punct(';')) out.push(ch.back().token);
  return out;
}

// The declaration of the inner `async fn`, rebuilt instrumented.
TokenStream rebuild_inner_function(const AsyncShape::InnerFunction& shape,
                                   const std::optional<Node>& self_type,
                                   attr::InstrumentArgs args, std::string_view name,
                                   Diagnostics* diagnostics) {
  MaybeItemFn inner = MaybeItemFn::from_item_fn(*shape.item_fn);
  return gen_function(inner.as_ref(), std::move(args), name, self_type ? &*self_type : nullptr,
                      diagnostics);
}

}  // namespace

TokenStream gen_async(AsyncInfo info, attr::InstrumentArgs args,
                      std::string_view instrumented_function_name, Diagnostics* diagnostics) {
  const Node& outer = *info.outer_function;
  const Node* sig = outer.child(NodeKind::Signature);
  const Node* body = outer.child(NodeKind::Block);
  TokenStream out;
  if (!sig || !body) return out;  // from_fn answers only for items that have both

  // Attributes, visibility and signature as written; the inner attributes open the body.
  TokenStream inner_attrs;
  for (const auto& e : outer.children) {
    if (!e.node) continue;
    if (e.node->kind == NodeKind::Attribute) {
      syn::print(*e.node, attr_is_inner(*e.node) ? inner_attrs : out);
    } else if (e.node->kind == NodeKind::Visibility || e.node->kind == NodeKind::Signature) {
      syn::print(*e.node, out);
    }
  }
  out.open(Delimiter::Brace, Span::call_site());
  out.append(std::move(inner_attrs));
  for (const auto& e : body->children) {
    if (!e.node) continue;  // the body's braces
    const Node& n = *e.node;
    if (n.kind == NodeKind::Attribute) {
      syn::print(n, out);
      continue;
    }
    if (&n != info.replaced_statement) {
      syn::print_explicit(n, out);  // in braces made anew
      continue;
    }
    if (const auto* block = info.shape.async_block()) {
      out.append(rebuild_async_block(*block, n, *sig, std::move(args), instrumented_function_name,
                                     diagnostics));
    } else if (const auto* inner = info.shape.inner_function()) {
      out.append(rebuild_inner_function(*inner, info.self_type, std::move(args),
                                        instrumented_function_name, diagnostics));
    }
  }
  out.close(Span::call_site());
  return out;
}

}  // namespace lw::expand
