#pragma once

// The GNOME bridge: an HTTP endpoint on 127.0.0.1 port 47821 through which a
// companion component of the GNOME desktop reports copied texts with the
// application they were copied in. Reports carry the token of the token file.
//
// Thread safety: the spawn functions are called once, at start-up, on the UI
// thread; the listener runs on its own detached thread until the process
// exits.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/app_handle.h"
#include "platform/core/locked_cell.h"
#include "gnome_bridge/bridge_report.h"

namespace quillane {

inline constexpr std::uint16_t kGnomeBridgePort = 47821;

struct BridgeListenerOptions {
  std::uint16_t port = kGnomeBridgePort;  // 0 lets the system choose
  // How long each read of a request may wait.
  std::chrono::milliseconds read_timeout{2000};
  // Called on the listener thread with the bound port, or with nothing when
  // the port could not be bound (the listener then ends).
  std::function<void(std::optional<std::uint16_t>)> on_listening;
};

// Prepares the token from the file under HOME and starts the listener thread.
// Without HOME, or when a fresh token cannot be stored, there is no bridge.
// When the port is taken the listener thread ends quietly. A thread that
// cannot be created stops the process with "failed to spawn thread".
void spawn_gnome_bridge_listener(AppHandlePtr app, SharedFlag capture_paused, SharedText last_hash,
                                 SharedOptionalText last_source);

// Starts the listener thread with a prepared token. Connections are served
// one at a time, each completely, then closed.
void start_gnome_bridge_listener(AppHandlePtr app, std::string token, BridgeCells cells,
                                 BridgeListenerOptions options = {});

}  // namespace quillane
