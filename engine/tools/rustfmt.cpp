#include "rustfmt.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace lw::tools {

namespace {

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

}  // namespace

RustfmtOutcome rustfmt(const std::string& source, std::string* formatted) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return RustfmtOutcome::Failed;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return RustfmtOutcome::Failed;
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
    return rc == ENOENT || rc == EACCES || rc == ENOTDIR ? RustfmtOutcome::Missing
                                                         : RustfmtOutcome::Failed;
  }
  std::string text;
  bool exchanged = exchange(in[1], out[0], source, &text);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // 127: the C library's own code for a program that could not be executed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && text.empty()) {
    return RustfmtOutcome::Missing;
  }
  if (!exchanged || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return RustfmtOutcome::Failed;
  *formatted = std::move(text);
  return RustfmtOutcome::Formatted;
}

}  // namespace lw::tools
