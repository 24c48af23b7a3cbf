// The expansion context: what every step of one function's expansion reads, passed by
// reference. The arguments are never changed on the way: a step that needs something of its
// own makes it (the custom fields rewritten for the body's variables, say) and keeps it.
//
//   args           the attribute's arguments, as parsed
//   name           the instrumented function's name (the span's name without `name = ..`)
//   self_type      the type `Self` means in custom fields: an impl's self type, given only to
//                  the inner `async fn` of an async-trait style method (a path type), else null
//   emit           where errors and warnings are recorded (emitter.h)
//   in_impl_block  a method of an instrumented impl block: the block reports the skip error
//                  and the warnings of the arguments once for all its methods, so the method
//                  does neither
//   never_returns  a function declared `-> !`: no events (`ret()` and `err()` are null)
#pragma once

#include <string_view>

#include "attr/event_args.h"
#include "attr/instrument_args.h"
#include "expand/emitter.h"
#include "syntax/views.h"

namespace lw::expand {

struct Context {
  Context(const attr::InstrumentArgs& args, std::string_view name,
          Diagnostics* diagnostics = nullptr, syn::TypePath self_type = syn::TypePath())
      : args(args), name(name), self_type(self_type), emit(diagnostics) {}

  const attr::InstrumentArgs& args;
  std::string_view name;
  syn::TypePath self_type;
  Emitter emit;
  bool in_impl_block = false;
  bool never_returns = false;

  // The return and the error event's arguments, when the function has them.
  const attr::EventArgs* ret() const {
    return args.ret_args && !never_returns ? &*args.ret_args : nullptr;
  }
  const attr::EventArgs* err() const {
    return args.err_args && !never_returns ? &*args.err_args : nullptr;
  }
};

}  // namespace lw::expand
