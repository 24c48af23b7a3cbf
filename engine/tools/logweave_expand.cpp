// logweave-expand: the engine from the command line. `logweave-expand --help` tells how to
// use it (kHelp below). The entry is `lw_expand_main` (logweave_expand.h): `main.cpp` calls it
// in the CMake build, the Rust `main` of `logweave-expand/` in cargo's.
#include "logweave_expand.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "annotate.h"
#include "entry/instrument.h"
#include "expand/file_expansion.h"
#include "expansion_text.h"
#include "impl_methods.h"
#include "source_diagnostic.h"
#include "syntax/grammar.h"
#include "tokens/dump.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

namespace {

using lw::expand::Diagnostic;
using lw::expand::ExpandedItem;
using lw::expand::FileExpansion;

// Exit status.
constexpr int kOk = 0;
constexpr int kInputError = 1;  // an error in the input, reported on standard error
constexpr int kUsage = 2;       // bad command line, unreadable file, failed write
constexpr int kNotFound = 3;    // --only NAME: no instrumented function of that name
constexpr int kInternal = 4;    // a failure of the tool itself (reported)

// The tool's version: that of its crate, logweave-expand/Cargo.toml (scripts/test-cli.sh
// checks that they agree).
constexpr const char* kVersion = "0.1.0";

// Shared by usage_error, which writes it to standard error, and --help, which writes it to
// standard output in front of kHelp.
constexpr const char* kSynopsis =
    "usage: logweave-expand [--only NAME]... FILE\n"
    "       logweave-expand --help | --version\n";

// Written by hand beside the option chain in run_command_line: nothing derives one from the other,
// so an option added, renamed or restricted there has to be changed here too.
constexpr const char* kHelp =
    "Shows what #[instrument] makes of the functions of a Rust source file.\n"
    "\n"
    "FILE is printed with every function that carries #[instrument] or #[instrument(...)]\n"
    "(also written #[logweave_attributes::instrument...]), at any depth: in impls, traits,\n"
    "modules and function bodies, replaced by its expansion; an impl block that carries it\n"
    "is printed with every method it instruments expanded. The rest of the file is printed\n"
    "as written, comments included: a file without such functions comes out byte for byte\n"
    "as it went in. Each expansion is formatted by rustfmt when rustfmt is on PATH, at the\n"
    "indentation of the function it replaces, with the function's comments put back before\n"
    "the tokens they stood before; without rustfmt (or where it fails) it is printed on one\n"
    "line by the token printer, without comments.\n"
    "\n"
    "FILE `-` reads standard input (shown as <stdin> in messages).\n"
    "\n"
    "Options:\n"
    "  --only NAME    print only the expansion of the instrumented functions called NAME,\n"
    "                 one after the other: methods included, those of an impl block that\n"
    "                 carries the attribute too. NAME may be qualified by the enclosing\n"
    "                 modules, impl self types and traits: Type::name, module::Type::name.\n"
    "                 May be given more than once.\n"
    "  -h, --help     print this help\n"
    "  -V, --version  print the version\n"
    "  --             end of options (for a FILE that starts with `-`)\n"
    "\n"
    "The macro's errors and warnings go to standard error as the compiler shows them:\n"
    "\n"
    "  f.rs:3:19: error: attempting to skip non-existent parameter\n"
    "    |\n"
    "  3 | #[instrument(skip(nope))]\n"
    "    |                   ^^^^\n"
    "\n"
    "the first line always FILE:LINE:COL: error: MESSAGE (or warning:), the column counted\n"
    "in characters from 1. An error's expansion is printed all the same: it holds the\n"
    "compile_error! that the compiler would report. A file that the engine's grammar does not\n"
    "read as a whole gets a warning, and its attributes are found by their tokens.\n"
    "\n"
    "Testing modes (what the engine's own tests and gates compare):\n"
    "  logweave-expand --raw [--spans] [--only NAME]... FILE\n"
    "  logweave-expand --dump-tokens [--spans] FILE\n"
    "  logweave-expand --reprint [--spans] FILE\n"
    "  logweave-expand --annotate ATTR [--edition YEAR] FILE\n"
    "\n"
    "  --raw          print the result as canonical token text, without rustfmt: the\n"
    "                 whole file on one line, or with --only each expansion on its own\n"
    "  --dump-tokens  print the tokens of FILE, one token tree per line, and nothing else\n"
    "  --reprint      parse FILE as a source file and print the syntax tree's tokens in the\n"
    "                 --dump-tokens format\n"
    "  --spans        with --dump-tokens or --reprint: end each line with @LINE:COLUMN;\n"
    "                 with --raw: print every token of the result on its own line with\n"
    "                 its spacing and its span as the engine holds it (FIRST-LAST, L when\n"
    "                 located at the call site), delimiters and invisible groups included\n"
    "  --annotate ATTR  print FILE with `#[ATTR] ` inserted before every function item that\n"
    "                 has a body, at any depth (impls, traits, nested in bodies), after the\n"
    "                 attributes written on it; `const fn`s and functions inside macro\n"
    "                 invocations are left alone, every other byte is as written. FILE must\n"
    "                 parse: e.g. --annotate 'logweave_attributes::instrument(skip_all)'\n"
    "  --edition YEAR with --annotate: the file's edition, 2015, 2018, 2021 or 2024 (default\n"
    "                 2021); in 2015 `async`, `await` and `try` are names\n"
    "\n"
    "Exit status:\n"
    "  0  done (warnings may have been shown)\n"
    "  1  an error in the input: an error of the macro in a printed expansion, a file that\n"
    "     does not lex, or with --reprint or --annotate one that does not parse\n"
    "  2  a usage error, a FILE that cannot be read, or output that cannot be written\n"
    "  3  --only: no instrumented function of that name in FILE\n"
    "  4  an internal failure of the tool (reported on standard error)\n";

// Filled by run_command_line, which refuses combinations that do not go together before it calls a
// run function; those functions therefore read the fields without checking them again.
struct Options {
  std::string mode;  // the mode flag, e.g. "--dump-tokens"; empty: expand
  bool spans = false;
  bool raw = false;
  // An item is chosen when at least one of these names matches it. Empty means the whole file is
  // printed.
  std::vector<std::string> only;
  // The tokens that go between `#[` and `]`, already known to lex and not to be empty.
  std::string attr;  // --annotate
  // Empty when not given. Only "2015" changes what run_annotate does; the other accepted years
  // behave like the default.
  std::string edition;
  std::string file;
};

// Returns the exit status, so that a caller can report and leave in one statement.
int usage_error(const std::string& message) {
  std::cerr << "logweave-expand: " << message << "\n"
            << kSynopsis << "Try `logweave-expand --help` for more.\n";
  return kUsage;
}

// The whole of FILE (standard input for `-`); false, with errno set, when it cannot be read.
bool read_input(const std::string& file, std::string* out) {
  // Opened as binary because spans are byte offsets into the text and unchanged parts are copied
  // back from it: a newline translation on reading would alter both.
  std::FILE* f = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  // Taken before fclose, which may overwrite errno. A read that ends at end of file gives 0, so
  // errno left over from some earlier call is not mistaken for a failure.
  const int error = std::ferror(f) ? errno : 0;
  if (f != stdin) std::fclose(f);
  errno = error;
  return error == 0;
}

std::string display_name(const std::string& file) { return file == "-" ? "<stdin>" : file; }

// The count fwrite returns can be ignored because a short write sets the stream's error flag,
// tested below. The flush matters: a small text may still be in the buffer, and a full disk would
// otherwise show up only at exit, after the status was chosen.
int write_output(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "logweave-expand: cannot write the output\n";
    return kUsage;
  }
  return kOk;
}

