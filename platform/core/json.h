#pragma once

// Every JSON value that crosses the bridge keeps its key order: payloads are
// written with their keys in a fixed order, and objects posted by the browser
// are forwarded unchanged.
#include <nlohmann/json.hpp>

namespace quillane {
using Json = nlohmann::ordered_json;

// Compact serialisation that never throws: invalid UTF-8 in a string is
// replaced rather than aborting the emission.
inline std::string to_compact_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace quillane
