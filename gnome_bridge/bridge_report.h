#pragma once

// What the GNOME bridge does with one request: check the token, then treat
// the reported text like a capture from the reported application.
//
// Thread safety: any thread; the cells are locked for one store each.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/app_handle.h"
#include "platform/core/locked_cell.h"

namespace quillane {

// The two answers of the bridge, byte for byte (40 and 48 bytes).
inline constexpr std::string_view kBridgeAccepted = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
inline constexpr std::string_view kBridgeRejected = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";

struct BridgeCells {
  SharedFlag capture_paused;
  SharedText last_hash;
  SharedOptionalText last_source;
};

// Handles the request bytes `request` and returns the answer to send, or
// nothing when the connection is to be closed without one (no complete header
// block). A request whose "x-quillane-token" header does not equal `token` is
// rejected. An authenticated request is always accepted; it has an effect only
// when capture is not paused and its JSON body carries a string "text":
//   - with "ignore": true, or from the product's dashboard window, the text's
//     hash is recorded so no capture path announces it, and nothing is sent;
//   - otherwise the text is announced through change detection, tagged with
//     the reported application ("desktop:linux" when it has no tag), and an
//     application tag is remembered as the last source.
std::optional<std::string_view> handle_bridge_request(EventSink& events, const std::string& token,
                                                      const BridgeCells& cells, std::string_view request);

}  // namespace quillane