// FILE read and lexed.
struct Input {
  std::string name;  // as given: `-` for standard input
  // Not to be changed once lexed: the positions in `spans` are byte offsets into it.
  std::string text;
  // Filled by the lexer. A token's span holds indices into this table, so tokens can be located
  // only together with the table of the same Input.
  lw::SpanTable spans;
  lw::TokenStream tokens;
  // The result points at this object's `spans`, so it must not outlive the Input.
  lw::tools::SourceFile file() const { return {display_name(name), text, &spans}; }
};

// An error may carry several messages; each is rendered on its own, over the range from its start
// span to its end span. The status is returned for the caller to pass on.
int report_error(const Input& in, const lw::Error& error) {
  for (const lw::Message& m : error.messages) {
    std::cerr << lw::tools::render_diagnostic(in.file(), "error", m.text,
                                              lw::Span::join(m.start, m.end));
  }
  return kInputError;
}

// Reads and lexes FILE; a status other than kOk when that fails (reported).
int load(const std::string& file, Input& in) {
  in.name = file;
  if (!read_input(file, &in.text)) {
    std::cerr << "logweave-expand: cannot read " << display_name(file) << ": "
              << std::strerror(errno) << '\n';
    return kUsage;
  }
  auto tokens = lw::lex(in.text, in.spans);
  // The lexer's error is located through the same `in.spans` and `in.text`, which is why both are
  // stored in the Input before lexing is known to have succeeded.
  if (!tokens) return report_error(in, tokens.error());
  in.tokens = std::move(*tokens);
  return kOk;
}

