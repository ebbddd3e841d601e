#include "signin/oauth_callback_listener.h"

#include <algorithm>

#include <memory>
#include <thread>

#include "config/build_settings.h"
#include "platform/core/threads.h"
#include "platform/text/unicode_text.h"
#include "platform/net/loopback_socket.h"
#include "signin/oauth_callback_answer.h"
#include "signin/oauth_callback_request.h"

namespace quillane {
namespace {

constexpr std::size_t kMinimumStateBytes = 16;

struct ListenerContext {
  AppHandlePtr app;
  std::unique_ptr<net::LoopbackListener> listener;
  std::string expected_state;
  std::string allowed_origin;
  OAuthListenerTimings timings;
};

// Shows the main window, restores it and gives it the focus; the page learns
// of the sign-in from the event, so no "picker-shown" is sent.
void bring_main_window_up(AppHandle& app) {
  auto window = app.get_window(kMainWindowLabel);
  if (!window) return;
  window->show();
  window->unminimize();
  window->set_focus();
}

// Serves one connection; true when it delivered the session.
bool serve_connection(ListenerContext& context, net::SocketStream& connection,
                      std::chrono::steady_clock::time_point listener_deadline) {
  connection.set_blocking();
  connection.set_read_timeout(context.timings.read_timeout);
  // The whole request must arrive within one read timeout, and never after
  // the listener's own deadline: a trickling client must not keep the port
  // open or hold back the browser's real callback.
  connection.set_read_deadline(std::min(std::chrono::steady_clock::now() + context.timings.read_timeout,
                                        listener_deadline));
  connection.set_write_timeout(context.timings.write_timeout);
  CallbackRequest request = read_callback_request(connection);
  CallbackAnswer answer = answer_callback_request(request, context.expected_state, context.allowed_origin);
  connection.write_all(answer.response);
  if (!answer.session) return false;
  context.app->emit("desktop-oauth-callback", *answer.session);
  bring_main_window_up(*context.app);
  return true;
}

void run_listener(ListenerContext& context) {
  const auto deadline = std::chrono::steady_clock::now() + context.timings.lifetime;
  while (std::chrono::steady_clock::now() < deadline) {
    net::AcceptResult accepted = context.listener->accept();
    if (accepted.status == net::AcceptStatus::NoneWaiting) {
      std::this_thread::sleep_for(context.timings.accept_poll);
      continue;
    }
    if (accepted.status == net::AcceptStatus::Failed) break;
    bool delivered = serve_connection(context, *accepted.connection, deadline);
    accepted.connection->close();
    if (delivered) break;
  }
  context.listener->close();
}

}  // namespace

CommandResult start_desktop_oauth_listener(AppHandlePtr app, const std::string& expected_state,
                                           const std::string& allowed_origin) {
  OAuthListenerTimings timings;
  timings.lifetime = std::chrono::milliseconds(settings::kBrowserSignInTimeoutMs);
  return start_desktop_oauth_listener(std::move(app), expected_state, allowed_origin, timings);
}

CommandResult start_desktop_oauth_listener(AppHandlePtr app, const std::string& expected_state,
                                           const std::string& allowed_origin, const OAuthListenerTimings& timings) {
  if (trim_unicode_white_space(expected_state).size() < kMinimumStateBytes) return CommandResult::failure("Invalid OAuth state nonce");

  std::string error;
  auto listener = net::LoopbackListener::bind(0, &error);
  if (!listener) return CommandResult::failure("Failed to start local sign-in listener: " + error);
  auto port = listener->local_port(&error);
  if (!port) return CommandResult::failure("Failed to inspect local port: " + error);
  listener->set_nonblocking();

  auto context = std::make_shared<ListenerContext>(
      ListenerContext{std::move(app), std::move(listener), expected_state, choose_allowed_origin(allowed_origin), timings});
  spawn_detached([context] {
    try {
      run_listener(*context);
    } catch (...) {
      // Nothing inside the listener may end the process; a failure just ends
      // the listener, and the port closes with it.
    }
  });
  return CommandResult::success(*port);
}

}  // namespace quillane
