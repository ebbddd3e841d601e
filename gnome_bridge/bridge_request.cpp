/*
 * Collects one request from a stream, looking again after each read for the header end and the
 * announced body length.
 */
#include "gnome_bridge/bridge_request.h"

#include "platform/net/http_header_text.h"
#include "platform/text/unicode_text.h"

namespace quillane {

std::size_t bridge_content_length(std::string_view header_text) {
  for (const auto& field : net::header_fields(header_text)) {
    if (!equals_ignoring_ascii_case(field.name, "content-length")) continue;
    if (auto value = net::parse_unsigned_decimal(field.value)) return static_cast<std::size_t>(*value);
  }
  return 0;
}

std::string read_bridge_request(net::ByteStream& stream) {
  std::string buffer;
  char chunk[kBridgeReadChunk];
  for (;;) {
    auto n = stream.read_some(chunk, sizeof chunk);
    if (!n || *n == 0) break;
    buffer.append(chunk, *n);
    // Checked after appending, so the result can exceed the limit by up to one chunk.
    if (buffer.size() > kBridgeRequestLimit) break;
    if (auto end = net::find_header_end(buffer)) {
      std::size_t length = bridge_content_length(utf8_lossy(std::string_view(buffer).substr(0, *end)));
      // The sum saturates, so a huge announced length cannot wrap round and end reading early.
      if (buffer.size() >= net::saturating_add(*end + 4, length)) break;
    }
  }
  return buffer;
}

}  // namespace quillane
