#include "expand/async_trait_rewrite.h"

#include <utility>

#include "expand/emitter.h"
#include "expand/gen_block.h"
#include "expand/gen_function.h"
#include "expand/maybe_item_fn.h"
#include "tokens/quote.h"

namespace lw::expand {

namespace {

// The attributes written on a node, as written.
TokenStream attributes_of(syn::SyntaxView n) {
  TokenStream out;
  for (syn::Attribute a : n.attrs()) a.print(out);
  return out;
}

// The warning block of the unrecognised arguments, nothing when there are none; each warning is
// also reported.
TokenStream warnings_of(const attr::InstrumentArgs& args, Diagnostics* diagnostics) {
  if (args.parse_warnings.empty()) return {};
  return Emitter(diagnostics).warnings(args);
}

// The statement holding the final async block, rebuilt around its instrumented body.
TokenStream rebuild_async_block(const AsyncShape::AsyncBlock& shape, syn::Stmt statement,
                                syn::Signature outer_sig, attr::InstrumentArgs args,
                                std::string_view name, Diagnostics* diagnostics) {
  syn::ExprAsync block_expr = shape.expr;
  TokenStream warnings = warnings_of(args, diagnostics);
  TokenStream body;
  if (syn::Block block = block_expr.block()) {
    // Errors about the future's result point at the outer function's declared return type.
    SyncEvaluation located;
    if (syn::Type ty = outer_sig.ret().ty()) located.result_span = Span::located_at(ty.span());
    body = gen_block(block.tokens(), outer_sig.params(), true, std::move(args), name,
                     syn::TypePath(), diagnostics, located);
  }
  TokenStream future = quote("#attrs async move { #warnings #body }",
                             {{"attrs", attributes_of(block_expr)},
                              {"warnings", warnings},
                              {"body", body}});
  auto expr_stmt = statement.try_as<syn::StmtExpr>();
  TokenStream out;
  if (shape.boxed) {
    // The attributes of the pinning call itself (`#[a] Box::pin(..)` as a statement).
    if (auto call = expr_stmt.expr().try_as<syn::ExprCall>()) out.append(attributes_of(call));
    quote_into(out, Span::call_site(), "::std::boxed::Box::pin(#future)", {{"future", future}});
  } else {
    out.append(std::move(future));
  }
  // A `;` after the statement stays, so that the body's value does not change.
  if (const Token* semi = expr_stmt.semi()) out.push(*semi);
  return out;
}

// The declaration of the inner `async fn`, rebuilt instrumented.
TokenStream rebuild_inner_function(const AsyncShape::InnerFunction& shape,
                                   syn::TypePath self_type, attr::InstrumentArgs args,
                                   std::string_view name, Diagnostics* diagnostics) {
  MaybeItemFn inner = MaybeItemFn::from_item_fn(shape.item_fn);
  return gen_function(inner.as_ref(), std::move(args), name, self_type, diagnostics);
}

}  // namespace

TokenStream gen_async(AsyncInfo info, attr::InstrumentArgs args,
                      std::string_view instrumented_function_name, Diagnostics* diagnostics) {
  syn::ItemFn outer = info.outer_function;
  syn::Signature sig = outer.sig();
  syn::Block body = outer.block();
  TokenStream out;
  if (!sig || !body) return out;  // from_fn answers only for items that have both

  // Attributes, visibility and signature as written; the inner attributes open the body.
  TokenStream inner_attrs;
  for (syn::Attribute a : outer.attrs()) a.print(a.is_inner() ? inner_attrs : out);
  outer.vis().print(out);
  sig.print(out);
  out.open(Delimiter::Brace, Span::call_site());
  out.append(std::move(inner_attrs));
  for (syn::Attribute a : body.attrs()) a.print(out);
  for (syn::Stmt stmt : body.stmts()) {
    if (stmt != info.replaced_statement) {
      stmt.print_explicit(out);  // in braces made anew
      continue;
    }
    if (const auto* block = info.shape.async_block()) {
      out.append(rebuild_async_block(*block, stmt, sig, std::move(args),
                                     instrumented_function_name, diagnostics));
    } else if (const auto* inner = info.shape.inner_function()) {
      out.append(rebuild_inner_function(*inner, info.self_type, std::move(args),
                                        instrumented_function_name, diagnostics));
    }
  }
  out.close(Span::call_site());
  return out;
}

}  // namespace lw::expand