int run_dump_tokens(const Options& o) {
  Input in;
  if (int rc = load(o.file, in); rc != kOk) return rc;
  // A null table is what turns the @LINE:COLUMN endings off.
  return write_output(lw::dump_tokens(in.tokens, o.spans ? &in.spans : nullptr));
}

// The tokens go through the syntax tree and back before they are dumped. Comparing the output with
// that of --dump-tokens for the same file shows whether parsing kept the tokens as they were.
int run_reprint(const Options& o) {
  Input in;
  if (int rc = load(o.file, in); rc != kOk) return rc;
  auto file = lw::syn::parse_all(in.tokens, lw::syn::parse_file);
  if (!file) return report_error(in, file.error());
  return write_output(lw::dump_tokens(file->top().to_tokens(), o.spans ? &in.spans : nullptr));
}

int run_annotate(const Options& o) {
  Input in;
  if (int rc = load(o.file, in); rc != kOk) return rc;
  // Has to come between lexing and parsing: the grammar would take `async` and its like for
  // keywords. The spans are not touched, so the points found in the tree still fit `in.text`.
  if (o.edition == "2015") lw::tools::read_as_edition_2015(in.tokens);
  auto file = lw::syn::parse_all(in.tokens, lw::syn::parse_file);
  if (!file) return report_error(in, file.error());
  return write_output(
      lw::tools::annotate(in.text, lw::tools::annotation_points(*file, in.spans), o.attr));
}

// The tokens [begin, end) of `s` (whole token trees) as a stream of their own.
lw::TokenStream slice(const lw::TokenStream& s, size_t begin, size_t end) {
  const lw::Token* t = s.tokens().data();
  // Delimiters can be copied as they are because `match` is a distance between tokens, not an
  // index into the stream. That holds only while the range has both ends of each group, hence
  // whole token trees.
  return lw::TokenStream(std::vector<lw::Token>(t + begin, t + end));
}

