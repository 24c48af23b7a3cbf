#include "source_diagnostic.h"

#include <algorithm>
#include <vector>

namespace lw::tools {

namespace {

constexpr size_t kTabWidth = 4;
// A line wider than this is shown in part: the span with this many columns around it.
constexpr size_t kLongLine = 160;
constexpr size_t kContext = 60;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string render_diagnostic(const SourceFile& file, std::string_view severity,
                              std::string_view message, Span span) {
  const SpanTable& spans = *file.spans;
  const SourcePos& start = spans.start(span);
  std::string out = file.name + ':' + std::to_string(start.line) + ':' +
                    std::to_string(start.column) + ": " + std::string(severity) + ": " +
                    std::string(message) + '\n';
  if (start.line == 0) return out + '\n';  // no position
  const std::string_view text = file.text;
  const size_t lo = std::min<size_t>(start.lo, text.size());
  size_t hi = start.hi;
  if (span.last < spans.entries.size() && span.last != span.first) {
    hi = std::max<size_t>(hi, spans.entries[span.last].hi);
  }
  hi = std::clamp<size_t>(hi, lo, text.size());
  size_t line_begin = 0;
  if (lo > 0) {
    const size_t newline = text.rfind('\n', lo - 1);
    if (newline != std::string_view::npos) line_begin = newline + 1;
  }
  // A byte order mark is not part of the first line, as the lexer and the compiler see it.
  if (line_begin == 0 && lo >= kByteOrderMark.size() && text.starts_with(kByteOrderMark)) {
    line_begin = kByteOrderMark.size();
  }
  size_t line_end = text.find('\n', lo);
  if (line_end == std::string_view::npos) line_end = text.size();
  std::string_view line = text.substr(line_begin, line_end - line_begin);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t underline_end = std::min(hi, line_begin + line.size());
  // The line as shown, one entry per column: its characters, a tab as four spaces.
  std::vector<std::string_view> columns;
  size_t caret = 0, width = 0;
  for (size_t i = 0; i < line.size();) {
    const size_t at = line_begin + i;
    size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    const size_t shown = line[i] == '\t' ? kTabWidth : 1;
    for (size_t k = 0; k < shown; ++k) {
      columns.push_back(line[i] == '\t' ? std::string_view(" ") : line.substr(i, n));
    }
    if (at < lo) caret += shown;
    if (at >= lo && at < underline_end) width += shown;
    i += n;
  }
  // A long line is cut to a window around the span, the cuts marked `...`.
  size_t from = 0, to = columns.size();
  if (columns.size() > kLongLine) {
    from = caret > kContext ? caret - kContext : 0;
    to = std::min(columns.size(), caret + std::min(width, kLongLine) + kContext);
    width = std::min(width, to - std::min(to, caret));
  }
  std::string shown_line = from > 0 ? "..." : "";
  for (size_t c = from; c < to; ++c) shown_line += columns[c];
  if (to < columns.size()) shown_line += "...";
  const size_t column = caret - from + (from > 0 ? 3 : 0);
  width = std::max<size_t>(width, 1);

  const std::string number = std::to_string(start.line);
  const std::string gutter(number.size(), ' ');
  out += gutter + " |\n";
  out += number + (shown_line.empty() ? " |" : " | " + shown_line) + '\n';
  out += gutter + " | " + std::string(column, ' ') + std::string(width, '^') + "\n\n";
  return out;
}

}  // namespace lw::tools
