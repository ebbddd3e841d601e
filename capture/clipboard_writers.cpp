#include "capture/clipboard_writers.h"

#include <chrono>

#include "capture/change_detection.h"
#include "capture/password_manager_hint.h"
#include "platform/env/session_env.h"
#include "platform/clipboard/gtk_clipboard.h"
#include "platform/crypto/base64.h"
#include "platform/image/image_codec.h"
#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWlCopy = "wl-copy";

// wl-copy reads its input, leaves a child serving the clipboard and exits;
// its output is discarded so that the run does not wait for that child.
bool copy_with_wl_copy(const WriterServices& services, std::vector<std::string> arguments, std::string bytes) {
  ProgramOptions options;
  options.input = std::move(bytes);
  options.capture_output = false;
  options.time_limit = 5000ms;
  return services.run_program(kWlCopy, arguments, options).succeeded();
}

std::string describe(const std::string& error) { return error.empty() ? "unknown error" : error; }

CommandResult write_text(DesktopState& state, const std::string& text, const WriterServices& services,
                         const std::vector<ExtraClipboardType>& extra_types) {
  // Recorded before writing, and kept even if the write fails.
  state.last_hash->store(normalized_text_hash(text));

  if (services.is_wayland_session() && copy_with_wl_copy(services, {}, text)) return CommandResult::success();

  std::string error;
  ClipboardPtr clipboard = services.open_clipboard(&error);
  if (!clipboard) return CommandResult::failure(kClipboardUnavailable + describe(error));
  bool written = extra_types.empty() ? clipboard->set_text(text, &error)
                                     : clipboard->set_text_with_types(text, extra_types, &error);
  if (!written) return CommandResult::failure(kFailedToCopyText + describe(error));
  return CommandResult::success();
}

}  // namespace

WriterServices real_writer_services() {
  WriterServices services;
  services.run_program = [](const std::string& name, const std::vector<std::string>& arguments,
                            const ProgramOptions& options) { return run_program(name, arguments, options); };
  services.is_wayland_session = [] { return is_wayland_session(); };
  // The writers run on the UI thread, where the clipboard works directly.
  services.open_clipboard = [](std::string* error) { return open_gtk_clipboard({}, error); };
  return services;
}

CommandResult write_clipboard_text(DesktopState& state, const std::string& text, const WriterServices& services) {
  return write_text(state, text, services, {});
}

CommandResult write_clipboard_secret(DesktopState& state, const std::string& text, const WriterServices& services) {
  static const std::vector<ExtraClipboardType> hint{
      {std::string(kPasswordManagerHintType), std::string(kPasswordManagerSecretValue)}};
  return write_text(state, text, services, hint);
}

CommandResult write_clipboard_image(DesktopState& state, const std::string& data_url,
                                    const WriterServices& services) {
  std::size_t comma = data_url.find(',');
  std::string_view encoded = data_url;
  if (comma != std::string::npos) encoded.remove_prefix(comma + 1);
  std::optional<std::string> bytes = base64_decode(encoded);
  if (!bytes)
    return CommandResult::failure(std::string(kInvalidImageBase64) +
                                  "not standard base64 with canonical \"=\" padding");

  state.last_hash->store(sha256_hex(*bytes));

  // wl-copy gets the bytes as they are; they are not decoded on this path.
  if (services.is_wayland_session() && copy_with_wl_copy(services, {"--type", "image/png"}, *bytes))
    return CommandResult::success();

  std::optional<RgbaImage> image = decode_image(*bytes);
  if (!image) return CommandResult::failure(std::string(kInvalidImageData) + "not an image in a known format");

  std::string error;
  ClipboardPtr clipboard = services.open_clipboard(&error);
  if (!clipboard) return CommandResult::failure(kClipboardUnavailable + describe(error));
  ClipboardImage pixels{image->width, image->height, std::move(image->rgba)};
  if (!clipboard->set_image(pixels, &error)) return CommandResult::failure(kFailedToCopyImage + describe(error));
  return CommandResult::success();
}

CommandResult write_clipboard_text(DesktopState& state, const std::string& text) {
  return write_clipboard_text(state, text, real_writer_services());
}

CommandResult write_clipboard_secret(DesktopState& state, const std::string& text) {
  return write_clipboard_secret(state, text, real_writer_services());
}

CommandResult write_clipboard_image(DesktopState& state, const std::string& data_url) {
  return write_clipboard_image(state, data_url, real_writer_services());
}

CommandResult record_page_copy(DesktopState& state, const std::string& text) {
  if (!trim_unicode_white_space(text).empty()) state.last_hash->store(normalized_text_hash(text));
  return CommandResult::success();
}

}  // namespace quillane
