#include "expand/params.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "tokens/quote.h"

namespace lw::expand {

namespace {

// Compared as plain text, with no type resolution: a parameter whose type is an alias `Id` of
// `u64` is recorded as Debug. The written size must grow with the list.
constexpr std::array<std::string_view, 30> kValueTypeNames = {
    "bool",        "str",         "u8",          "i8",          "u16",
    "i16",         "u32",         "i32",         "u64",         "i64",
    "u128",        "i128",        "f32",         "f64",         "usize",
    "isize",       "String",      "NonZeroU8",   "NonZeroI8",   "NonZeroU16",
    "NonZeroI16",  "NonZeroU32",  "NonZeroI32",  "NonZeroU64",  "NonZeroI64",
    "NonZeroU128", "NonZeroI128", "NonZeroUsize", "NonZeroIsize", "Wrapping",
};

}  // namespace

bool is_value_type_name(std::string_view name) {
  return std::find(kValueTypeNames.begin(), kValueTypeNames.end(), name) !=
         kValueTypeNames.end();
}

// Debug is the answer wherever a piece is missing. For `&std::num::NonZeroU8` the loop strips the
// `&` and the last of the segments `std`, `num`, `NonZeroU8` matches, giving Value. `Option<u8>`
// gives Debug, because generic arguments are not looked at.
RecordType RecordType::parse_from_ty(syn::Type ty) {
  syn::Type t = ty;
  // References nest: `&&mut u8` is recorded like `u8`.
  while (auto ref = t.try_as<syn::TypeRef>()) {
    syn::Type inner = ref.elem();
    if (!inner) return RecordType::Debug;
    t = inner;
  }
  auto path_type = t.try_as<syn::TypePath>();
  if (!path_type) return RecordType::Debug;
  syn::Path path = path_type.path();
  if (!path) return RecordType::Debug;
  syn::ViewList<syn::PathSegment> segments = path.segments();
  if (segments.empty()) return RecordType::Debug;
  const Token* id = segments.back().ident();
  if (id && is_value_type_name(id->ident_text())) return RecordType::Value;
  return RecordType::Debug;
}

std::vector<std::pair<Token, RecordType>> param_names(syn::Pat pattern, RecordType record_type) {
  std::vector<std::pair<Token, RecordType>> out;
  // Depth first, left to right, with an explicit stack.
  struct Entry {
    syn::Pat pat;
    RecordType rt;
  };
  std::vector<Entry> stack{{pattern, record_type}};
  while (!stack.empty()) {
    Entry top = stack.back();
    stack.pop_back();
    syn::Pat n = top.pat;
    if (!n) continue;
    // The element patterns are pushed last first, so that the first is taken first.
    auto push_reversed = [&stack](const syn::ViewList<syn::Pat>& list) {
      std::vector<syn::Pat> elems = list.to_vector();
      for (size_t i = elems.size(); i-- > 0;) stack.push_back({elems[i], RecordType::Debug});
    };
    switch (n.kind()) {
      case syn::NodeKind::PatIdent:
        if (const Token* id = n.cast<syn::PatIdent>().ident()) out.emplace_back(*id, top.rt);
        break;
      case syn::NodeKind::PatRef:
        stack.push_back({n.cast<syn::PatRef>().pat(), top.rt});
        break;
      case syn::NodeKind::PatGroup:  // a macro's `$p:pat`
        stack.push_back({n.cast<syn::PatGroup>().pat(), top.rt});
        break;
      case syn::NodeKind::PatTuple:
        push_reversed(n.cast<syn::PatTuple>().elems());
        break;
      case syn::NodeKind::PatTupleStruct:
        push_reversed(n.cast<syn::PatTupleStruct>().elems());
        break;
      case syn::NodeKind::PatStruct: {
        std::vector<syn::PatField> fields = n.cast<syn::PatStruct>().fields().to_vector();
        for (size_t i = fields.size(); i-- > 0;) {
          stack.push_back({fields[i].pat(), RecordType::Debug});
        }
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// The condition itself is not evaluated, its presence is enough. `cfg_attr` counts too, as it can
// expand to a `cfg`.
bool param_is_conditional(syn::SyntaxView param) {
  for (syn::Attribute attr : param.attrs()) {
    if (attr.is_named("cfg") || attr.is_named("cfg_attr")) return true;
  }
  return false;
}

std::vector<RecordedParam> recorded_params(const ParamList& params, bool has_self_type) {
  std::vector<RecordedParam> out;
  for (syn::SyntaxView param : params) {
    const bool conditional = param_is_conditional(param);
    std::vector<std::pair<Token, RecordType>> names;
    if (param.is(syn::NodeKind::Receiver)) {
      names.emplace_back(Token::ident("self", param.span()), RecordType::Debug);
    } else if (auto typed = param.try_as<syn::FnParam>()) {
      syn::Pat pat = typed.pat();
      syn::Type ty = typed.ty();
      if (!pat || !ty) continue;
      names = param_names(pat, RecordType::parse_from_ty(ty));
    } else {
      continue;  // a parameter without a pattern binds nothing
    }
    for (auto& [ident, rt] : names) {
      // For `_self: Foo` the exposed name is `self` and the binding stays `_self`, so `skip(self)`
      // matches it and the field reads `self = ::logweave::field::debug(&_self)`. The exposed
      // token is made first because `ident` is moved from afterwards.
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
  // span, so that the compiler sees `&name` as one expression of the user's code. A plain
  // value is recorded by the expansion itself, as a custom field's value is: inside the
  // framework's macro, the error of a type that is no value (`Wrapping<NotAValue>`, a type of
  // the user's named `String`) would be reported at the attribute.
  Span at = Span::located_at(param.binding_name.span);
  Token amp = Token::punct('&', Spacing::Alone, param.binding_name.span);
  QArgs args = {{"exposed", param.exposed_name}, {"binding", param.binding_name}, {"amp", amp}};
  if (param.record_type == RecordType::Value) {
    return quote(at, "#exposed = ::logweave::field::Value::to_field_value(#amp #binding)", args);
  }
  return quote(at, "#exposed = ::logweave::field::debug(#amp #binding)", args);
}

}  // namespace lw::expand
