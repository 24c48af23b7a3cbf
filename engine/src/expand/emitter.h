// The one way the expansion reports an error or a warning: each call records the diagnostic
// (in the list given, when there is one) and gives the tokens that make the compiler report
// the same message at the same place, so that the two cannot drift apart.
//
//   error      `compile_error! { "message" }` per message (compile_error.h); in parentheses,
//              `compile_error!("message")`, where the tokens stand as an expression
//   warnings   the warning block of the arguments' unrecognised tokens
//              (`InstrumentArgs::warnings`: `{}` when there are none), each a warning
//   track_caller_warning  the block of the `#[track_caller]` warning (track_caller.h)
#pragma once

#include <string_view>

#include "attr/instrument_args.h"
#include "expand/diagnostics.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace lw::expand {

class Emitter {
 public:
  // Records into `diagnostics` when it is not null.
  explicit Emitter(Diagnostics* diagnostics) : diagnostics_(diagnostics) {}

  TokenStream error(const Error& error, Delimiter delimiter = Delimiter::Brace) const;
  TokenStream error(std::string_view message, Span at,
                    Delimiter delimiter = Delimiter::Brace) const;
  TokenStream warnings(const attr::InstrumentArgs& args) const;
  TokenStream track_caller_warning(Span at) const;

 private:
  void record(Diagnostic::Severity severity, std::string message, Span span) const;

  Diagnostics* diagnostics_;
};

}  // namespace lw::expand