// Every token of `s` on its own line, exactly as the engine holds it: kind, text, spacing,
// delimiter, and the span's two indices (with `L` for a span located at the call site).
std::string token_records(const lw::TokenStream& s) {
  // One record is, for example, `P : j @12-12`: a colon joined to the next punctuation, whose span
  // starts and ends at entry 12. Such records show differences in spacing and spans that the
  // canonical text need not show.
  std::string out;
  for (const lw::Token& t : s.tokens()) {
    switch (t.kind) {
      case lw::TokenKind::Ident: out += "I "; out += t.ident_text(); break;
      case lw::TokenKind::Literal: out += "L "; out += t.text; break;
      case lw::TokenKind::Punct:
        out += "P ";
        out += t.ch;
        out += t.spacing == lw::Spacing::Joint ? " j" : " a";
        break;
      case lw::TokenKind::Open:
      case lw::TokenKind::Close:
        out += t.is_open() ? "O " : "C ";
        // `~` stands for the invisible delimiter, which has no character of its own.
        out += t.delim == lw::Delimiter::None ? '~' : (t.is_open() ? lw::open_char(t.delim)
                                                                  : lw::close_char(t.delim));
        break;
    }
    out += " @" + std::to_string(t.span.first) + "-" + std::to_string(t.span.last);
    if (t.span.located) out += " L";
    out += '\n';
  }
  return out;
}

// Whether NAME (`f`, `Type::f`, `m::Type::f`) names the item: its name and, for each
// qualifier, the owners just around it. `r#` may be left out of a raw identifier.
bool names_item(std::string_view name, const ExpandedItem& item) {
  // `m::Type::f` becomes the parts `m`, `Type` and `f`: the last is compared with the item's name,
  // those before it with the innermost owners. An unqualified `f` thus matches in whatever module
  // or type it stands.
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    size_t sep = name.find("::", at);
    // With no further `::` the length is npos, which takes the rest of the name.
    parts.push_back(name.substr(at, sep == std::string_view::npos ? sep : sep - at));
    if (sep == std::string_view::npos) break;
    at = sep + 2;
  }
  auto same = [](std::string_view want, std::string_view have) {
    // Works one way only: `type` finds an item called `r#type`, but `r#type` does not find one
    // called `type`.
    if (have.substr(0, 2) == "r#" && want.substr(0, 2) != "r#") have.remove_prefix(2);
    return want == have;
  };
  // An impl block has no name and cannot be chosen itself; its methods can, through the items that
  // impl_methods adds.
  if (item.name.empty() || !same(parts.back(), item.name)) return false;
  // Also keeps the unsigned subtraction in the loop from wrapping when NAME has more qualifiers
  // than the item has owners.
  if (parts.size() - 1 > item.owners.size()) return false;
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    // Lines the qualifiers up with the end of the owners. For `Type::f` and owners {m, Type} there
    // is one qualifier, so k = 0 reads index 2 - 1 + 0 = 1, which is `Type`.
    const std::string& owner = item.owners[item.owners.size() - (parts.size() - 1) + k];
    if (!same(parts[k], owner)) return false;
  }
  return true;
}

std::string qualified_name(const ExpandedItem& item) {
  std::string out;
  for (const std::string& o : item.owners) out += o + "::";
  return out + item.name;
}

// Shows `diagnostics` in source order; whether one is an error.
bool show_diagnostics(const Input& in, std::vector<const Diagnostic*> diagnostics) {
  // Stable, so that diagnostics starting at the same byte keep the order they were passed in. The
  // vector is a copy of pointers, and the caller's list stays as it was.
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [&in](const Diagnostic* a, const Diagnostic* b) {
                     return in.spans.start(a->span).lo < in.spans.start(b->span).lo;
                   });
  // Becomes the exit status in the callers; warnings alone leave it at kOk.
  bool error = false;
  for (const Diagnostic* d : diagnostics) {
    const bool is_error = d->severity == Diagnostic::Severity::Error;
    error = error || is_error;
    std::cerr << lw::tools::render_diagnostic(in.file(), is_error ? "error" : "warning", d->message,
                                              d->span);
  }
  return error;
}

void note_unformatted(const Input& in, const lw::tools::SnippetTexts& texts,
                      const std::vector<const ExpandedItem*>& items) {
  // The indices are those of the snippets, so `items` must run parallel to the snippets the texts
  // were made from. This is a note only and does not affect the exit status.
  for (size_t i : texts.unformatted) {
    const std::string& name = items[i]->name;
    std::cerr << "logweave-expand: note: rustfmt did not format the expansion"
              << (name.empty() ? std::string() : " of `" + name + "`") << " in "
              << display_name(in.name) << "; it is printed as tokens\n";
  }
}

