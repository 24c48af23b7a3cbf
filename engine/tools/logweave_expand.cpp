// logweave-expand: the engine from the command line.
//
//   logweave-expand [--raw] FILE                     FILE with the attribute expanded
//   logweave-expand --dump-tokens [--spans] FILE     the tokens of a Rust source file
//   logweave-expand --reprint [--spans] FILE         the file parsed and printed back, as tokens
//
// FILE `-` reads standard input. Exit status: 0 done, 1 the input has an error (reported on
// standard error as FILE:LINE:COL: error: MESSAGE), 2 a usage error or an unreadable file.
//
// Expanding: every function carrying `#[instrument]` or `#[instrument(...)]` (also
// `#[logweave_attributes::instrument...]`), at any depth, is replaced by its expansion. The
// result is formatted by `rustfmt` when it is on PATH (the printer's text if it fails), or
// printed as canonical token text with --raw. The errors and warnings of the expansion go to
// standard error as FILE:LINE:COL: error: MESSAGE and FILE:LINE:COL: warning: MESSAGE.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "entry/instrument.h"
#include "expand/file_expansion.h"
#include "syntax/grammar.h"
#include "tokens/dump.h"
#include "tokens/lexer.h"
#include "tokens/print.h"

extern char** environ;

namespace {

constexpr const char* kUsage =
    "usage: logweave-expand [--raw] FILE\n"
    "       logweave-expand --dump-tokens [--spans] FILE\n"
    "       logweave-expand --reprint [--spans] FILE\n"
    "\n"
    "  (no mode)       print FILE with every function carrying #[instrument] expanded,\n"
    "                  formatted by rustfmt when it is on PATH\n"
    "  --raw           print the expansion as canonical token text instead\n"
    "  --dump-tokens   print the tokens of FILE (a Rust source file, `-` for standard\n"
    "                  input), one token tree per line\n"
    "  --reprint       parse FILE as a source file and print the syntax tree's tokens in\n"
    "                  the --dump-tokens format\n"
    "  --spans         end each line with @LINE:COLUMN of the token\n";

struct Options {
  std::string mode;   // the mode flag, e.g. "--dump-tokens"; empty: expand
  bool spans = false;
  bool raw = false;
  std::string file;
};

int usage_error(const std::string& message) {
  std::cerr << "logweave-expand: " << message << "\n" << kUsage;
  return 2;
}

bool read_input(const std::string& file, std::string* out) {
  if (file == "-") {
    std::ostringstream s;
    s << std::cin.rdbuf();
    *out = s.str();
    return !std::cin.bad();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string display_name(const std::string& file) { return file == "-" ? "<stdin>" : file; }

int report(const std::string& file, const lw::Error& error, const lw::SpanTable& spans) {
  for (const lw::Message& m : error.messages) {
    const lw::SourcePos& p = spans.start(m.start);
    std::cerr << display_name(file) << ':' << p.line << ':' << p.column << ": error: " << m.text
              << '\n';
  }
  return 1;
}

int run_dump_tokens(const Options& o) {
  std::string source;
  if (!read_input(o.file, &source)) {
    std::cerr << "logweave-expand: cannot read " << display_name(o.file) << '\n';
    return 2;
  }
  lw::SpanTable spans;
  auto tokens = lw::lex(source, spans);
  if (!tokens) return report(o.file, tokens.error(), spans);
  std::string text = lw::dump_tokens(*tokens, o.spans ? &spans : nullptr);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int run_reprint(const Options& o) {
  std::string source;
  if (!read_input(o.file, &source)) {
    std::cerr << "logweave-expand: cannot read " << display_name(o.file) << '\n';
    return 2;
  }
  lw::SpanTable spans;
  auto tokens = lw::lex(source, spans);
  if (!tokens) return report(o.file, tokens.error(), spans);
  auto file = lw::syn::parse_file_tokens(*tokens);
  if (!file) return report(o.file, file.error(), spans);
  std::string text = lw::dump_tokens(lw::syn::to_tokens(**file), o.spans ? &spans : nullptr);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Writes `input` to the child's standard input while reading its standard output, so that
// neither side blocks on a full pipe. Closes both descriptors. False on a failed write or
// read (a child that stops reading included).
bool exchange(int to_child, int from_child, const std::string& input, std::string* output) {
  size_t written = 0;
  bool ok = true;
  auto stop_writing = [&to_child]() {
    close(to_child);
    to_child = -1;
  };
  if (input.empty()) {
    stop_writing();
  } else {
    fcntl(to_child, F_SETFL, fcntl(to_child, F_GETFL) | O_NONBLOCK);
  }
  char buf[65536];
  while (from_child >= 0) {
    pollfd fds[2];
    nfds_t n = 0;
    fds[n++] = {from_child, POLLIN, 0};
    if (to_child >= 0) fds[n++] = {to_child, POLLOUT, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (to_child >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(to_child, input.data() + written, input.size() - written);
      if (w > 0) {
        written += static_cast<size_t>(w);
        if (written == input.size()) stop_writing();
      } else if (errno != EAGAIN && errno != EINTR) {
        ok = false;
        stop_writing();
      }
    }
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      ssize_t r = read(from_child, buf, sizeof buf);
      if (r > 0) {
        output->append(buf, static_cast<size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        if (r < 0) ok = false;
        close(from_child);
        from_child = -1;
      }
    }
  }
  if (from_child >= 0) close(from_child);
  if (to_child >= 0) close(to_child);
  return ok && written == input.size();
}

// `source` formatted by rustfmt, run as a child process with pipes (no shell). False when
// rustfmt cannot be started or fails (a missing rustfmt included).
bool rustfmt(const std::string& source, std::string* formatted) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char arg0[] = "rustfmt", arg1[] = "--edition", arg2[] = "2021";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  // A child that exits before reading everything must not end this process.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid;
  int rc = posix_spawnp(&pid, "rustfmt", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return false;
  }
  std::string text;
  bool exchanged = exchange(in[1], out[0], source, &text);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!exchanged || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  *formatted = std::move(text);
  return true;
}

int run_expand(const Options& o) {
  std::string source;
  if (!read_input(o.file, &source)) {
    std::cerr << "logweave-expand: cannot read " << display_name(o.file) << '\n';
    return 2;
  }
  lw::SpanTable spans;
  auto tokens = lw::lex(source, spans);
  if (!tokens) return report(o.file, tokens.error(), spans);
  lw::expand::FileExpansion result =
      lw::expand::expand_file(std::move(*tokens), &lw::entry::instrument_with_diagnostics);
  int status = 0;
  if (result.error) {
    // Not the macro's error: the grammar does not read the file (the compiler may), so the
    // attributes were found by their tokens.
    const lw::Message& m = result.error->messages.front();
    const lw::SourcePos& p = spans.start(m.start);
    std::cerr << display_name(o.file) << ':' << p.line << ':' << p.column
              << ": warning: the file does not parse (" << m.text
              << "); the attributes were found by their tokens\n";
  }
  // The diagnostics in source order (expansions of nested functions come in later passes).
  std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                   [&spans](const lw::expand::Diagnostic& a, const lw::expand::Diagnostic& b) {
                     return spans.start(a.span).lo < spans.start(b.span).lo;
                   });
  for (const lw::expand::Diagnostic& d : result.diagnostics) {
    const lw::SourcePos& p = spans.start(d.span);
    bool error = d.severity == lw::expand::Diagnostic::Severity::Error;
    std::cerr << display_name(o.file) << ':' << p.line << ':' << p.column
              << (error ? ": error: " : ": warning: ") << d.message << '\n';
    if (error) status = 1;
  }
  std::string text;
  if (o.raw) {
    text = lw::canonical_text(result.tokens) + "\n";
  } else {
    text = lw::print_source(result.tokens) + "\n";
    std::string formatted;
    if (rustfmt(text, &formatted)) text = std::move(formatted);
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0) return 1;
  return status;
}

struct Mode {
  const char* flag;
  int (*run)(const Options&);
};

constexpr Mode kModes[] = {
    {"--dump-tokens", run_dump_tokens},
    {"--reprint", run_reprint},
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool is_mode = false;
    for (const Mode& m : kModes) is_mode = is_mode || a == m.flag;
    if (is_mode) {
      if (!o.mode.empty() && o.mode != a) return usage_error("more than one mode given");
      o.mode = a;
    } else if (a == "--spans") {
      o.spans = true;
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "-" || a.empty() || a[0] != '-') {
      files.emplace_back(a);
    } else {
      return usage_error("unknown option " + std::string(a));
    }
  }
  if (files.size() != 1) return usage_error("expected one FILE");
  o.file = files[0];
  if (o.mode.empty()) {
    if (o.spans) return usage_error("--spans needs --dump-tokens or --reprint");
    return run_expand(o);
  }
  if (o.raw) return usage_error("--raw is for expanding, without a mode");
  for (const Mode& m : kModes) {
    if (o.mode == m.flag) return m.run(o);
  }
  return usage_error("no mode given");
}
