#pragma once

// Reading one report request of the GNOME companion from a connection.
//
// Thread safety: any thread; one stream per call.

#include <cstddef>
#include <string>

#include "platform/net/loopback_socket.h"

namespace quillane {

// Reading stops once more than this many bytes are held.
inline constexpr std::size_t kBridgeRequestLimit = 65536;
inline constexpr std::size_t kBridgeReadChunk = 4096;

// Reads until the stream ends or fails (its timeout included), until more
// than kBridgeRequestLimit bytes are held, or until the header block and the
// body its first valid "Content-Length" announces have arrived. Without that
// header reading stops with the header block. Returns every byte read.
std::string read_bridge_request(net::ByteStream& stream);

// The body length announced in `header_text`: the first "Content-Length" line
// whose value is an unsigned decimal number; 0 when there is none.
std::size_t bridge_content_length(std::string_view header_text);

}  // namespace quillane