// The bytes of the source an item of the file was written in; false if not known.
bool source_range(const Input& in, const ExpandedItem& item, size_t* lo, size_t* hi) {
  // The index of the last token is checked against the table because it is used directly as a
  // subscript below.
  if (!item.in_input || item.source.last >= in.spans.entries.size()) return false;
  const lw::SourcePos& first = in.spans.start(item.source);
  if (first.line == 0) return false;
  *lo = first.lo;
  *hi = std::max(first.hi, in.spans.entries[item.source.last].hi);
  // Callers cut the text at these offsets, so a reversed range or one past the end counts as not
  // known.
  return *lo <= *hi && *hi <= in.text.size();
}

// --only: the expansions of the items named, with what they and the items inside them
// reported. The methods of an impl block instrumented as a whole are items too.
int run_only(const Options& o, const Input& in, const FileExpansion& result) {
  // A copy, since the methods are added to it. `chosen` and `shown` hold pointers into this
  // vector, so it must be complete before the first pointer is taken: a later push_back could move
  // the items.
  std::vector<ExpandedItem> items = result.items;
  for (ExpandedItem& method : lw::tools::impl_methods(result)) items.push_back(std::move(method));
  std::vector<const ExpandedItem*> chosen;
  for (const ExpandedItem& item : items) {
    bool named = std::any_of(o.only.begin(), o.only.end(),
                             [&item](const std::string& n) { return names_item(n, item); });
    if (named) chosen.push_back(&item);
  }
  // An item inside another chosen one (a second attribute, a nested function) is shown there.
  std::sort(chosen.begin(), chosen.end(), [](const ExpandedItem* a, const ExpandedItem* b) {
    // By start, and the longer first when two start together, so that an enclosing item comes
    // before what it holds. The loop below relies on this order.
    return a->begin != b->begin ? a->begin < b->begin : a->end > b->end;
  });
  std::vector<const ExpandedItem*> shown;
  for (const ExpandedItem* item : chosen) {
    // As starts ascend, comparing ends with the last one shown is enough. Of [10,50), [10,40),
    // [20,30) and [60,70) the first and the last are shown; two items with the same range are
    // shown once.
    if (!shown.empty() && item->end <= shown.back()->end) continue;
    shown.push_back(item);
  }
  if (shown.empty()) {
    // To help with a mistyped NAME, the error lists the names that would have been found.
    std::string names;
    for (const ExpandedItem& item : items) {
      std::string n = qualified_name(item);
      // The backticks are part of the search, so `f` is not taken for listed when only `Type::f`
      // is. Functions with the same qualified name are listed once.
      if (item.name.empty() || names.find("`" + n + "`") != std::string::npos) continue;
      names += (names.empty() ? "" : ", ") + ("`" + n + "`");
    }
    std::string wanted;
    for (const std::string& n : o.only) wanted += (wanted.empty() ? "`" : " or `") + n + "`";
    std::cerr << "logweave-expand: no function " << wanted << " carries #[instrument] in "
              << display_name(in.name)
              << (names.empty() ? std::string(" (it has none)") : " (instrumented: " + names + ")")
              << '\n';
    // Leaves before the macro's diagnostics are shown: those of functions that were not asked for
    // would only distract.
    return kNotFound;
  }
  // Each once: two methods of one block share the block's.
  std::vector<size_t> reported;
  // Goes over the whole list rather than `shown`, because an item nested in a shown one has a
  // diagnostics range of its own.
  for (const ExpandedItem& item : items) {
    bool inside = std::any_of(shown.begin(), shown.end(), [&item](const ExpandedItem* s) {
      return s->begin <= item.begin && item.end <= s->end;
    });
    if (!inside) continue;
    for (size_t d = item.diagnostics_begin; d < item.diagnostics_end; ++d) reported.push_back(d);
  }
  // std::unique drops equal neighbours only, so the indices are sorted first.
  std::sort(reported.begin(), reported.end());
  reported.erase(std::unique(reported.begin(), reported.end()), reported.end());
  std::vector<const Diagnostic*> diagnostics;
  for (size_t d : reported) diagnostics.push_back(&result.diagnostics[d]);
  // An error in a function that is not printed is neither shown nor counted, and does not turn the
  // status into kInputError.
  const bool error = show_diagnostics(in, diagnostics);
  std::string text;
  if (o.raw) {
    for (const ExpandedItem* item : shown) {
      const lw::TokenStream tokens = slice(result.tokens, item->begin, item->end);
      // token_records ends its lines itself; the canonical text has to be given its newline.
      text += o.spans ? token_records(tokens) : lw::canonical_text(tokens) + "\n";
    }
  } else {
    std::vector<lw::tools::Snippet> snippets;
    for (const ExpandedItem* item : shown) {
      // No indentation: an expansion shown by itself starts at the left margin, wherever its
      // function stands in the file.
      lw::tools::Snippet snippet{slice(result.tokens, item->begin, item->end), "", 0, 0};
      // Comments come from the text of the item of the file that holds it.
      for (const ExpandedItem& outer : items) {
        // A method taken from an impl block gets the range of the block. If no place is found the
        // range stays 0 to 0, and no comment standing before a token falls into it.
        if (outer.in_input && outer.begin <= item->begin && item->end <= outer.end) {
          source_range(in, outer, &snippet.source_lo, &snippet.source_hi);
        }
      }
      snippets.push_back(std::move(snippet));
    }
    const lw::tools::CommentSource comments{in.text, &in.spans};
    lw::tools::SnippetTexts texts = lw::tools::snippet_texts(snippets, &comments);
    note_unformatted(in, texts, shown);
    for (size_t i = 0; i < texts.texts.size(); ++i) {
      // The texts come without a final newline; this one makes an empty line between two
      // expansions.
      if (i > 0) text += '\n';
      text += texts.texts[i] + '\n';
    }
  }
  // A failed write outranks an error of the macro, which has been reported by now.
  if (int rc = write_output(text); rc != kOk) return rc;
  return error ? kInputError : kOk;
}

