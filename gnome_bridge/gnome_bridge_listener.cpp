#include "gnome_bridge/gnome_bridge_listener.h"

#include <memory>

#include "platform/core/threads.h"
#include "platform/net/loopback_socket.h"
#include "gnome_bridge/bridge_request.h"
#include "gnome_bridge/bridge_token.h"

namespace quillane {
namespace {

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
  for (;;) {
    net::AcceptResult accepted = listener->accept();
    if (accepted.status != net::AcceptStatus::Accepted) continue;  // a failed accept is skipped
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
