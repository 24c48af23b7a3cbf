#include "expand/params.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "expand/syntax_access.h"
#include "tokens/quote.h"

namespace lw::expand {

using syn::Node;
using syn::NodeKind;

namespace {

constexpr std::array<std::string_view, 30> kValueTypeNames = {
    "bool",        "str",         "u8",          "i8",          "u16",
    "i16",         "u32",         "i32",         "u64",         "i64",
    "u128",        "i128",        "f32",         "f64",         "usize",
    "isize",       "String",      "NonZeroU8",   "NonZeroI8",   "NonZeroU16",
    "NonZeroI16",  "NonZeroU32",  "NonZeroI32",  "NonZeroU64",  "NonZeroI64",
    "NonZeroU128", "NonZeroI128", "NonZeroUsize", "NonZeroIsize", "Wrapping",
};

// The binding identifier of a PatIdent node (or of the shorthand tokens of a field pattern):
// the first identifier that is not the `ref` or `mut` (or `box`) in front of it.
const Token* binding_ident(const Node& n) {
  for (const auto& e : n.children) {
    if (e.node) continue;
    const Token& t = e.token;
    if (!t.is_ident()) continue;
    if (t.is_ident("ref") || t.is_ident("mut")) continue;
    return &t;
  }
  return nullptr;
}

}  // namespace

bool is_value_type_name(std::string_view name) {
  return std::find(kValueTypeNames.begin(), kValueTypeNames.end(), name) !=
         kValueTypeNames.end();
}

RecordType RecordType::parse_from_ty(const Node& ty) {
  const Node* t = &ty;
  // References nest: `&&mut u8` is recorded like `u8`.
  while (t->kind == NodeKind::TypeRef) {
    const Node* inner = first_type_child(*t);
    if (!inner) return RecordType::Debug;
    t = inner;
  }
  if (t->kind != NodeKind::TypePath) return RecordType::Debug;
  const Node* path = path_of(*t);
  if (!path) return RecordType::Debug;
  std::vector<const Node*> segments = path_segments(*path);
  if (segments.empty()) return RecordType::Debug;
  const Token* id = segment_ident(*segments.back());
  if (id && is_value_type_name(id->ident_text())) return RecordType::Value;
  return RecordType::Debug;
}

std::vector<std::pair<Token, RecordType>> param_names(const Node& pattern,
                                                      RecordType record_type) {
  std::vector<std::pair<Token, RecordType>> out;
  // Depth first, left to right, with an explicit stack. An entry is a pattern node, or the
  // identifier of a field shorthand that the grammar kept as bare tokens.
  struct Entry {
    const Node* pat;
    const Token* ident;
    RecordType rt;
  };
  std::vector<Entry> stack{{&pattern, nullptr, record_type}};
  while (!stack.empty()) {
    Entry top = stack.back();
    stack.pop_back();
    if (!top.pat) {
      out.emplace_back(*top.ident, top.rt);
      continue;
    }
    const Node& n = *top.pat;
    switch (n.kind) {
      case NodeKind::PatIdent:
        if (const Token* id = binding_ident(n)) out.emplace_back(*id, top.rt);
        break;
      case NodeKind::PatRef:
      case NodeKind::PatGroup:  // a macro's `$p:pat`
        if (const Node* inner = first_pat_child(n)) stack.push_back({inner, nullptr, top.rt});
        break;
      case NodeKind::PatTuple:
      case NodeKind::PatTupleStruct:
        // The element patterns, pushed last first so that the first is taken first.
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
          if (it->node && syn::is_pat_kind(it->node->kind)) {
            stack.push_back({it->node.get(), nullptr, RecordType::Debug});
          }
        }
        break;
      case NodeKind::PatStruct:
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
          if (!it->node || it->node->kind != NodeKind::PatField) continue;
          const Node& field = *it->node;
          if (const Node* sub = first_pat_child(field)) {
            stack.push_back({sub, nullptr, RecordType::Debug});
          } else if (!field.token_ident("box")) {
            if (const Token* id = binding_ident(field)) {
              stack.push_back({nullptr, id, RecordType::Debug});
            }
          }
        }
        break;
      default:
        break;
    }
  }
  return out;
}

bool param_is_conditional(const Node& param) {
  for (const Node* attr : attributes(param)) {
    if (attr_is_named(*attr, "cfg") || attr_is_named(*attr, "cfg_attr")) return true;
  }
  return false;
}

std::vector<RecordedParam> recorded_params(const std::vector<const Node*>& params,
                                           bool has_self_type) {
  std::vector<RecordedParam> out;
  for (const Node* param : params) {
    const bool conditional = param_is_conditional(*param);
    std::vector<std::pair<Token, RecordType>> names;
    if (param->kind == NodeKind::Receiver) {
      names.emplace_back(Token::ident("self", node_span(*param)), RecordType::Debug);
    } else if (param->kind == NodeKind::FnParam) {
      const Node* pat = param_pat(*param);
      const Node* ty = param_type(*param);
      if (!pat || !ty) continue;
      names = param_names(*pat, RecordType::parse_from_ty(*ty));
    } else {
      continue;  // a parameter without a pattern binds nothing
    }
    for (auto& [ident, rt] : names) {
      if (has_self_type && ident.ident_text() == "_self") {
        Token exposed = Token::ident("self", ident.span);
        out.push_back(RecordedParam{std::move(exposed), std::move(ident), rt, conditional});
      } else {
        Token exposed = ident;
        out.push_back(RecordedParam{std::move(exposed), std::move(ident), rt, conditional});
      }
    }
  }
  return out;
}

TokenStream field_tokens(const RecordedParam& param) {
  // An error about the parameter's type points at its name: the generated tokens have the
  // name's position (and the call site's resolution). The `&` of the borrow has the name's own
  // span, so that the compiler sees `&name` as one expression of the user's code.
  Span at = Span::located_at(param.binding_name.span);
  Token amp = Token::punct('&', Spacing::Alone, param.binding_name.span);
  QArgs args = {{"exposed", param.exposed_name}, {"binding", param.binding_name}, {"amp", amp}};
  if (param.record_type == RecordType::Value) return quote(at, "#exposed = #binding", args);
  return quote(at, "#exposed = ::logweave::field::debug(#amp #binding)", args);
}

}  // namespace lw::expand