// The file as written with the expansions in place of the items they replace; false when the
// items' places are not known.
bool spliced_text(const Input& in, const FileExpansion& result, std::string* text) {
  // On false the caller prints the whole file from its tokens instead, and `*text` has not been
  // touched.
  if (!result.items_complete) return false;
  // These three grow together, one entry per replaced item; the loops below rely on the same index
  // meaning the same item in each.
  std::vector<const ExpandedItem*> items;
  std::vector<lw::tools::Snippet> snippets;
  std::vector<lw::tools::Replacement> replacements;
  for (const ExpandedItem& item : result.items) {
    // Such an item has no bytes of its own in the file that could be replaced.
    if (!item.in_input) continue;
    size_t lo = 0, hi = 0;
    // One item without a known place gives up the splicing for the whole file, since leaving it
    // out would print it unexpanded among expanded ones.
    if (!source_range(in, item, &lo, &hi)) return false;
    // splice needs ascending ranges that do not overlap: it subtracts the previous end from the
    // next start, and the unsigned result would wrap. A start equal to the previous end is fine.
    if (!replacements.empty() && lo < replacements.back().hi) return false;
    items.push_back(&item);
    snippets.push_back(
        {slice(result.tokens, item.begin, item.end), lw::tools::line_indent(in.text, lo), lo, hi});
    // The text is filled in later, because the snippets are formatted together in one run of
    // rustfmt where possible.
    replacements.push_back({lo, hi, {}});
  }
  const lw::tools::CommentSource comments{in.text, &in.spans};
  lw::tools::SnippetTexts texts = lw::tools::snippet_texts(snippets, &comments);
  note_unformatted(in, texts, items);
  for (size_t i = 0; i < replacements.size(); ++i) {
    std::string& t = replacements[i].text;
    t = std::move(texts.texts[i]);
    // In a file of CRLF lines the expansion's lines end the same way.
    const size_t eol = in.text.find('\n', replacements[i].lo);
    // Judged by the line the item starts on. If no newline follows, as on a last line without one,
    // the expansion keeps its plain newlines.
    if (eol != std::string::npos && eol > 0 && in.text[eol - 1] == '\r') {
      std::string crlf;
      for (char c : t) {
        if (c == '\n') crlf += '\r';
        crlf += c;
      }
      t = std::move(crlf);
    }
  }
  *text = lw::tools::splice(in.text, replacements);
  return true;
}

