#include "expand/async_trait_shape.h"

#include <string>
#include <utility>

#include "expand/path_text.h"

namespace lw::expand {

namespace {

// The Path of a callee that is a plain path expression (no qualified self), or null.
syn::Path plain_callee_path(syn::Expr callee) {
  auto path = callee.try_as<syn::ExprPath>();
  if (!path || path.qself()) return syn::Path();
  return path.path();
}

// Whether the path's last two segments are `Box` and `pin`.
bool is_box_pin(syn::Path path) {
  syn::ViewList<syn::PathSegment> segments = path.segments();
  if (segments.size() < 2) return false;
  const Token* box = segments[segments.size() - 2].ident();
  const Token* pin = segments.back().ident();
  return box && pin && box->ident_text() == "Box" && pin->ident_text() == "pin";
}

// An `async fn` declared by a statement directly in the body, with a body of its own.
syn::ItemFn async_fn_declared_by(syn::Stmt stmt) {
  auto item_stmt = stmt.try_as<syn::StmtItem>();
  if (!item_stmt) return syn::ItemFn();
  auto item = item_stmt.item().try_as<syn::ItemFn>();
  if (!item || !item.block()) return syn::ItemFn();
  syn::Signature sig = item.sig();
  return sig && sig.has_qualifier("async") ? item : syn::ItemFn();
}

// The type of the inner function's parameter `_self` with one reference level removed, when
// that is a path type.
syn::TypePath self_type_of(syn::ItemFn inner_fn) {
  syn::Signature sig = inner_fn.sig();
  if (!sig) return syn::TypePath();
  for (syn::SyntaxView param : sig.params()) {
    auto typed = param.try_as<syn::FnParam>();
    if (!typed) continue;
    auto pat = typed.pat().try_as<syn::PatIdent>();
    if (!pat) continue;
    const Token* id = pat.ident();
    if (!id || id->ident_text() != "_self") continue;
    syn::Type ty = typed.ty();
    if (auto ref = ty.try_as<syn::TypeRef>()) ty = ref.elem();
    if (auto path = ty.try_as<syn::TypePath>()) return path;
  }
  return syn::TypePath();
}

}  // namespace

std::optional<AsyncInfo> AsyncInfo::from_fn(syn::ItemFn item_fn) {
  syn::Signature sig = item_fn.sig();
  syn::Block body = item_fn.block();
  if (!sig || !body || sig.has_qualifier("async")) return std::nullopt;
  // The final expression: the last expression statement, other statements passed over.
  syn::StmtExpr last;
  for (syn::Stmt stmt : body.stmts()) {
    if (auto s = stmt.try_as<syn::StmtExpr>()) last = s;
  }
  syn::Expr expr = last.expr();
  if (!expr) return std::nullopt;

  AsyncInfo info;
  info.outer_function = item_fn;
  info.replaced_statement = last.cast<syn::Stmt>();
  if (auto block = expr.try_as<syn::ExprAsync>()) {
    info.shape.value = AsyncShape::AsyncBlock{block, false};
    return info;
  }

  auto pin_call = expr.try_as<syn::ExprCall>();
  if (!pin_call) return std::nullopt;
  syn::Path pin_path = plain_callee_path(pin_call.func());
  syn::ViewList<syn::Expr> pin_args = pin_call.args();
  if (!pin_path || !is_box_pin(pin_path) || pin_args.empty()) return std::nullopt;
  syn::Expr arg = pin_args.front();
  if (auto block = arg.try_as<syn::ExprAsync>()) {
    info.shape.value = AsyncShape::AsyncBlock{block, true};
    return info;
  }

  auto inner_call = arg.try_as<syn::ExprCall>();
  if (!inner_call) return std::nullopt;
  syn::Path inner_path = plain_callee_path(inner_call.func());
  if (!inner_path) return std::nullopt;
  std::string inner_name = path_to_string(inner_path);
  for (syn::Stmt stmt : body.stmts()) {
    syn::ItemFn inner = async_fn_declared_by(stmt);
    if (!inner) continue;
    const Token* id = inner.sig().ident();
    if (!id || id->ident_text() != inner_name) continue;
    info.shape.value = AsyncShape::InnerFunction{inner};
    info.replaced_statement = stmt;
    info.self_type = self_type_of(inner);
    return info;
  }
  return std::nullopt;
}

}  // namespace lw::expand
