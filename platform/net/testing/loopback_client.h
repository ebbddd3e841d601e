#pragma once

// Client-side helpers for tests and benches of the loopback listeners: send a
// request in pieces and collect the whole answer, wait until a port refuses
// connections, and an in-memory stream that hands out scripted chunks.

#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/loopback_socket.h"

namespace quillane::net::testing {

struct Exchange {
  bool connected = false;
  std::string response;
};

// Reads until the server closes (or `timeout` passes without a byte).
inline std::string read_to_end(SocketStream& stream, std::chrono::milliseconds timeout) {
  stream.set_read_timeout(timeout);
  std::string out;
  char buf[4096];
  for (;;) {
    auto n = stream.read_some(buf, sizeof buf);
    if (!n || *n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

// Connects, sends each piece with `gap` between them (without closing), and
// returns everything the server answers before it closes.
inline Exchange send_request(std::uint16_t port, const std::vector<std::string>& pieces,
                         std::chrono::milliseconds gap = std::chrono::milliseconds(0),
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
  Exchange result;
  auto stream = connect_loopback(port);
  if (!stream) return result;
  result.connected = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && gap.count() > 0) std::this_thread::sleep_for(gap);
    stream->write_all(pieces[i]);
  }
  result.response = read_to_end(*stream, timeout);
  return result;
}

inline Exchange send_request(std::uint16_t port, const std::string& request) {
  return send_request(port, std::vector<std::string>{request});
}

// True once connecting to `port` is refused, checked until `timeout`.
inline bool wait_until_refused(std::uint16_t port, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  do {
    if (!connect_loopback(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// A stream that returns the scripted chunks one per read (cut to the reader's
// size, the rest kept for the next read), then ends or fails.
class ScriptedStream : public ByteStream {
 public:
  explicit ScriptedStream(std::vector<std::string> chunks, bool fail_at_end = false)
      : chunks_(chunks.begin(), chunks.end()), fail_at_end_(fail_at_end) {}
  std::optional<std::size_t> read_some(char* out, std::size_t max) override {
    ++reads;
    if (chunks_.empty()) return fail_at_end_ ? std::nullopt : std::optional<std::size_t>(0);
    std::string& front = chunks_.front();
    std::size_t n = std::min(max, front.size());
    std::memcpy(out, front.data(), n);
    front.erase(0, n);
    if (front.empty()) chunks_.pop_front();
    return n;
  }
  bool write_all(std::string_view bytes) override {
    written.append(bytes);
    return true;
  }
  std::size_t unread_chunks() const { return chunks_.size(); }

  int reads = 0;
  std::string written;

 private:
  std::deque<std::string> chunks_;
  bool fail_at_end_;
};

}  // namespace quillane::net::testing
