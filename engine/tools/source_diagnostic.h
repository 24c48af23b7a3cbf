// Diagnostics shown as the compiler shows them: the position and the message on the first
// line, then the source line under a line-number gutter and carets under the span.
//
//   f.rs:3:19: error: attempting to skip non-existent parameter
//     |
//   3 | #[instrument(skip(nope))]
//     |                   ^^^^
//
// The first line is always `FILE:LINE:COL: SEVERITY: MESSAGE` (the column counted in
// characters, 1-based), for tools that read it. Tabs in the source line show as four spaces;
// a span that runs past its first line is underlined to the end of that line; a line of more
// than 160 columns is shown around the span, cut off with `...`. A span without a position
// (the call site) gets the first line alone, at 0:0.
#pragma once

#include <string>
#include <string_view>

#include "tokens/lexer.h"
#include "tokens/span.h"

namespace lw::tools {

struct SourceFile {
  std::string name;  // as shown: the path given, `<stdin>` for standard input
  std::string_view text;
  const SpanTable* spans;
};

// The diagnostic's text, ending with an empty line. `severity` is "error", "warning" or
// "note"; `span` may be a joined span (first token to last).
std::string render_diagnostic(const SourceFile& file, std::string_view severity,
                              std::string_view message, Span span);

}  // namespace lw::tools
