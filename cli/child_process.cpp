// Running a program with posix_spawn, both of its outputs read through
// pipes with poll(2), so that neither fills up while the other is read.
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// glibc's <unistd.h> declares it, not every system's does.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace purgify::cli {

namespace {

// A pipe whose ends close themselves, and close on exec in any child.
struct Pipe {
  int fd[2] = {-1, -1};
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void close_end(int k) {
    if (fd[k] >= 0) ::close(fd[k]);
    fd[k] = -1;
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
};

// The child's file descriptors and nothing else of ours.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  bool ready = false;
  ~SpawnSetup() {
    if (ready) posix_spawn_file_actions_destroy(&actions);
  }
};

enum class Drained { Done, TooMuch, Failed };

// Reads both pipes until both end.
Drained drain(Pipe& out, Pipe& err, std::size_t limit, ChildResult& r) {
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Drained::Failed;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // A pipe that cannot be read is not its end: the child could block
      // on it for ever.
      if (n < 0) return Drained::Failed;
      if (n == 0) {
        fds[k].fd = -1;
        --open;
        continue;
      }
      if (static_cast<std::size_t>(n) > limit - sinks[k]->size()) return Drained::TooMuch;
      sinks[k]->append(buf, static_cast<std::size_t>(n));
    }
  }
  return Drained::Done;
}

}  // namespace

std::string ChildResult::status_text() const {
  if (start_error != 0) return std::string("not started: ") + std::strerror(start_error);
  if (too_much) return "stopped: it printed too much";
  if (exited) return "exit status " + std::to_string(exit_code);
  return "killed by signal " + std::to_string(signal);
}

ChildResult run_child(const std::vector<std::string>& argv, std::size_t limit) {
  ChildResult r;
  Pipe out;
  Pipe err;
  SpawnSetup setup;
  if (argv.empty() || !out.open() || !err.open()) {
    r.start_error = argv.empty() ? EINVAL : errno;
    return r;
  }
  int e = posix_spawn_file_actions_init(&setup.actions);
  setup.ready = e == 0;
  if (e == 0) e = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&setup.actions, out.fd[1], 1);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&setup.actions, err.fd[1], 2);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (e == 0) e = posix_spawnp(&pid, args[0], &setup.actions, nullptr, args.data(), environ);
  if (e != 0) {
    r.start_error = e;
    return r;
  }
  out.close_end(1);
  err.close_end(1);
  Drained drained = drain(out, err, limit, r);
  if (drained != Drained::Done) {
    // Its outputs are not read any more: it must not wait for that.
    r.too_much = drained == Drained::TooMuch;
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exited = WIFEXITED(status);
  r.exit_code = r.exited ? WEXITSTATUS(status) : 0;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return r;
}

}  // namespace purgify::cli
