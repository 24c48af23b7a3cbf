/*
 * Each reporting method first appends to the shared diagnostics list and then returns tokens built
 * by other code, so a null list drops the records but leaves the tokens unchanged.
 */
#include "expand/emitter.h"

#include <string>
#include <utility>

#include "expand/compile_error.h"
#include "expand/track_caller.h"

namespace lw::expand {

void Emitter::record(Diagnostic::Severity severity, std::string message, Span span) const {
  if (diagnostics_) diagnostics_->push_back(Diagnostic{severity, std::move(message), span});
}

TokenStream Emitter::error(const Error& error, Delimiter delimiter) const {
  for (const Message& m : error.messages) record(Diagnostic::Severity::Error, m.text, m.start);
  return compile_error_tokens(error, delimiter);
}

TokenStream Emitter::error(std::string_view message, Span at, Delimiter delimiter) const {
  return error(Error(std::string(message), at), delimiter);
}

TokenStream Emitter::warnings(const attr::InstrumentArgs& args) const {
  for (const Error& w : args.parse_warnings) {
    for (const Message& m : w.messages) {
      // The prefix goes into the recorded text only; `args.warnings()` builds its tokens
      // separately, so rewording it here does not change them.
      record(Diagnostic::Severity::Warning, "found unrecognized input, " + m.text, m.start);
    }
  }
  return args.warnings();
}

TokenStream Emitter::track_caller_warning(Span at) const {
  record(Diagnostic::Severity::Warning, kTrackCallerWarning, at);
  // The `expand::` qualifier is needed: unqualified, the name would find this member, which would
  // call itself without end.
  return expand::track_caller_warning(at);
}

}  // namespace lw::expand
