// Fuzzes the GNOME bridge's request reader and its handling of the request:
// any bytes, cut into any reads, must end in one of the two answers or none,
// never a crash, and only an authenticated, unpaused request may change the
// shared cells.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_stream.h"
#include "platform/core/testing/fake_app_handle.h"
#include "gnome_bridge/bridge_report.h"
#include "gnome_bridge/bridge_request.h"

using namespace quillane;

namespace {
// The seed corpus carries this token, so mutations reach the JSON handling.
const std::string kToken = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input = fuzzing::split_input(data, size);
  net::testing::ScriptedStream stream(input.chunks, input.fail_at_end);
  std::string request = read_bridge_request(stream);
  fuzzing::expect(request.size() <= kBridgeRequestLimit + kBridgeReadChunk);

  testing::FakeAppHandle app;
  BridgeCells cells{std::make_shared<std::atomic<bool>>((input.flags & 1) != 0),
                    std::make_shared<LockedCell<std::string>>(),
                    std::make_shared<LockedCell<std::optional<std::string>>>()};
  if (input.flags & 2) cells.last_hash->mark_broken();
  auto answer = handle_bridge_request(app, kToken, cells, request);
  if (answer) {
    fuzzing::expect(*answer == kBridgeAccepted || *answer == kBridgeRejected);
    fuzzing::expect(request.find("\r\n\r\n") != std::string::npos);
  }
  bool changed = !app.events().empty() || cells.last_hash->load().value_or("") != "" ||
                 cells.last_source->load().value_or(std::nullopt).has_value();
  if (changed) fuzzing::expect(answer && *answer == kBridgeAccepted && !(input.flags & 1));
  for (const auto& event : app.events()) {
    fuzzing::expect(event.name == "clipboard-changed");
    to_compact_json(event.payload);
  }
  return 0;
}