int run_expand(const Options& o) {
  Input in;
  if (int rc = load(o.file, in); rc != kOk) return rc;
  FileExpansion result =
      lw::expand::expand_file(std::move(in.tokens), [](lw::TokenStream args, lw::TokenStream item) {
        // Called back with the arguments of an attribute and the item it stands on. The file's
        // tokens were moved into expand_file, so from here on they are read from `result`;
        // `in.text` and `in.spans` remain in use.
        return lw::entry::instrument_with_diagnostics(std::move(args), std::move(item));
      });
  if (result.error) {
    // Not the macro's error: the engine's grammar does not read the file (the compiler may),
    // so the attributes were found by their tokens.
    const lw::Message& m = result.error->messages.front();
    // Only a warning: the expansions that were found are still printed, and this does not change
    // the exit status.
    std::cerr << lw::tools::render_diagnostic(
        in.file(), "warning",
        "the file does not parse (" + m.text + "); the attributes were found by their tokens",
        m.start);
  }
  // Before the diagnostics are shown, because run_only picks those that belong to the items it
  // prints.
  if (!o.only.empty()) return run_only(o, in, result);
  std::vector<const Diagnostic*> diagnostics;
  for (const Diagnostic& d : result.diagnostics) diagnostics.push_back(&d);
  const bool error = show_diagnostics(in, diagnostics);
  std::string text;
  if (o.raw) {
    text = o.spans ? token_records(result.tokens) : lw::canonical_text(result.tokens) + "\n";
  } else if (!spliced_text(in, result, &text)) {
    // Where the expansions go in the text is not known: the whole file from its tokens.
    std::vector<lw::tools::Snippet> whole{{std::move(result.tokens), ""}};
    // One snippet gives one text, so index 0 exists even if rustfmt is missing. No CommentSource
    // is passed, and the file's ordinary comments do not come back on this path.
    text = lw::tools::snippet_texts(whole).texts[0] + "\n";
  }
  if (int rc = write_output(text); rc != kOk) return rc;
  // The output has been written in full even when this reports an error.
  return error ? kInputError : kOk;
}

struct Mode {
  const char* flag;
  int (*run)(const Options&);
};

// Serves both to recognise a flag and to dispatch it. A mode with an argument also needs a branch
// of its own ahead of the `is_mode` one, as --annotate has, or its argument would be read as FILE.
constexpr Mode kModes[] = {
    {"--dump-tokens", run_dump_tokens},
    {"--reprint", run_reprint},
    {"--annotate", run_annotate},
};

