// What an expansion reports besides its tokens: the errors it wrote as `compile_error!`
// invocations and the warnings it wrote as deprecation blocks, each with the span the compiler
// would point at (both written by one emitter, emitter.h). The tokens alone are the macro's answer; a tool that shows an expansion
// prints these next to it.
#pragma once

#include <string>
#include <vector>

#include "tokens/span.h"
#include "tokens/token.h"

namespace lw::expand {

struct Diagnostic {
  enum class Severity { Error, Warning };
  Severity severity;
  std::string message;
  Span span;
};

using Diagnostics = std::vector<Diagnostic>;

// An expansion's tokens and what it reports.
struct Expansion {
  TokenStream tokens;
  Diagnostics diagnostics;
};

}  // namespace lw::expand
