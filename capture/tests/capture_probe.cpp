// A test program around the real watcher, readers and writers: it runs a GTK
// main loop, takes one command per line on standard input and prints one JSON
// line per emitted event and per command result on standard output, so a
// test sees exactly what would reach the page.
//
// Commands ("<id> <name> <JSON argument>"):
//   watch null            start the watcher thread; answered once it has primed
//   data_control null     start the background watch of data-control
//                         compositors (wl-paste --watch)
//   pause true|false      set the pause flag
//   capture_now null      the "capture_clipboard_now" command (UI thread)
//   wl_paste null         the Wayland reader (worker thread)
//   write_text "<text>"   the "write_clipboard_text" command (UI thread)
//   write_secret "<text>" the "write_clipboard_secret" command (UI thread)
//   write_image "<url>"   the "write_clipboard_image" command (UI thread)
//   last_hash null        the recorded hash
//   store_hash "<hash>"   replaces the recorded hash
//   own_text "<text>"     puts text on the clipboard as this process without
//                         recording its hash (as the webview's own copies do)
//   forget "<hash>"       the "forget_clip_content" command (UI thread)
//   read_text null        reads the text through one handle kept for the
//                         probe's life, on a worker thread as the watcher
//                         does; answers {"outcome", "text"}
//   quit null

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "capture/clipboard_readers.h"
#include "capture/clipboard_watcher.h"
#include "capture/clipboard_writers.h"
#include "capture/data_control_watcher.h"
#include "capture/forgotten_content.h"
#include "platform/clipboard/gtk_clipboard.h"
#include "platform/clipboard/testing/gtk_test_loop.h"
#include "platform/core/json.h"
#include "platform/core/desktop_state.h"

