#include "platform/net/loopback_socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace quillane::net {
namespace {

constexpr int kListenBacklog = 128;

std::string system_error_text(int error_number) { return std::strerror(error_number); }

void set_error(std::string* error, int error_number) {
  if (error) *error = system_error_text(error_number);
}

bool set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0) timeout = std::chrono::milliseconds(1);  // 0 would mean "wait forever"
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

SocketStream::~SocketStream() { close(); }

void SocketStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SocketStream::set_read_deadline(std::chrono::steady_clock::time_point deadline) { read_deadline_ = deadline; }

std::optional<std::size_t> SocketStream::read_some(char* out, std::size_t max) {
  if (fd_ < 0) return std::nullopt;
  if (read_deadline_) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*read_deadline_ -
                                                                        std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd waiting{fd_, POLLIN, 0};
      int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
      if (ready > 0) break;
      if (ready == 0) return std::nullopt;
      if (errno != EINTR) return std::nullopt;
    }
  }
  for (;;) {
    ssize_t n = ::recv(fd_, out, max, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    return std::nullopt;
  }
}

bool SocketStream::write_all(std::string_view bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a peer that has gone away must not end the process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SocketStream::set_blocking() {
  int flags = ::fcntl(fd_, F_GETFL);
  return flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool SocketStream::set_read_timeout(std::chrono::milliseconds timeout) {
  return set_timeout(fd_, SO_RCVTIMEO, timeout);
}

bool SocketStream::set_write_timeout(std::chrono::milliseconds timeout) {
  return set_timeout(fd_, SO_SNDTIMEO, timeout);
}

void SocketStream::shutdown_write() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

std::unique_ptr<LoopbackListener> LoopbackListener::bind(std::uint16_t port, std::string* error) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    set_error(error, errno);
    return nullptr;
  }
  // Lets a restarted program bind its port again while old connections of
  // the previous run linger in TIME_WAIT; two live listeners still conflict.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr = loopback_address(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, kListenBacklog) != 0) {
    int saved = errno;
    ::close(fd);
    set_error(error, saved);
    return nullptr;
  }
  return std::unique_ptr<LoopbackListener>(new LoopbackListener(fd));
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::uint16_t> LoopbackListener::local_port(std::string* error) const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (fd_ < 0) {
    set_error(error, EBADF);
    return std::nullopt;
  }
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    set_error(error, errno);
    return std::nullopt;
  }
  return ntohs(addr.sin_port);
}

bool LoopbackListener::set_nonblocking() {
  int flags = ::fcntl(fd_, F_GETFL);
  return flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0;
}

AcceptResult LoopbackListener::accept() {
  if (fd_ < 0) return {AcceptStatus::Failed, nullptr};
  for (;;) {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return {AcceptStatus::Accepted, std::make_unique<SocketStream>(fd)};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {AcceptStatus::NoneWaiting, nullptr};
    return {AcceptStatus::Failed, nullptr};
  }
}

std::unique_ptr<SocketStream> connect_loopback(std::uint16_t port, std::string* error) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    set_error(error, errno);
    return nullptr;
  }
  sockaddr_in addr = loopback_address(port);
  for (;;) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    int saved = errno;
    ::close(fd);
    set_error(error, saved);
    return nullptr;
  }
  return std::make_unique<SocketStream>(fd);
}

std::pair<std::unique_ptr<SocketStream>, std::unique_ptr<SocketStream>> make_stream_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {nullptr, nullptr};
  return {std::make_unique<SocketStream>(fds[0]), std::make_unique<SocketStream>(fds[1])};
}

}  // namespace quillane::net
