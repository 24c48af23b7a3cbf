// Parameter capture: which variables a parameter list binds, how each is recorded in the span
// (as a plain value or through the debug wrapper), and the span-field tokens of each.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "syntax/views.h"
#include "tokens/token.h"

namespace lw::expand {

// How a binding is recorded: `RecordType::Value` as the variable itself, `RecordType::Debug`
// through `::logweave::field::debug(&x)`.
struct RecordType {
  enum Variant : uint8_t { Value, Debug };
  Variant variant;

  constexpr RecordType(Variant v) : variant(v) {}  // NOLINT: implicit, `RecordType::Value`

  // From a declared type alone: a path type whose last segment is one of the value-type names
  // gives Value, a reference gives what its referenced type gives, anything else Debug.
  static RecordType parse_from_ty(syn::Type ty);

  friend constexpr bool operator==(RecordType a, RecordType b) = default;
};

// Whether `name` is one of the value-type names (`u8`, `str`, `String`, `NonZeroU8`, ...).
bool is_value_type_name(std::string_view name);

// The bindings of a pattern, depth first and left to right, each with its record type:
// identifier patterns give their identifier with `record_type`, reference patterns and
// invisible groups (a macro's `$p:pat`) pass `record_type` through, the elements of struct, tuple and tuple-struct patterns are recorded
// with RecordType::Debug, every other pattern binds nothing that is recorded.
std::vector<std::pair<Token, RecordType>> param_names(syn::Pat pattern,
                                                      RecordType record_type);

struct RecordedParam {
  Token exposed_name;  // compared with `skip(...)` and `fields(...)`, the field's name
  Token binding_name;  // the variable holding the value
  RecordType record_type;
  // The parameter carries a `cfg` or `cfg_attr` attribute, so it may be compiled out: it is
  // never put in the span (the variable might not exist), but `skip(...)` may still name it.
  bool conditional = false;
};

// A function's parameters: Receiver, FnParam and BareParam nodes (`Signature::params()`).
using ParamList = syn::ViewList<syn::SyntaxView>;

// Whether a parameter (Receiver, FnParam or BareParam node) carries a `cfg` or `cfg_attr`
// attribute.
bool param_is_conditional(syn::SyntaxView param);

// The bindings of a parameter list (Receiver, FnParam and BareParam nodes), in order. A
// receiver is recorded as `self` with the span of the whole receiver. With `has_self_type`, a
// binding named `_self` is exposed as `self` (spanned like `_self`). Bindings of conditional
// parameters are among them, marked.
std::vector<RecordedParam> recorded_params(const ParamList& params,
                                           bool has_self_type);

// `a = ::logweave::field::Value::to_field_value(&a)` (a plain value), or
// `b = ::logweave::field::debug(&b)`; the generated tokens are located at the name.
TokenStream field_tokens(const RecordedParam& param);

}  // namespace lw::expand
