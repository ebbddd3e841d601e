#include "capture/clipboard_readers.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "capture/change_detection.h"
#include "capture/forgotten_content.h"
#include "capture/password_manager_hint.h"
#include "capture/png_rendition.h"
#include "platform/env/session_env.h"
#include "platform/clipboard/gtk_clipboard.h"
#include "platform/core/threads.h"
#include "platform/wayland/compositor_window_probe.h"
#include "platform/text/unicode_text.h"
#include "source/source_tags.h"

namespace quillane {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWlPaste = "wl-paste";

// The clipboard's owner is another program and may never answer: every run
// has a time limit, and output beyond what any capture could use is dropped.
ProgramOptions wl_paste_options(std::chrono::milliseconds limit, std::size_t max_bytes) {
  ProgramOptions options;
  options.time_limit = limit;
  options.max_output_bytes = max_bytes;
  return options;
}
const ProgramOptions kListTypesRun = wl_paste_options(2000ms, 1u << 20);
const ProgramOptions kTextRun = wl_paste_options(3000ms, 16u << 20);
const ProgramOptions kImageRun = wl_paste_options(5000ms, 64u << 20);

// The text as it is, in the offered text type the listing chose.
std::vector<std::string> text_read_arguments(const OfferedKinds& kinds) {
  return {"--no-newline", "--type", kinds.text_type};
}

// Records the hash of content that is held back (a password manager marked
// it, or it was copied in the product's dashboard), read through wl-paste:
// its text when text is offered, else its PNG bytes.
void hold_back_wl_paste_content(const OfferedKinds& kinds, LockedCell<std::string>& last_hash,
                                       const ReaderServices& services) {
  if (kinds.text) {
    ProgramRun run = services.run_program(kWlPaste, text_read_arguments(kinds), kTextRun);
    if (!run.succeeded()) return;
    std::string text = utf8_lossy(run.standard_output);
    if (!trim_unicode_white_space(text).empty()) last_hash.store(normalized_text_hash(text));
  } else if (kinds.png) {
    ProgramRun run = services.run_program(kWlPaste, {"--type", "image/png"}, kImageRun);
    if (run.succeeded() && !run.standard_output.empty()) last_hash.store(sha256_hex(run.standard_output));
  }
}

// The hint read through wl-paste: a run that fails is a read that failed.
bool wl_paste_marks_secret(const std::vector<std::string>& offered, const ReaderServices& services) {
  return read_password_manager_hint(offered, [&services](std::string_view type) {
           ProgramRun run = services.run_program(kWlPaste, {"--type", std::string(type)}, kListTypesRun);
           if (!run.succeeded()) return ClipboardRead<std::string>::failed("wl-paste could not read the hint");
           return ClipboardRead<std::string>::success(std::move(run.standard_output));
         }).marked;
}

}  // namespace

std::vector<std::string> offered_type_names(std::string_view listing) {
  std::vector<std::string> names;
  std::string decoded = utf8_lossy(listing);
  std::string_view rest = decoded;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    names.emplace_back(line);
  }
  return names;
}

OfferedKinds classify_offered_types(const std::vector<std::string>& names) {
  OfferedKinds kinds;
  int best = 0;
  for (std::string_view line : names) {
    // Text types are taken as listed; the image type once trimmed.
    int rank = line == "text/plain;charset=utf-8" ? 4
               : line == "UTF8_STRING"            ? 3
               : line.starts_with("text/plain")   ? 2
               : line == "STRING"                 ? 1
                                                  : 0;
    if (rank > best) {
      best = rank;
      kinds.text_type = line;
    }
    if (trim_unicode_white_space(line) == "image/png") kinds.png = true;
  }
  kinds.text = best > 0;
  return kinds;
}

ReaderServices real_reader_services(const AppHandlePtr& app) {
  ReaderServices services;
  services.run_program = [](const std::string& name, const std::vector<std::string>& arguments,
                            const ProgramOptions& options) { return run_program(name, arguments, options); };
  services.is_wayland_session = [] { return is_wayland_session(); };
  services.open_probe = [] { return open_session_window_probe(); };
  services.open_clipboard = gtk_clipboard_opener(app);
  return services;
}

