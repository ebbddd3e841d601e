// Loads a folder of page files in the real webview, under the program's own
// page origin, with its content security policy, capability grants and
// bridge, so tests can run page code in the engine the product uses.
//
//   webview-harness <folder> [timeout-seconds]
//
// The page reports through two extra commands: "harness_report" {text}
// writes a line to standard output, "harness_exit" {status} ends the run.
// "harness_emit" {event, payload, delayMs} emits an event from a worker
// thread; "harness_emit_many" {count} emits "harness-many-a" and
// "harness-many-b" in turn from a worker thread, nearly back to back, each with a
// payload that many_payload() builds and the page builds alike. Before the
// page loads, the harness emits "harness-early" (payload 1, then 2) and 40
// "harness-early-many" events to show that events sent before the page
// listens are held. "harness_note" {n} records a number; "harness_notes"
// answers the numbers recorded so far, in the order they came.

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "config/app_identity.h"
#include "config/capabilities.h"
#include "config/content_security_policy.h"
#include "config/embedded_assets.h"
#include "config/window_config.h"
#include "platform/gtk/webview_app.h"
#include "shell/command_dispatcher.h"

namespace fs = std::filesystem;
using namespace quillane;

namespace {

// The payload of the `seq`th event of a burst: its number, and a text with
// what a script literal has to escape (quotes, backslashes, line and
// paragraph separators, characters beyond the first plane) that grows with
// the number.
Json many_payload(int seq) {
  std::string text = "clip " + std::to_string(seq) + " \"q\" \\ \u2028\u2029 \U0001F4CB </script>";
  text += std::string(static_cast<std::size_t>(seq % 7) * 300, 'x');
  Json payload = Json::object();
  payload["seq"] = seq;
  payload["text"] = text;
  payload["empty"] = nullptr;
  return payload;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: webview-harness <folder> [timeout-seconds]\n";
    return 2;
  }
  fs::path root = fs::absolute(argv[1]);
  int timeout = argc > 2 ? std::atoi(argv[2]) : 60;
  fs::path storage = fs::temp_directory_path() / ("webview-harness-" + std::to_string(getpid()));

  WebviewAppOptions options;
  options.application_id = "app.quillane.harness";
  options.product_name = "Quillane";
  options.version = std::string(identity::kVersion);
  options.page_scheme = std::string(identity::kPageScheme);
  options.page_host = std::string(identity::kPageHost);
  options.content_security_policy = content_security_policy();
  options.serve = [root](std::string_view request) -> std::optional<PageFile> {
    std::string path(request);
    if (auto cut = path.find_first_of("?#"); cut != std::string::npos) path.resize(cut);
    if (path.empty() || path == "/") path = "/index.html";
    fs::path file = fs::weakly_canonical(root / path.substr(1));
    auto inside = [&](const fs::path& p) {
      auto rel = p.lexically_relative(root);
      return !rel.empty() && *rel.begin() != "..";
    };
    if (!inside(file) || !fs::is_regular_file(file)) file = root / "index.html";
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return PageFile{mime_type_for_path(file.string()), bytes.str()};
  };
  options.window = kMainWindowConfig;
  options.is_granted = is_operation_granted;
  options.is_openable_url = is_openable_url;
  options.single_instance = false;
  options.data_directory = (storage / "data").string();
  options.cache_directory = (storage / "cache").string();

  std::string error;
  auto app = WebviewApp::create(std::move(options), &error);
  if (!app) {
    std::cerr << "webview-harness: " << error << "\n";
    return 3;
  }
  AppHandlePtr handle = app->handle();
  CommandDispatcher commands;
  commands.add({"harness_report", {{"text", ArgType::String}}, [](const Json& args) {
                  std::cout << args.at("text").get<std::string>() << std::endl;
                  return CommandResult::success();
                }});
  commands.add({"harness_exit", {{"status", ArgType::Number}}, [handle](const Json& args) {
                  handle->exit(args.at("status").get<int>());
                  return CommandResult::success();
                }});
  commands.add({"harness_emit", {{"event", ArgType::String}}, [handle](const Json& args) {
                  std::string event = args.at("event").get<std::string>();
                  Json payload = args.contains("payload") ? args["payload"] : Json(nullptr);
                  int delay = args.contains("delayMs") && args["delayMs"].is_number() ? args["delayMs"].get<int>() : 0;
                  std::thread([handle, event, payload, delay] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                    handle->emit(event, payload);
                  }).detach();
                  return CommandResult::success();
                }});
  commands.add({"harness_emit_many", {{"count", ArgType::Number}}, [handle](const Json& args) {
                  int count = args.at("count").get<int>();
                  std::thread([handle, count] {
                    for (int i = 0; i < count; ++i) {
                      handle->emit(i % 2 ? "harness-many-b" : "harness-many-a", many_payload(i));
                      // A pause now and then spreads the burst over several
                      // turns of the main loop, so it goes in batches both
                      // small and large.
                      if (i % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                  }).detach();
                  return CommandResult::success();
                }});
  auto notes = std::make_shared<Json>(Json::array());
  commands.add({"harness_note", {{"n", ArgType::Number}}, [notes](const Json& args) {
                  notes->push_back(args.at("n"));
                  return CommandResult::success();
                }});
  commands.add({"harness_notes", {}, [notes](const Json&) { return CommandResult::success(*notes); }});
  commands.add({"harness_echo", {{"text", ArgType::String}, {"flag", ArgType::Boolean}},
                [](const Json& args) { return CommandResult::success(args); }});
  app->set_command_handler([&commands](std::string_view name, const Json& args) { return commands.dispatch(name, args); });
  app->set_setup_handler([timeout](AppHandlePtr h) -> std::optional<std::string> {
    h->emit("harness-early", 1);
    h->emit("harness-early", 2);
    for (int i = 0; i < 40; ++i) h->emit("harness-early-many", many_payload(i));
    std::thread([h, timeout] {
      std::this_thread::sleep_for(std::chrono::seconds(timeout));
      std::cerr << "webview-harness: timed out\n";
      std::fflush(nullptr);
      std::_Exit(124);
    }).detach();
    return std::nullopt;
  });
  int status = app->run();
  std::error_code ignored;
  fs::remove_all(storage, ignored);
  std::fflush(nullptr);
  std::_Exit(status);
}
