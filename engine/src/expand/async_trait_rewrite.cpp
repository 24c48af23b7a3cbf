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

// The warning block of the unrecognised arguments, nothing when there are none (or when an
// impl block reports them); each warning is also reported.
TokenStream warnings_of(const Context& ctx) {
  if (ctx.args.parse_warnings.empty() || ctx.in_impl_block) return {};
  return ctx.emit.warnings(ctx.args);
}

// The statement holding the final async block, rebuilt around its instrumented body.
TokenStream rebuild_async_block(const AsyncShape::AsyncBlock& shape, syn::Stmt statement,
                                syn::Signature outer_sig, const Context& ctx) {
  syn::ExprAsync block_expr = shape.expr;
  TokenStream warnings = warnings_of(ctx);
  TokenStream body;
  if (syn::Block block = block_expr.block()) {
    // Errors about the future's result point at the outer function's declared return type.
    SyncEvaluation located;
    if (syn::Type ty = outer_sig.ret().ty()) located.result_span = Span::located_at(ty.span());
    TokenStream tokens = block.tokens();
    gen_block(body, BlockArg::of(tokens), outer_sig.params(), true, ctx, located);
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

// The declaration of the inner `async fn`, rebuilt instrumented; `Self` in its custom fields
// means `self_type` (where known).
TokenStream rebuild_inner_function(const AsyncShape::InnerFunction& shape,
                                   syn::TypePath self_type, const Context& ctx) {
  MaybeItemFn inner = MaybeItemFn::from_item_fn(shape.item_fn);
  Context with_self = ctx;
  with_self.self_type = self_type;
  return gen_function(inner.as_ref(), with_self);
}

}  // namespace

TokenStream gen_async(const AsyncInfo& info, const Context& ctx) {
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
      out.append(rebuild_async_block(*block, stmt, sig, ctx));
    } else if (const auto* inner = info.shape.inner_function()) {
      out.append(rebuild_inner_function(*inner, info.self_type, ctx));
    }
  }
  out.close(Span::call_site());
  return out;
}

}  // namespace lw::expand
