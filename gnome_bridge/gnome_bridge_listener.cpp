#include "gnome_bridge/gnome_bridge_listener.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/threads.h"
#include "platform/net/loopback_socket.h"
#include "gnome_bridge/bridge_request.h"
#include "gnome_bridge/bridge_token.h"

namespace quillane {
namespace {

constexpr std::chrono::milliseconds kFirstAcceptPause{10};
constexpr std::chrono::milliseconds kLongestAcceptPause{1000};

struct BridgeContext {
  AppHandlePtr app;
  std::string token;
  BridgeCells cells;
  BridgeListenerOptions options;
};

void serve_connection(BridgeContext& context, net::SocketStream& connection) {
  connection.set_read_timeout(context.options.read_timeout);
  // The whole request must arrive within one read timeout: the listener
  // serves one connection at a time, so a client that trickles bytes would
  // otherwise hold it for as long as it likes.
  connection.set_read_deadline(std::chrono::steady_clock::now() + context.options.read_timeout);
  std::string request = read_bridge_request(connection);
  auto answer = handle_bridge_request(*context.app, context.token, context.cells, request);
  if (answer) connection.write_all(*answer);  // a failed write is ignored
}

void run_listener(BridgeContext& context) {
  auto listener = net::LoopbackListener::bind(context.options.port, nullptr);
  if (context.options.on_listening)
    context.options.on_listening(listener ? listener->local_port(nullptr) : std::nullopt);
  if (!listener) return;
  std::chrono::milliseconds pause{0};
  for (;;) {
    net::AcceptResult accepted = listener->accept();
    if (accepted.status != net::AcceptStatus::Accepted) {
      // A failed accept is skipped. The errors that repeat (no descriptor or
      // buffer left, in this process or the system) last until something
      // else frees them: pausing, longer each time, keeps the listener from
      // spinning on a core meanwhile.
      pause = std::clamp(pause * 2, kFirstAcceptPause, kLongestAcceptPause);
      std::this_thread::sleep_for(pause);
      continue;
    }
    pause = std::chrono::milliseconds{0};
    try {
      serve_connection(context, *accepted.connection);
    } catch (...) {
      // One bad report must not end the bridge; the connection just closes.
    }
  }
}

}  // namespace

void start_gnome_bridge_listener(AppHandlePtr app, std::string token, BridgeCells cells, BridgeListenerOptions options) {
  auto context = std::make_shared<BridgeContext>(
      BridgeContext{std::move(app), std::move(token), std::move(cells), std::move(options)});
  spawn_detached([context] {
    try {
      run_listener(*context);
    } catch (...) {
    }
  });
}

void spawn_gnome_bridge_listener(AppHandlePtr app, SharedFlag capture_paused, SharedText last_hash,
                                 SharedOptionalText last_source) {
  auto token_file = bridge_token_path();
  if (!token_file) return;
  auto token = prepare_bridge_token(*token_file);
  if (!token) return;
  start_gnome_bridge_listener(std::move(app), std::move(*token),
                              BridgeCells{std::move(capture_paused), std::move(last_hash), std::move(last_source)});
}

}  // namespace quillane