namespace quillane {
namespace {

std::mutex g_output;
std::atomic<bool> g_quitting{false};

// Shared by the watcher and the background watch, as in the program.
SharedFlag background_watch_running() {
  static SharedFlag flag = std::make_shared<std::atomic<bool>>(false);
  return flag;
}

void print_line(const Json& line) {
  std::lock_guard<std::mutex> guard(g_output);
  std::string text = line.dump();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class ProbeApp : public AppHandle {
 public:
  bool emit(std::string_view event, const Json& payload) override {
    // The moment of the emission on the monotonic clock, in seconds, for
    // latencies measured from outside.
    double at = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    print_line(Json{{"type", "event"}, {"name", std::string(event)}, {"payload", payload}, {"at", at}});
    return true;
  }
  std::shared_ptr<Window> get_window(std::string_view) override { return nullptr; }
  void exit(int) override { testing::quit_gtk_test_loop(); }
  void dispatch(std::function<void()> task) override { testing::gtk_test_loop_dispatch()(std::move(task)); }
};

// The handle of "read_text": one for the probe's life, as the watcher keeps
// one, used by one read at a time.
struct KeptReader {
  std::mutex mutex;
  ClipboardPtr clipboard;
};

std::string outcome_name(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::Ok: return "ok";
    case ReadOutcome::Absent: return "absent";
    case ReadOutcome::Failed: return "failed";
  }
  return "failed";
}

void answer(const Json& id, const CommandResult& result) {
  print_line(Json{{"type", "result"}, {"id", id}, {"ok", result.ok}, {"value", result.value}, {"error", result.error}});
}

void handle(const std::shared_ptr<ProbeApp>& app, const DesktopStatePtr& state, const Json& id,
            const std::string& name, const Json& arg) {
  auto on_ui = [](std::function<void()> task) { testing::gtk_test_loop_dispatch()(std::move(task)); };
  if (name == "watch") {
    // Answered once the watcher has primed: a copy the test makes after the
    // answer is a new copy, never one taken as already there.
    spawn_clipboard_watcher(
        app, state->capture_paused, state->last_hash, state->last_source, state->forgotten,
        [id] { answer(id, CommandResult::success()); },
        background_watch_running());
  } else if (name == "data_control") {
    spawn_data_control_watcher(app, state->capture_paused, state->last_hash, state->last_source, state->forgotten,
                               background_watch_running());
    answer(id, CommandResult::success());
  } else if (name == "pause") {
    state->capture_paused->store(arg.get<bool>());
    answer(id, CommandResult::success());
  } else if (name == "capture_now") {
    on_ui([=] { answer(id, capture_clipboard_now(*state, app)); });
  } else if (name == "wl_paste") {
    std::thread([=] {
      answer(id, CommandResult::success(capture_via_wl_paste(app, state->last_hash, state->last_source)));
    }).detach();
  } else if (name == "write_text") {
    std::string text = arg.get<std::string>();
    on_ui([=] { answer(id, write_clipboard_text(*state, text)); });
  } else if (name == "write_secret") {
    std::string text = arg.get<std::string>();
    on_ui([=] { answer(id, write_clipboard_secret(*state, text)); });
  } else if (name == "write_image") {
    std::string url = arg.get<std::string>();
    on_ui([=] { answer(id, write_clipboard_image(*state, url)); });
  } else if (name == "last_hash") {
    answer(id, CommandResult::success(state->last_hash->load().value_or("")));
  } else if (name == "store_hash") {
    state->last_hash->store(arg.get<std::string>());
    answer(id, CommandResult::success());
  } else if (name == "own_text") {
    std::string text = arg.get<std::string>();
    on_ui([=] {
      std::string error;
      auto clipboard = open_gtk_clipboard(nullptr, &error);
      bool ok = clipboard && clipboard->set_text(text, &error);
      answer(id, ok ? CommandResult::success() : CommandResult::failure(error));
    });
  } else if (name == "forget") {
    std::string hash = arg.get<std::string>();
    on_ui([=] {
      auto changes = data_control_offer_count();
      if (!changes) changes = gtk_clipboard_owner_changes();
      forget_content(*state->forgotten, *state->last_hash, hash, changes);
      answer(id, CommandResult::success());
    });
  } else if (name == "read_text") {
    static const auto kept = std::make_shared<KeptReader>();
    std::thread([id, reader = kept] {
      std::lock_guard<std::mutex> guard(reader->mutex);
      std::string error;
      if (!reader->clipboard) reader->clipboard = open_gtk_clipboard(testing::gtk_test_loop_dispatch(), &error);
      if (!reader->clipboard) return answer(id, CommandResult::failure(error));
      auto read = reader->clipboard->read_text();
      answer(id, CommandResult::success(Json{{"outcome", outcome_name(read.outcome)}, {"text", read.value}}));
    }).detach();
  } else if (name == "quit") {
    answer(id, CommandResult::success());
    g_quitting = true;
    testing::quit_gtk_test_loop();
  } else {
    answer(id, CommandResult::failure("unknown command"));
  }
}

}  // namespace
}  // namespace quillane

int main() {
  using namespace quillane;
  if (!testing::init_gtk_test_loop()) {
    std::fputs("no display\n", stderr);
    return 2;
  }
  auto app = std::make_shared<ProbeApp>();
  DesktopStatePtr state = make_desktop_state(SharedCells{});
  std::thread([app, state] {
    std::string line;
    while (std::getline(std::cin, line)) {
      try {
        std::size_t first = line.find(' ');
        std::size_t second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        Json id = line.substr(0, first);
        std::string name = line.substr(first + 1, second - first - 1);
        Json arg = Json::parse(line.substr(second + 1));
        handle(app, state, id, name, arg);
      } catch (const std::exception& e) {
        print_line(Json{{"type", "error"}, {"message", e.what()}});
      }
    }
    if (!g_quitting.exchange(true)) testing::quit_gtk_test_loop();
  }).detach();
  print_line(Json{{"type", "ready"}});
  testing::run_gtk_test_loop();
  return 0;
}
