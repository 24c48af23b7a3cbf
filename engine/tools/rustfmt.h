// Running rustfmt on a text: a child process found on PATH, fed through pipes (no shell).
#pragma once

#include <string>

namespace lw::tools {

enum class RustfmtOutcome {
  Formatted,  // `formatted` holds rustfmt's text
  Failed,     // rustfmt ran and did not format the text (it does not parse, say)
  Missing,    // rustfmt could not be started: not on PATH
};

// `source` formatted by `rustfmt --edition 2021`; rustfmt's own messages are dropped.
RustfmtOutcome rustfmt(const std::string& source, std::string* formatted);

}  // namespace lw::tools