namespace {

// What the background watch adds to a plain read: the offer it saw, and the
// record of deleted content that a new offer brings back.
struct OfferContext {
  ForgottenCell& forgotten;
  std::uint64_t offer;
};

bool read_through_wl_paste(EventSink& events, LockedCell<std::string>& last_hash,
                           LockedCell<std::optional<std::string>>& last_source, const ReaderServices& services,
                           const OfferContext* offer) {
  const bool hold_back_dashboard_copies = offer != nullptr;
  try {
    if (!services.is_wayland_session()) return false;
    ProgramRun listing = services.run_program(kWlPaste, {"--list-types"}, kListTypesRun);
    if (!listing.succeeded()) return false;
    std::vector<std::string> offered = offered_type_names(listing.standard_output);
    OfferedKinds kinds = classify_offered_types(offered);

    // The tag is taken after the listing and before any content is read,
    // whatever the listing offers: resolving it also keeps the last known
    // source fresh for later captures.
    auto probe = services.open_probe();
    std::string tag = probe ? resolve_source_tag(*probe, last_source) : std::string(kDesktopSourceTag);

    if (wl_paste_marks_secret(offered, services)) {
      hold_back_wl_paste_content(kinds, last_hash, services);
      return false;
    }
    if (!kinds.text && !kinds.png) return false;
    if (hold_back_dashboard_copies && probe && is_active_window_quillane_dashboard(*probe)) {
      hold_back_wl_paste_content(kinds, last_hash, services);
      return false;
    }

    if (kinds.text) {
      ProgramRun run = services.run_program(kWlPaste, text_read_arguments(kinds), kTextRun);
      if (!run.succeeded()) return false;
      std::string text = utf8_lossy(run.standard_output);
      std::string_view trimmed = trim_unicode_white_space(text);
      if (offer && !trimmed.empty() && trimmed.size() <= kMaxCapturedTextBytes)
        reopen_if_copied_again(offer->forgotten, last_hash, normalized_text_hash(text), offer->offer);
      return emit_text_if_new(events, last_hash, text, tag);
    }
    ProgramRun run = services.run_program(kWlPaste, {"--type", "image/png"}, kImageRun);
    if (!run.succeeded()) return false;
    if (offer && !run.standard_output.empty())
      reopen_if_copied_again(offer->forgotten, last_hash, sha256_hex(run.standard_output), offer->offer);
    return emit_png_bytes_if_new(events, last_hash, run.standard_output, tag);
  } catch (...) {
    return false;
  }
}

}  // namespace

bool capture_via_wl_paste(EventSink& events, LockedCell<std::string>& last_hash,
                          LockedCell<std::optional<std::string>>& last_source, const ReaderServices& services) {
  return read_through_wl_paste(events, last_hash, last_source, services, nullptr);
}

bool capture_data_control_offer(EventSink& events, LockedCell<std::string>& last_hash,
                                LockedCell<std::optional<std::string>>& last_source, ForgottenCell& forgotten,
                                std::uint64_t offer, const ReaderServices& services) {
  OfferContext context{forgotten, offer};
  return read_through_wl_paste(events, last_hash, last_source, services, &context);
}

void prime_through_wl_paste(LockedCell<std::string>& last_hash, const ReaderServices& services) {
  try {
    ProgramRun listing = services.run_program(kWlPaste, {"--list-types"}, kListTypesRun);
    if (!listing.succeeded()) return;
    OfferedKinds kinds = classify_offered_types(offered_type_names(listing.standard_output));
    if (!kinds.text) return;
    ProgramRun run = services.run_program(kWlPaste, text_read_arguments(kinds), kTextRun);
    if (!run.succeeded()) return;
    std::string text = utf8_lossy(run.standard_output);
    if (!trim_unicode_white_space(text).empty()) last_hash.store(normalized_text_hash(text));
  } catch (...) {
  }
}

bool capture_via_wl_paste(AppHandlePtr app, SharedText last_hash, SharedOptionalText last_source) {
  if (!app || !last_hash || !last_source) return false;
  return capture_via_wl_paste(*app, *last_hash, *last_source, real_reader_services(app));
}

bool capture_clipboard_now(DesktopState& state, EventSink& events, const ReaderServices& services) {
  try {
    if (state.capture_paused->load()) return false;
    if (services.is_wayland_session() && capture_via_wl_paste(events, *state.last_hash, *state.last_source, services))
      return true;

    std::string error;
    ClipboardPtr clipboard = services.open_clipboard(&error);
    if (!clipboard) return false;
    if (read_password_manager_hint(*clipboard).marked) {
      hold_back_marked_clipboard_content(*clipboard, *state.last_hash);
      return false;
    }

    // Resolved once, before reading.
    auto probe = services.open_probe();
    std::string tag = probe ? resolve_source_tag(*probe, *state.last_source) : std::string(kDesktopSourceTag);

    auto text = clipboard->read_text();
    if (text.ok() && emit_text_if_new(events, *state.last_hash, text.value, tag)) return true;

    auto image = clipboard->read_image();
    if (!image.ok() || image.value.rgba.empty()) return false;
    auto png = png_rendition(image.value.width, image.value.height, image.value.rgba);
    if (!png) return false;
    return emit_png_bytes_if_new(events, *state.last_hash, *png, tag);
  } catch (...) {
    return false;
  }
}

CommandResult capture_clipboard_now(DesktopState& state, AppHandlePtr app) {
  if (!app) return CommandResult::success(false);
  return CommandResult::success(capture_clipboard_now(state, *app, real_reader_services(app)));
}

void start_focus_triggered_capture(AppHandlePtr app, SharedText last_hash, SharedOptionalText last_source) {
  // A refused thread stops the process like every other worker thread.
  spawn_detached([app = std::move(app), last_hash = std::move(last_hash), last_source = std::move(last_source)] {
    capture_via_wl_paste(app, last_hash, last_source);
  });
}

}  // namespace quillane
