#include "signin/oauth_callback_request.h"

#include <optional>

#include "platform/net/http_header_text.h"
#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

// The declared body length of a header block: the last "Content-Length"
// line counts, and a value that does not parse gives 0.
std::size_t declared_length(const std::string& header_text) {
  std::size_t length = 0;
  for (const auto& field : net::header_fields(header_text)) {
    if (!equals_ignoring_ascii_case(field.name, "content-length")) continue;
    auto value = net::parse_unsigned_decimal(field.value);
    length = value ? static_cast<std::size_t>(*value) : 0;
  }
  return length;
}

struct HeaderEnd {
  std::size_t position;
  std::size_t declared;
};

std::optional<HeaderEnd> locate_header_end(const std::string& buffer) {
  auto p = net::find_header_end(buffer);
  if (!p) return std::nullopt;
  return HeaderEnd{*p, declared_length(utf8_lossy(std::string_view(buffer).substr(0, *p)))};
}

CallbackRequest split_request(const std::string& buffer, const std::optional<HeaderEnd>& end) {
  CallbackRequest request;
  if (!end) {
    request.header_text = utf8_lossy(buffer);
    return request;
  }
  request.header_text = utf8_lossy(std::string_view(buffer).substr(0, end->position));
  std::size_t body_start = end->position + 4;
  std::size_t body_end = std::min(net::saturating_add(body_start, end->declared), buffer.size());
  request.body = buffer.substr(body_start, body_end - body_start);
  return request;
}

}  // namespace

CallbackRequest read_callback_request(net::ByteStream& stream) {
  std::string buffer;
  std::optional<HeaderEnd> end;
  char chunk[kCallbackReadChunk];
  for (;;) {
    auto n = stream.read_some(chunk, sizeof chunk);
    if (!n || *n == 0) break;
    if (buffer.size() + *n > kCallbackRequestLimit) break;
    buffer.append(chunk, *n);
    if (!end) end = locate_header_end(buffer);
    if (end && buffer.size() >= net::saturating_add(end->position + 4, end->declared)) break;
  }
  return split_request(buffer, end);
}

}  // namespace quillane
