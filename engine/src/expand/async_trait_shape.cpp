#include "expand/async_trait_shape.h"

#include <string>
#include <utility>
#include <vector>

#include "expand/path_text.h"
#include "expand/syntax_access.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

namespace {

// The statements of a Block node, in order (its inner attributes left out).
std::vector<const Node*> block_statements(const Node& block) {
  std::vector<const Node*> out;
  for (const auto& e : block.children) {
    if (e.node && syn::is_stmt_kind(e.node->kind)) out.push_back(e.node.get());
  }
  return out;
}

// The expression of a StmtExpr node.
const Node* stmt_expression(const Node& stmt) {
  return stmt.child_if([](NodeKind k) { return syn::is_expr_kind(k); });
}

// The callee and the arguments of an ExprCall node (outer attributes of the call come first
// among its children and are neither).
struct CallParts {
  const Node* callee = nullptr;
  std::vector<const Node*> args;
};

CallParts call_parts(const Node& call) {
  CallParts parts;
  for (const auto& e : call.children) {
    if (!e.node || e.node->kind == NodeKind::Attribute) continue;
    if (!parts.callee) {
      parts.callee = e.node.get();
    } else {
      parts.args.push_back(e.node.get());
    }
  }
  return parts;
}

// The Path of a callee that is a plain path expression (no qualified self), or null.
const Node* plain_callee_path(const Node& callee) {
  if (callee.kind != NodeKind::ExprPath || callee.child(NodeKind::QSelf)) return nullptr;
  return path_of(callee);
}

// Whether the path's last two segments are `Box` and `pin`.
bool is_box_pin(const Node& path) {
  std::vector<const Node*> segments = path_segments(path);
  if (segments.size() < 2) return false;
  const Token* box = segment_ident(*segments[segments.size() - 2]);
  const Token* pin = segment_ident(*segments.back());
  return box && pin && box->ident_text() == "Box" && pin->ident_text() == "pin";
}

// An `async fn` declared by a statement directly in the body, with a body of its own.
const Node* async_fn_declared_by(const Node& stmt) {
  if (stmt.kind != NodeKind::StmtItem) return nullptr;
  const Node* item = stmt.child(NodeKind::ItemFn);
  if (!item || !item->child(NodeKind::Block)) return nullptr;
  const Node* sig = item->child(NodeKind::Signature);
  return sig && sig_has_qualifier(*sig, "async") ? item : nullptr;
}

// The binding identifier of a PatIdent node: the first identifier after `ref` and `mut`.
const Token* pat_binding_ident(const Node& pat) {
  for (const auto& e : pat.children) {
    if (e.node) break;  // the sub-pattern after `@`
    if (!e.token.is_ident() || e.token.is_ident("ref") || e.token.is_ident("mut")) continue;
    return &e.token;
  }
  return nullptr;
}

// The type of the inner function's parameter `_self` with one reference level removed, when
// that is a path type.
std::optional<Node> self_type_of(const Node& inner_fn) {
  const Node* sig = inner_fn.child(NodeKind::Signature);
  if (!sig) return std::nullopt;
  for (const Node* param : sig_params(*sig)) {
    if (param->kind != NodeKind::FnParam) continue;
    const Node* pat = param_pat(*param);
    if (!pat || pat->kind != NodeKind::PatIdent) continue;
    const Token* id = pat_binding_ident(*pat);
    if (!id || id->ident_text() != "_self") continue;
    const Node* ty = param_type(*param);
    if (ty && ty->kind == NodeKind::TypeRef) ty = first_type_child(*ty);
    if (ty && ty->kind == NodeKind::TypePath) return *ty;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AsyncInfo> AsyncInfo::from_fn(const Node& item_fn) {
  const Node* sig = item_fn.child(NodeKind::Signature);
  const Node* body = item_fn.child(NodeKind::Block);
  if (!sig || !body || sig_has_qualifier(*sig, "async")) return std::nullopt;
  std::vector<const Node*> stmts = block_statements(*body);

  // The final expression: the last expression statement, other statements passed over.
  const Node* last = nullptr;
  for (auto it = stmts.rbegin(); it != stmts.rend(); ++it) {
    if ((*it)->kind == NodeKind::StmtExpr) {
      last = *it;
      break;
    }
  }
  const Node* expr = last ? stmt_expression(*last) : nullptr;
  if (!expr) return std::nullopt;

  AsyncInfo info;
  info.outer_function = &item_fn;
  info.replaced_statement = last;
  if (expr->kind == NodeKind::ExprAsync) {
    info.shape.value = AsyncShape::AsyncBlock{expr, false};
    return info;
  }

  if (expr->kind != NodeKind::ExprCall) return std::nullopt;
  CallParts pin_call = call_parts(*expr);
  const Node* pin_path = pin_call.callee ? plain_callee_path(*pin_call.callee) : nullptr;
  if (!pin_path || !is_box_pin(*pin_path) || pin_call.args.empty()) return std::nullopt;
  const Node* arg = pin_call.args.front();
  if (arg->kind == NodeKind::ExprAsync) {
    info.shape.value = AsyncShape::AsyncBlock{arg, true};
    return info;
  }

  if (arg->kind != NodeKind::ExprCall) return std::nullopt;
  CallParts inner_call = call_parts(*arg);
  const Node* inner_path = inner_call.callee ? plain_callee_path(*inner_call.callee) : nullptr;
  if (!inner_path) return std::nullopt;
  std::string inner_name = path_to_string(*inner_path);
  for (const Node* stmt : stmts) {
    const Node* inner = async_fn_declared_by(*stmt);
    if (!inner) continue;
    const Token* id = sig_ident(*inner->child(NodeKind::Signature));
    if (!id || id->ident_text() != inner_name) continue;
    info.shape.value = AsyncShape::InnerFunction{inner};
    info.replaced_statement = stmt;
    info.self_type = self_type_of(*inner);
    return info;
  }
  return std::nullopt;
}

}  // namespace lw::expand
