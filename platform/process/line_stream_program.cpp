#include "platform/process/line_stream_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quillane {
namespace {

constexpr std::size_t kMaxLineBytes = 64 * 1024;

// The executable PATH names for `name`, found before forking: the child may
// only make async-signal-safe calls, and a PATH search allocates.
std::optional<std::string> find_on_path(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? std::optional(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::unique_ptr<LineStreamProgram> LineStreamProgram::start(const std::string& name,
                                                            const std::vector<std::string>& arguments) {
  auto executable = find_on_path(name);
  if (!executable) return nullptr;

  std::vector<std::string> argv_storage;
  argv_storage.push_back(name);
  argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(executable->c_str(), argv.data(), environ);
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(null_fd);
  if (pid < 0) {
    ::close(fds[0]);
    return nullptr;
  }
  return std::unique_ptr<LineStreamProgram>(new LineStreamProgram(pid, fds[0]));
}

LineStreamProgram::~LineStreamProgram() {
  if (output_fd_ >= 0) ::close(output_fd_);
  if (!reaped_) {
    ::kill(pid_, SIGTERM);
    reap(true);
  }
}

bool LineStreamProgram::reap(bool wait) {
  if (reaped_) return true;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  reaped_ = true;
  if (done == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
  return true;
}

std::optional<int> LineStreamProgram::exit_status() {
  reap(false);
  return status_;
}

LineStreamProgram::Next LineStreamProgram::next_line(std::optional<std::chrono::milliseconds> limit,
                                                     std::string* line) {
  auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  for (;;) {
    if (std::size_t end = buffer_.find('\n'); end != std::string::npos || buffer_.size() >= kMaxLineBytes) {
      std::size_t cut = end != std::string::npos ? end : kMaxLineBytes;
      if (line) line->assign(buffer_, 0, cut);
      buffer_.erase(0, end != std::string::npos ? cut + 1 : cut);
      return Next::Line;
    }
    if (output_fd_ < 0) return Next::Ended;
    int wait_ms = -1;
    if (limit) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    pollfd fd{output_fd_, POLLIN, 0};
    int ready = ::poll(&fd, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Next::TimedOut;
    char chunk[4096];
    ssize_t n = ready > 0 ? ::read(output_fd_, chunk, sizeof chunk) : -1;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(output_fd_);
      output_fd_ = -1;
      // A partial last line is dropped: it was never completed.
      buffer_.clear();
      // A program that closed its output is of no more use: it is given a
      // moment to exit by itself, then ended.
      for (int i = 0; i < 100 && !reap(false); ++i) ::usleep(5000);
      if (!reaped_) {
        ::kill(pid_, SIGTERM);
        reap(true);
      }
      return Next::Ended;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace quillane
