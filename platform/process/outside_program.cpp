#include "platform/process/outside_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace quillane {
namespace {

using Clock = std::chrono::steady_clock;

// Closes a file descriptor once.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  explicit operator bool() const { return fd >= 0; }
};

bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  return true;
}

void set_non_blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Writing to a program that has gone away raises SIGPIPE, which would end the
// whole process. The signal is blocked on this thread for the run and any
// instance of it raised here is taken off the queue before unblocking.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    was_pending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      timespec zero{0, 0};
      while (sigtimedwait(&pipe_set_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_set_;
  sigset_t old_;
  bool was_pending_ = false;
};

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1000000 ? 1000000 : static_cast<int>(left);
}

// Reads what is available; false at end of stream or on error.
bool drain(int fd, std::string& into, std::size_t limit, bool& too_long) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (into.size() + static_cast<std::size_t>(n) > limit) {
        too_long = true;
        return false;
      }
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace

ProgramRun run_program(const std::string& name, const std::vector<std::string>& arguments,
                       const ProgramOptions& options) {
  ProgramRun run;
  const auto deadline = Clock::now() + options.time_limit;
  SigpipeBlock sigpipe_block;

  Fd in_read, in_write, out_read, out_write, err_read, err_write;
  if (options.input && !make_pipe(in_read, in_write)) return run;
  if (options.capture_output && (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write))) return run;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return run;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  // The program starts with no blocked signals and SIGPIPE at its default.
  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  if (options.input)
    posix_spawn_file_actions_adddup2(&actions, in_read.fd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (options.capture_output) {
    posix_spawn_file_actions_adddup2(&actions, out_write.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_write.fd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  std::vector<std::string> argv_storage;
  argv_storage.reserve(arguments.size() + 1);
  argv_storage.push_back(name);
  for (const auto& a : arguments) argv_storage.push_back(a);
  std::vector<char*> argv;
  for (auto& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawnp searches PATH for a bare name and never involves a shell.
  int spawn_error = name.empty() ? ENOENT : posix_spawnp(&pid, name.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawn_error != 0) return run;
  run.started = true;

  in_read.reset();
  out_write.reset();
  err_write.reset();

  std::size_t written = 0;
  if (in_write) {
    set_non_blocking(in_write.fd);
    if (options.input->empty()) in_write.reset();
  }
  if (out_read) set_non_blocking(out_read.fd);
  if (err_read) set_non_blocking(err_read.fd);

  bool killed = false;
  auto kill_program = [&] {
    if (!killed) ::kill(pid, SIGKILL);
    killed = true;
  };

  // Feed the input and collect the output until both streams end.
  while (in_write || out_read || err_read) {
    pollfd fds[3];
    int count = 0;
    int in_index = -1, out_index = -1, err_index = -1;
    if (in_write) {
      in_index = count;
      fds[count++] = {in_write.fd, POLLOUT, 0};
    }
    if (out_read) {
      out_index = count;
      fds[count++] = {out_read.fd, POLLIN, 0};
    }
    if (err_read) {
      err_index = count;
      fds[count++] = {err_read.fd, POLLIN, 0};
    }
    int wait = remaining_ms(deadline);
    if (wait == 0) {
      run.timed_out = true;
      break;
    }
    int ready = ::poll(fds, static_cast<nfds_t>(count), wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    if (in_index >= 0 && fds[in_index].revents != 0) {
      if (fds[in_index].revents & (POLLERR | POLLHUP)) {
        in_write.reset();  // the program stopped reading: a write error, ignored
      } else {
        const std::string& data = *options.input;
        ssize_t n = ::write(in_write.fd, data.data() + written, data.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written >= data.size()) in_write.reset();
      }
    }
    if (out_index >= 0 && fds[out_index].revents != 0 &&
        !drain(out_read.fd, run.standard_output, options.max_output_bytes, run.output_too_long))
      out_read.reset();
    if (err_index >= 0 && fds[err_index].revents != 0 &&
        !drain(err_read.fd, run.standard_error, options.max_output_bytes, run.output_too_long))
      err_read.reset();
    if (run.output_too_long) break;
  }
  in_write.reset();
  out_read.reset();
  err_read.reset();
  if (run.timed_out || run.output_too_long) kill_program();

  // Wait for the exit within what is left of the time limit.
  Fd pidfd(killed ? -1 : open_pidfd(pid));
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      run.exit_status.reset();
      return run;
    }
    if (done < 0) continue;
    int wait = remaining_ms(deadline);
    if (wait == 0) {
      run.timed_out = true;
      kill_program();
      continue;
    }
    if (pidfd) {
      pollfd p{pidfd.fd, POLLIN, 0};
      ::poll(&p, 1, wait);
    } else {
      ::usleep(static_cast<useconds_t>(std::min(wait, 5) * 1000));
    }
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

}  // namespace quillane
