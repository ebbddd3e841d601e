#pragma once

// Reading the browser's sign-in callback request from a connection.
//
// Thread safety: any thread; one stream per call.

#include <cstddef>
#include <string>

#include "platform/net/loopback_socket.h"

namespace quillane {

// The most request bytes kept; a chunk that would go beyond it is dropped and
// reading stops.
inline constexpr std::size_t kCallbackRequestLimit = 65536;
inline constexpr std::size_t kCallbackReadChunk = 4096;

struct CallbackRequest {
  // The text before the first CR LF CR LF (invalid UTF-8 replaced), or the
  // whole request when it has no header end.
  std::string header_text;
  // The bytes after the header end, at most as many as "Content-Length"
  // declared.
  std::string body;
};

// Reads until the stream ends or fails (its timeout included), until the
// header block and the declared body have arrived, or until the next chunk
// would pass the limit. When "Content-Length" occurs more than once the last
// one counts; a value that is not an unsigned decimal number counts as 0.
CallbackRequest read_callback_request(net::ByteStream& stream);

}  // namespace quillane
