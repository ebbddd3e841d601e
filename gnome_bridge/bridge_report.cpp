#include "gnome_bridge/bridge_report.h"

#include "capture/change_detection.h"
#include "platform/core/json.h"
#include "platform/net/constant_time.h"
#include "platform/net/http_header_text.h"
#include "platform/text/unicode_text.h"
#include "source/source_tags.h"

namespace quillane {
namespace {

std::string presented_token(std::string_view header_text) {
  for (const auto& field : net::header_fields(header_text))
    if (equals_ignoring_ascii_case(field.name, "x-quillane-token")) return std::string(field.value);
  return {};
}

std::string string_member(const Json& report, const char* name) {
  auto it = report.find(name);
  if (it == report.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

void apply_report(EventSink& events, const BridgeCells& cells, const Json& report) {
  if (!report.is_object()) return;
  auto text_member = report.find("text");
  if (text_member == report.end() || !text_member->is_string()) return;
  const std::string& text = text_member->get_ref<const std::string&>();
  std::string source = string_member(report, "source");
  std::string window_title = string_member(report, "windowTitle");
  auto ignore = report.find("ignore");
  bool ignored = ignore != report.end() && ignore->is_boolean() && ignore->get<bool>();

  if (ignored || is_quillane_dashboard_window(source, window_title)) {
    // Recorded without an event, so that the watcher does not capture the
    // same text from the clipboard afterwards.
    cells.last_hash->store(normalized_text_hash(text));
    return;
  }
  // The reported application alone decides the tag: the bridge never looks
  // at the active window and never falls back to the last source.
  std::string tag = normalize_app_source(source).value_or(std::string(kDesktopSourceTag));
  if (tag.starts_with(kAppSourcePrefix)) cells.last_source->store(tag);
  emit_text_if_new(events, *cells.last_hash, text, tag);
}

}  // namespace

std::optional<std::string_view> handle_bridge_request(EventSink& events, const std::string& token,
                                                      const BridgeCells& cells, std::string_view request) {
  auto end = net::find_header_end(request);
  if (request.size() < 4 || !end) return std::nullopt;
  std::string header_text = utf8_lossy(request.substr(0, *end));
  // Compared without an early exit, so timing tells a guesser nothing.
  if (!net::constant_time_equals(presented_token(header_text), token)) return kBridgeRejected;
  if (cells.capture_paused->load()) return kBridgeAccepted;
  std::string_view body = request.substr(*end + 4);
  Json report = Json::parse(body.begin(), body.end(), nullptr, false);
  if (!report.is_discarded()) apply_report(events, cells, report);
  return kBridgeAccepted;
}

}  // namespace quillane