int run_command_line(int argc, char** argv) {
  Options o;
  std::vector<std::string> files;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool is_mode = false;
    for (const Mode& m : kModes) is_mode = is_mode || a == m.flag;
    // The test for an empty argument must precede a[0]. A lone `-` is a FILE, and it means
    // standard input even after `--`, since read_input goes by the name alone.
    if (options_done || a == "-" || a.empty() || a[0] != '-') {
      files.emplace_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      // Acts at once: arguments after it are not looked at, while a mistake before it has already
      // been reported.
      std::cout << kSynopsis << '\n' << kHelp;
      std::cout.flush();
      return std::cout ? kOk : kUsage;
    } else if (a == "--version" || a == "-V") {
      std::cout << "logweave-expand " << kVersion << '\n';
      std::cout.flush();
      return std::cout ? kOk : kUsage;
    } else if (a == "--annotate" || a.substr(0, 11) == "--annotate=") {
      // Refuses a second --annotate as well, which would bring a second ATTR; repeating a mode
      // without an argument is harmless and accepted below.
      if (!o.mode.empty()) return usage_error("more than one mode given");
      o.mode = "--annotate";
      if (a == "--annotate") {
        if (i + 1 == argc) return usage_error("--annotate needs an ATTR");
        // Taken as it is, even if it starts with `-`; the increment keeps the loop from reading it
        // again as an option.
        o.attr = argv[++i];
      } else {
        o.attr = std::string(a.substr(11));
      }
      // Lexed here only to reject an ATTR that is empty or has no valid tokens before FILE is
      // read. The tokens and spans are dropped, and run_annotate uses the string.
      lw::SpanTable scratch;
      auto lexed = lw::lex(o.attr, scratch);
      if (!lexed || lexed->empty()) {
        return usage_error("--annotate needs an ATTR: the tokens of an attribute, without #[ ]");
      }
    } else if (is_mode) {
      if (!o.mode.empty() && o.mode != a) return usage_error("more than one mode given");
      o.mode = a;
    } else if (a == "--edition" || a.substr(0, 10) == "--edition=") {
      if (a == "--edition") {
        if (i + 1 == argc) return usage_error("--edition needs a YEAR");
        o.edition = argv[++i];
      } else {
        o.edition = std::string(a.substr(10));
      }
      // Rejects an empty year too, so that an empty `edition` after the loop can only mean the
      // option was not given.
      if (o.edition != "2015" && o.edition != "2018" && o.edition != "2021" &&
          o.edition != "2024") {
        return usage_error("--edition " + o.edition + ": expected 2015, 2018, 2021 or 2024");
      }
    } else if (a == "--spans") {
      o.spans = true;
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "--only" || a.substr(0, 7) == "--only=") {
      std::string name;
      if (a == "--only") {
        if (i + 1 == argc) return usage_error("--only needs a NAME");
        name = argv[++i];
      } else {
        name = std::string(a.substr(7));
      }
      if (name.empty()) return usage_error("--only needs a NAME");
      o.only.push_back(std::move(name));
    } else {
      return usage_error("unknown option " + std::string(a));
    }
  }
  // This and the checks below wait for the end of the loop because options may come in any order:
  // --edition may stand before the --annotate it belongs to.
  if (files.size() != 1) {
    return usage_error(files.empty() ? "no FILE given" : "more than one FILE given");
  }
  o.file = files[0];
  if (!o.edition.empty() && o.mode != "--annotate") {
    return usage_error("--edition is for --annotate");
  }
  if (o.mode.empty()) {
    // Plain expansion prints formatted text, which has no place for spans; with --raw they are
    // printed token by token.
    if (o.spans && !o.raw) return usage_error("--spans needs --dump-tokens, --reprint or --raw");
    return run_expand(o);
  }
  if (o.raw) return usage_error("--raw is for expanding, without a mode");
  if (o.spans && o.mode == "--annotate") {
    return usage_error("--spans needs --dump-tokens, --reprint or --raw");
  }
  if (!o.only.empty()) return usage_error("--only is for expanding, without a mode");
  for (const Mode& m : kModes) {
    if (o.mode == m.flag) return m.run(o);
  }
  return usage_error("no mode given");
}

}  // namespace

// C linkage gives the entry a name that the Rust `main` can link to. No exception may leave it,
// since a caller in another language cannot handle one; each becomes a message and kInternal.
extern "C" int lw_expand_main(int argc, char** argv) {
  try {
    return run_command_line(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "logweave-expand: internal error: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "logweave-expand: internal error\n";
  }
  return kInternal;
}
