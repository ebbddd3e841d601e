#include "shell/commands.h"

#include "capture/clipboard_readers.h"
#include "capture/clipboard_writers.h"
#include "capture/data_control_watcher.h"
#include "capture/forgotten_content.h"
#include "platform/clipboard/gtk_clipboard.h"
#include "shell/capture_pause.h"
#include "shell/platform_info.h"
#include "shell/window_toggle.h"
#include "signin/oauth_callback_listener.h"

namespace quillane {

void register_commands(CommandDispatcher& dispatcher, const DesktopStatePtr& state, const AppHandlePtr& app,
                       const std::shared_ptr<CaptureJournal>& journal) {
  dispatcher.add({"get_platform_info", {}, [](const Json&) { return CommandResult::success(platform_info()); }});
  dispatcher.add({"get_capture_paused", {}, [state](const Json&) {
                    return CommandResult::success(state->capture_paused->load());
                  }});
  dispatcher.add({"set_capture_paused", {{"paused", ArgType::Boolean}}, [state, app](const Json& args) {
                    set_capture_paused(*state, *app, args.at("paused").get<bool>());
                    return CommandResult::success();
                  }});
  dispatcher.add({"show_window", {}, [app](const Json&) {
                    show_window(*app);
                    return CommandResult::success();
                  }});
  dispatcher.add({"hide_window", {}, [app](const Json&) {
                    hide_window(*app);
                    return CommandResult::success();
                  }});
  // Clipboard capture and writing: "capture_clipboard_now", "write_clipboard_text", "write_clipboard_secret",
  // "write_clipboard_image".
  dispatcher.add({"capture_clipboard_now", {}, [state, app](const Json&) { return capture_clipboard_now(*state, app); }});
  dispatcher.add({"write_clipboard_text", {{"text", ArgType::String}}, [state](const Json& args) {
                    return write_clipboard_text(*state, args.at("text").get<std::string>());
                  }});
  dispatcher.add({"write_clipboard_secret", {{"text", ArgType::String}}, [state](const Json& args) {
                    return write_clipboard_secret(*state, args.at("text").get<std::string>());
                  }});
  dispatcher.add({"write_clipboard_image", {{"dataUrl", ArgType::String}}, [state](const Json& args) {
                    return write_clipboard_image(*state, args.at("dataUrl").get<std::string>());
                  }});
  dispatcher.add({"record_page_copy", {{"text", ArgType::String}}, [state](const Json& args) {
                    return record_page_copy(*state, args.at("text").get<std::string>());
                  }});
  // A clip deleted from the history: a new copy of its content is captured again.
  dispatcher.add({"forget_clip_content", {{"contentHash", ArgType::String}}, [state, journal](const Json& args) {
                    // Where the clipboard is watched through data-control, each
                    // offer counts as the clipboard taken afresh.
                    auto changes = data_control_offer_count();
                    if (!changes) changes = gtk_clipboard_owner_changes();
                    forget_content(*state->forgotten, *state->last_hash, args.at("contentHash").get<std::string>(),
                                   changes);
                    journal->forget(args.at("contentHash").get_ref<const std::string&>());
                    return CommandResult::success();
                  }});
  // The capture journal: a captured clip kept on disk at once, and what a
  // start finds there (see capture_journal.h).
  dispatcher.add({"keep_capture", {{"seq", ArgType::Number}, {"clip", ArgType::Object}}, [journal](const Json& args) {
                    const Json& seq = args.at("seq");
                    if (!seq.is_number_unsigned()) return CommandResult::failure("seq must be a whole number");
                    return CommandResult::success(journal->keep(seq.get<std::uint64_t>(), args.at("clip")));
                  }});
  // A clip the history no longer holds (moved to the vault, cut, removed by sync): its lines go.
  dispatcher.add({"drop_capture", {{"contentHash", ArgType::String}}, [journal](const Json& args) {
                    journal->forget(args.at("contentHash").get_ref<const std::string&>());
                    return CommandResult::success();
                  }});
  dispatcher.add({"take_capture_journal", {}, [journal](const Json&) {
                    return CommandResult::success(journal->take());
                  }});
  // Browser sign-in: "start_desktop_oauth_listener".
  dispatcher.add({"start_desktop_oauth_listener",
                  {{"expectedState", ArgType::String}, {"allowedOrigin", ArgType::String}},
                  [app](const Json& args) {
                    return start_desktop_oauth_listener(app, args.at("expectedState").get<std::string>(),
                                                        args.at("allowedOrigin").get<std::string>());
                  }});
}

}  // namespace quillane
