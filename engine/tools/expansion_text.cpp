#include "expansion_text.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "rustfmt.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

namespace lw::tools {

namespace {

// The snippets go to rustfmt as one file: each after a marker item, inside as many modules as
// its indentation has levels, so that rustfmt breaks its lines for the width it will have.
//
//   struct __LwSnippet0;
//   mod __lw { <snippet 0> }
//   struct __LwSnippet1;
//   <snippet 1>
//   struct __LwSnippetEnd;
constexpr std::string_view kMarker = "__LwSnippet";

size_t level_of(std::string_view indent) {
  size_t columns = 0;
  for (char c : indent) columns += c == '\t' ? 4 : 1;
  return (columns + 2) / 4;
}

std::string batch_text(const std::vector<std::string>& printed, const std::vector<size_t>& levels,
                       const std::vector<size_t>& which) {
  std::string out;
  for (size_t k = 0; k < which.size(); ++k) {
    const size_t i = which[k];
    out += "struct " + std::string(kMarker) + std::to_string(k) + ";\n";
    for (size_t l = 0; l < levels[i]; ++l) out += "mod __lw {\n";
    out += printed[i];
    out += '\n';
    for (size_t l = 0; l < levels[i]; ++l) out += "}\n";
  }
  out += "struct " + std::string(kMarker) + "End;\n";
  return out;
}

const Token* next_tree(const Token* t) { return t->is_open() ? t + t->match + 1 : t + 1; }

// The lines of formatted[lo, hi) strictly between its first and its last newline, blank lines
// at either end dropped, their indentation common to all replaced by `indent` (none on the
// first line); `verbatim(pos)` tells the lines that start inside a literal, left alone.
template <typename Verbatim>
std::string reindent(std::string_view formatted, size_t lo, size_t hi, const std::string& indent,
                     Verbatim verbatim) {
  const size_t first = formatted.find('\n', lo);
  const size_t last = formatted.rfind('\n', hi == 0 ? 0 : hi - 1);
  if (first == std::string_view::npos || last == std::string_view::npos || last <= first ||
      last >= hi) {
    return {};
  }
  struct Line {
    size_t begin, end;
    bool verbatim;
  };
  std::vector<Line> lines;
  for (size_t b = first + 1; b <= last;) {
    size_t e = formatted.find('\n', b);
    if (e == std::string_view::npos || e > last) e = last;
    lines.push_back({b, e, verbatim(b)});
    b = e + 1;
  }
  auto blank = [&formatted](const Line& l) {
    return !l.verbatim && formatted.substr(l.begin, l.end - l.begin).find_first_not_of(" \t\r") ==
                              std::string_view::npos;
  };
  while (!lines.empty() && blank(lines.back())) lines.pop_back();
  size_t skip = 0;
  while (skip < lines.size() && blank(lines[skip])) ++skip;
  size_t common = std::string_view::npos;
  for (size_t j = skip; j < lines.size(); ++j) {
    if (lines[j].verbatim || blank(lines[j])) continue;
    std::string_view s = formatted.substr(lines[j].begin, lines[j].end - lines[j].begin);
    common = std::min(common, s.find_first_not_of(" \t"));
  }
  if (common == std::string_view::npos) common = 0;
  std::string out;
  for (size_t j = skip; j < lines.size(); ++j) {
    std::string_view s = formatted.substr(lines[j].begin, lines[j].end - lines[j].begin);
    if (j > skip) out += '\n';
    if (lines[j].verbatim) {
      out += s;
    } else if (!blank(lines[j])) {
      if (j > skip) out += indent;
      out += s.substr(std::min(common, s.size()));
    }
  }
  return out;
}

// Splits rustfmt's text of `batch_text(..., which)` into the snippets' texts; false when it
// does not have the expected shape.
bool split_batch(const std::string& formatted, const std::vector<Snippet>& snippets,
                 const std::vector<size_t>& levels, const std::vector<size_t>& which,
                 std::vector<std::string>& texts) {
  SpanTable spans;
  Expected<TokenStream> lexed = lex(formatted, spans);
  if (!lexed.ok()) return false;
  const TokenStream& stream = *lexed;
  const Token* begin = stream.tokens().data();
  const Token* end = begin + stream.size();
  // The byte ranges of the literals, in order: lines starting inside one are verbatim.
  std::vector<std::pair<uint32_t, uint32_t>> literals;
  for (const Token& t : stream.tokens()) {
    if (t.is_literal()) {
      const SourcePos& p = spans.start(t.span);
      literals.emplace_back(p.lo, p.hi);
    }
  }
  auto verbatim = [&literals](size_t pos) {
    auto it = std::upper_bound(literals.begin(), literals.end(), pos,
                               [](size_t v, const auto& r) { return v < r.first; });
    return it != literals.begin() && std::prev(it)->first < pos && pos < std::prev(it)->second;
  };
  // The markers: `struct __LwSnippetK ;` at the top level.
  std::vector<const Token*> markers;
  for (const Token* p = begin; p < end; p = next_tree(p)) {
    if (p->is_ident("struct") && end - p >= 3 && p[1].is_ident() &&
        std::string_view(p[1].text).substr(0, kMarker.size()) == kMarker && p[2].is_punct(';')) {
      const std::string expected =
          std::string(kMarker) +
          (markers.size() == which.size() ? std::string("End") : std::to_string(markers.size()));
      if (p[1].text.view() != expected) return false;
      markers.push_back(p);
    }
  }
  if (markers.size() != which.size() + 1) return false;
  for (size_t k = 0; k < which.size(); ++k) {
    const size_t i = which[k];
    const Token* b = markers[k] + 3;
    const Token* e = markers[k + 1];
    size_t lo = spans.start(markers[k][2].span).hi;
    size_t hi = spans.start(e->span).lo;
    for (size_t l = 0; l < levels[i]; ++l) {
      if (e - b < 3 || !b[0].is_ident("mod") || !b[1].is_ident("__lw") ||
          !b[2].is_open(Delimiter::Brace) || next_tree(b + 2) != e) {
        return false;
      }
      const Token& open = b[2];
      const Token& close = b[2 + open.match];
      lo = spans.start(open.span).hi;
      hi = spans.start(close.span).lo;
      e = b + 2 + open.match;
      b = b + 3;
    }
    texts[i] = reindent(formatted, lo, hi, snippets[i].indent, verbatim);
  }
  return true;
}

// The comments of a gap between two tokens of the source, joined as they stood (a newline
// between two when the source had one); empty when the gap holds anything but whitespace
// and comments. `line` tells whether the last one is a line comment, `own_line` whether a
// newline comes before the first.
std::string gap_comments(std::string_view gap, bool& line, bool& own_line) {
  std::string out;
  bool newline = false;
  size_t i = 0;
  line = false;
  own_line = false;
  while (i < gap.size()) {
    const char c = gap[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      newline = newline || c == '\n';
      ++i;
      continue;
    }
    if (gap.substr(i, 2) == "//") {
      size_t end = gap.find('\n', i);
      if (end == std::string_view::npos) end = gap.size();
      std::string_view comment = gap.substr(i, end - i);
      if (!comment.empty() && comment.back() == '\r') comment.remove_suffix(1);
      if (out.empty()) own_line = newline;
      if (!out.empty()) out += newline ? '\n' : ' ';
      out += comment;
      line = true;
      newline = false;
      i = end;
    } else if (gap.substr(i, 2) == "/*") {
      size_t depth = 0, j = i;
      do {
        if (gap.substr(j, 2) == "/*") {
          ++depth;
          j += 2;
        } else if (gap.substr(j, 2) == "*/") {
          --depth;
          j += 2;
        } else {
          ++j;
        }
      } while (depth > 0 && j < gap.size());
      if (depth > 0) return {};
      if (out.empty()) own_line = newline;
      if (!out.empty()) out += newline ? '\n' : ' ';
      out += gap.substr(i, j - i);
      line = false;
      newline = false;
      i = j;
    } else {
      return {};
    }
  }
  return out;
}

bool is_doc_comment(std::string_view text) {
  return text.substr(0, 3) == "///" || text.substr(0, 3) == "//!" || text.substr(0, 3) == "/**" ||
         text.substr(0, 3) == "/*!";
}

// The token printer's text of `s` with the comments of `source` within [range_lo, range_hi)
// put back (see CommentSource): each comment once, a line comment followed by a newline.
std::string printed_with_comments(const TokenStream& s, const CommentSource& source,
                                  size_t range_lo, size_t range_hi) {
  const SpanTable& spans = *source.spans;
  const std::vector<Token>& t = s.tokens();
  auto input = [&spans](const Token& k) {
    return !k.span.is_call_site() && !k.span.is_joined() && k.span.first < spans.entries.size();
  };
  auto text_of = [&](uint32_t lo, uint32_t hi) {
    lo = std::min<uint32_t>(lo, static_cast<uint32_t>(source.text.size()));
    hi = std::clamp<uint32_t>(hi, lo, static_cast<uint32_t>(source.text.size()));
    return source.text.substr(lo, hi - lo);
  };
  std::string out;
  std::vector<Token> run;
  // The doc comments written and the tokens whose preceding comments are written (their
  // span indices).
  std::unordered_set<uint32_t> docs_used, gaps_used;
  bool after_line_comment = false;
  auto separate = [&]() {
    if (!out.empty()) out += after_line_comment ? '\n' : ' ';
    after_line_comment = false;
  };
  auto flush = [&]() {
    if (run.empty()) return;
    separate();
    out += print_source(TokenStream(std::move(run)));
    run.clear();
  };
  auto unused = [](const std::unordered_set<uint32_t>& used, uint32_t index) {
    return used.count(index) == 0;
  };
  for (size_t i = 0; i < t.size();) {
    const Token& k = t[i];
    // The comments just before the token in the source, at its first appearance here.
    if (input(k) && k.span.first >= 2 && unused(gaps_used, k.span.first) &&
        !(i > 0 && t[i - 1].is_punct() && t[i - 1].spacing == Spacing::Joint)) {
      const SourcePos& a = spans.entries[k.span.first - 1];
      const SourcePos& b = spans.entries[k.span.first];
      gaps_used.insert(k.span.first);
      bool line = false, own_line = false;
      std::string comments = a.hi >= range_lo && b.lo <= range_hi && b.lo > a.hi
                                 ? gap_comments(text_of(a.hi, b.lo), line, own_line)
                                 : "";
      if (!comments.empty()) {
        flush();
        after_line_comment = after_line_comment || own_line;
        separate();
        out += comments;
        after_line_comment = line;
      }
    }
    if (input(k) && k.is_punct('#') && unused(docs_used, k.span.first)) {
      const SourcePos& p = spans.entries[k.span.first];
      std::string_view written = text_of(p.lo, p.hi);
      size_t j = i;
      while (j < t.size() && t[j].span == k.span) ++j;
      if (is_doc_comment(written) && (j - i == 6 || j - i == 7) && t[j - 1].is_close()) {
        flush();
        separate();
        if (!written.empty() && written.back() == '\r') written.remove_suffix(1);
        out += written;
        after_line_comment = written.substr(0, 2) == "//";
        docs_used.insert(k.span.first);
        i = j;
        continue;
      }
    }
    run.push_back(k);
    ++i;
  }
  flush();
  if (after_line_comment) out += '\n';
  return out;
}

}  // namespace

SnippetTexts snippet_texts(const std::vector<Snippet>& snippets, const CommentSource* comments) {
  SnippetTexts out;
  std::vector<std::string> printed, commented;
  std::vector<size_t> levels;
  for (const Snippet& s : snippets) {
    printed.push_back(print_source(s.tokens));
    commented.push_back(comments && comments->spans
                            ? printed_with_comments(s.tokens, *comments, s.source_lo, s.source_hi)
                            : printed.back());
    levels.push_back(level_of(s.indent));
  }
  out.texts = printed;
  if (snippets.empty()) return out;
  auto run = [&](const std::vector<size_t>& which, const std::vector<std::string>& texts) {
    std::string formatted;
    RustfmtOutcome r = rustfmt(batch_text(texts, levels, which), &formatted);
    if (r == RustfmtOutcome::Formatted) {
      std::vector<std::string> split = out.texts;
      if (split_batch(formatted, snippets, levels, which, split)) {
        out.texts = std::move(split);
        return RustfmtOutcome::Formatted;
      }
      return RustfmtOutcome::Failed;
    }
    return r;
  };
  std::vector<size_t> all(snippets.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  RustfmtOutcome r = run(all, commented);
  if (r != RustfmtOutcome::Failed) return out;  // formatted, or rustfmt not on PATH
  for (size_t i = 0; i < snippets.size(); ++i) {
    if (snippets.size() > 1 && run({i}, commented) == RustfmtOutcome::Formatted) continue;
    if (commented[i] != printed[i] && run({i}, printed) == RustfmtOutcome::Formatted) continue;
    out.unformatted.push_back(i);
  }
  return out;
}

std::string line_indent(std::string_view source, size_t at) {
  at = std::min(at, source.size());
  size_t begin = 0;
  if (at > 0) {
    const size_t newline = source.rfind('\n', at - 1);
    if (newline != std::string_view::npos) begin = newline + 1;
  }
  size_t end = begin;
  while (end < source.size() && (source[end] == ' ' || source[end] == '\t')) ++end;
  return std::string(source.substr(begin, end - begin));
}

std::string splice(std::string_view source, const std::vector<Replacement>& replacements) {
  std::string out;
  out.reserve(source.size());
  size_t at = 0;
  for (const Replacement& r : replacements) {
    out.append(source.substr(at, r.lo - at));
    out += r.text;
    at = r.hi;
  }
  out.append(source.substr(at));
  return out;
}

}  // namespace lw::tools
