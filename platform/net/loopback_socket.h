#pragma once

// TCP on the loopback interface, reduced to what the listeners need: bind on
// 127.0.0.1, accept, read and write with timeouts, close. A listener reads its
// requests through `ByteStream`, so the request readers also run on a plain
// socket pair or an in-memory stream.
//
// Thread safety: one object is used by one thread at a time; different
// objects may be used from different threads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillane::net {

// A connected byte stream.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads at most `max` bytes into `out`. The count read, 0 at the end of the
  // stream, or nothing when the read failed (a timeout included).
  virtual std::optional<std::size_t> read_some(char* out, std::size_t max) = 0;
  // Writes all of `bytes`; false when the peer is gone or the write timed out.
  virtual bool write_all(std::string_view bytes) = 0;
};

// A connected socket; closed when the object goes away.
class SocketStream : public ByteStream {
 public:
  explicit SocketStream(int fd) : fd_(fd) {}
  ~SocketStream() override;
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  std::optional<std::size_t> read_some(char* out, std::size_t max) override;
  bool write_all(std::string_view bytes) override;

  // Each returns false when the system refused the setting.
  bool set_blocking();
  bool set_read_timeout(std::chrono::milliseconds timeout);
  bool set_write_timeout(std::chrono::milliseconds timeout);
  // After `deadline` every read fails at once, and a read waits no longer
  // than until then, so a peer that trickles bytes cannot hold the
  // connection beyond it.
  void set_read_deadline(std::chrono::steady_clock::time_point deadline);
  // Tells the peer no more bytes follow (the peer reads end of stream).
  void shutdown_write();
  void close();

 private:
  int fd_;
  std::optional<std::chrono::steady_clock::time_point> read_deadline_;
};

enum class AcceptStatus { Accepted, NoneWaiting, Failed };

struct AcceptResult {
  AcceptStatus status = AcceptStatus::Failed;
  std::unique_ptr<SocketStream> connection;
};

// A TCP listener bound to 127.0.0.1; closed when the object goes away.
class LoopbackListener {
 public:
  // Binds 127.0.0.1:`port` (0 lets the system choose) and listens. On failure
  // nothing, with the system's error text in `error`.
  static std::unique_ptr<LoopbackListener> bind(std::uint16_t port, std::string* error);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // The bound port, or nothing with the system's error text in `error`.
  std::optional<std::uint16_t> local_port(std::string* error) const;
  // Accepts return NoneWaiting instead of waiting. False when refused.
  bool set_nonblocking();
  AcceptResult accept();
  // Stops listening: new connections to the port are refused from here on.
  void close();

 private:
  explicit LoopbackListener(int fd) : fd_(fd) {}
  int fd_;
};

// Connects to 127.0.0.1:`port`; nothing when the connection was refused or
// failed (the system's error text in `error`). For clients: tests, benches.
std::unique_ptr<SocketStream> connect_loopback(std::uint16_t port, std::string* error = nullptr);

// Two connected ends of a local stream socket, for tests of stream readers.
std::pair<std::unique_ptr<SocketStream>, std::unique_ptr<SocketStream>> make_stream_pair();

}  // namespace quillane::net
