#pragma once

// The short-lived loopback listener that receives the session from the
// product's website after a browser sign-in.
//
// Thread safety: `start_desktop_oauth_listener` is called on the UI thread and
// returns at once; the listener runs on its own detached thread.

#include <chrono>
#include <string>

#include "platform/core/app_handle.h"
#include "platform/core/command_result.h"

namespace quillane {

struct OAuthListenerTimings {
  // How long the listener waits for the callback, counted from the start of
  // its thread. Checked between connections. The program's own listener
  // waits as long as the page does (the build's browser sign-in time-out).
  std::chrono::milliseconds lifetime{180000};
  // The pause between looks at the accept queue while none is waiting.
  std::chrono::milliseconds accept_poll{80};
  std::chrono::milliseconds read_timeout{4000};
  std::chrono::milliseconds write_timeout{4000};
};

// Checks the state nonce (at least 16 bytes once trimmed), binds 127.0.0.1 at
// a port the system chooses and starts the listener thread. Succeeds with the
// port number. Fails with "Invalid OAuth state nonce", "Failed to start local
// sign-in listener: <error>" or "Failed to inspect local port: <error>".
//
// The listener answers one connection at a time until a POST to "/callback"
// carries `expected_state` (exactly as given, untrimmed) and a non-empty
// "access_token"; it then emits "desktop-oauth-callback" with the posted
// object, brings the main window to the front and closes the port. It also
// closes the port when its lifetime is over.
CommandResult start_desktop_oauth_listener(AppHandlePtr app, const std::string& expected_state,
                                           const std::string& allowed_origin);

// The same with other timings; for tests.
CommandResult start_desktop_oauth_listener(AppHandlePtr app, const std::string& expected_state,
                                           const std::string& allowed_origin, const OAuthListenerTimings& timings);

}  // namespace quillane
