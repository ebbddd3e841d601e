// What delivering one native event to the page costs, by delivery channel:
// the CPU of the web process (every thread: the script engine, its JIT and
// collector threads) and of this process per event, for a realistic
// "clipboard-changed" payload delivered into a real webview.
//
//   channel_bench [--events N] [--burst K] [--interval-ms T] [--rounds R]
//                 [--content-bytes B] [--settle-s S]
//                 [--modes evaluate,json,batch,function,calls,reply,floor]
// Defaults: 60 events, one at a time 50 ms apart, 9 rounds, 60 bytes of
// text, half a second after the last event before the figures are read.
// With --burst K, K events go out back to back in one main-loop turn.
//
// Channels:
//   evaluate  a new script per event that calls the page's deliver function
//             with the event's name and payload as literals;
//   json      the same script, with the payload as JSON text in a string
//             literal that JSON.parse reads;
//   batch     one script per main-loop turn that calls the deliver function
//             once for each event of the turn (as evaluate with --burst 1);
//   function  one constant function body called with the event's name and
//             its payload's JSON text as arguments;
//   calls     one constant function body per main-loop turn, called with the
//             JSON text of the turn's events (name, payload, ...) as its
//             argument;
//   reply     the page keeps one request open on its message channel; the
//             reply carries every pending event as JSON text, and the page
//             asks again at once;
//   floor     one constant script that carries nothing: what any script
//             delivery costs before its payload is looked at (a lower
//             bound, not a channel).
// Each round runs every channel in turn, on a freshly loaded page, and an
// idle window of the same length; per event is (CPU - idle) / N. Prints
// medians over the rounds, never asserts. Needs a display (run it under
// tests/support/isolated-session).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/json.h"

using quillane::Json;

namespace {

const char kPage[] = R"HTML(<!doctype html><html><body><script>
"use strict";
var handlers = new Map();
var received = 0, lastSeq = -1, inOrder = true;
function deliver(event, payload) {
  handlers.forEach(function (entry) {
    if (entry.event !== event) return;
    try { entry.handler({ event: event, payload: payload }); } catch (e) { setTimeout(function () { throw e; }); }
  });
}
function deliverAll(events) {
  var batch = JSON.parse(events);
  for (var i = 0; i + 1 < batch.length; i += 2) deliver(batch[i], batch[i + 1]);
}
window.__bench = { __deliver: deliver, __deliverAll: deliverAll };
handlers.set(1, { event: "clipboard-changed", handler: function (e) {
  var p = e.payload;
  if (p.seq !== lastSeq + 1) inOrder = false;
  lastSeq = p.seq;
  received += p.content.length > 0 ? 1 : 0;
} });
var channel = window.webkit.messageHandlers.bench;
function post(cmd, args) { return channel.postMessage(JSON.stringify({ cmd: cmd, args: args || {} })); }
window.__benchReport = function () { return post("report", { received: received, inOrder: inOrder }); };
function next() {
  post("next", {}).then(function (reply) {
    var batch = JSON.parse(reply);
    for (var i = 0; i < batch.length; i += 2) deliver(batch[i], batch[i + 1]);
    next();
  }, function () {});
}
window.__benchArm = next;
post("ready", {});
</script></body></html>)HTML";

using Clock = std::chrono::steady_clock;

double cpu_of_process(pid_t pid) {
  double total = 0;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream f(tasks + "/" + entry->d_name + "/schedstat");
    unsigned long long ns = 0;
    if (f >> ns) total += static_cast<double>(ns) / 1e9;
  }
  closedir(dir);
  return total;
}

// Private memory of a process (clean and dirty), in KB.
double private_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
  double total = 0;
  // The first line names the range; the others are "Key: value kB".
  for (std::string line; std::getline(f, line);) {
    std::istringstream fields(line);
    std::string key;
    double value = 0;
    if (fields >> key >> value && (key == "Private_Clean:" || key == "Private_Dirty:")) total += value;
  }
  return total;
}

bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  auto close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

// A web process of this one that is not among `seen` and still runs: a child
// named like WebKit's web process.
pid_t find_web_process(const std::vector<pid_t>& seen) {
  DIR* dir = opendir("/proc");
  pid_t found = 0;
  while (dirent* entry = readdir(dir)) {
    if (!isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    std::string base = std::string("/proc/") + entry->d_name;
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    pid_t pid = std::atoi(entry->d_name);
    if (parent == getpid() && name.find("WebProces") != std::string::npos && state != "Z" &&
        std::find(seen.begin(), seen.end(), pid) == seen.end())
      found = pid;
  }
  closedir(dir);
  return found;
}

std::string payload_json(int seq, std::size_t content_bytes) {
  static const char kWords[] = "the quick brown fox jumps over the lazy dog and copies it ";
  std::string content;
  while (content.size() < content_bytes) content += kWords;
  content.resize(content_bytes);
  content += " #" + std::to_string(seq);
  Json payload = Json::object();
  payload["kind"] = "text";
  payload["content"] = content;
  payload["contentHash"] = "3f1a9c0e5b7d2468ace13579bdf02468ace13579bdf02468ace13579bdf0246" + std::to_string(seq % 10);
  payload["imageBase64"] = nullptr;
  payload["width"] = nullptr;
  payload["height"] = nullptr;
  payload["sourceDomain"] = "desktop:org.gnome.Terminal";
  payload["copiedAt"] = std::to_string(1766670000000LL + seq);
  payload["seq"] = seq;
  return payload.dump(-1, ' ', true, Json::error_handler_t::replace);
}

struct Bench {
  WebKitWebView* webview = nullptr;
  JSCContext* reply_context = nullptr;
  WebKitScriptMessageReply* pending = nullptr;  // the page's open request
  std::deque<std::string> outbox;                // JSON texts of [name, payload] pairs
  bool ready = false;
  bool reported = false;
  long received = 0;
  bool in_order = false;
};

void wait_for(const std::function<bool()>& done, double timeout_s = 60) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout_s);
  // Wakes the loop now and then so the deadline is looked at.
  guint tick = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done()) {
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "channel_bench: timed out\n");
      std::exit(1);
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
}

void run_loop_for(double seconds) {
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  bool fired = false;
  guint id = g_timeout_add(static_cast<guint>(seconds * 1000), [](gpointer f) -> gboolean {
    *static_cast<bool*>(f) = true;
    return G_SOURCE_REMOVE;
  }, &fired);
  while (!fired || Clock::now() < until) g_main_context_iteration(nullptr, TRUE);
  (void)id;
}

void answer_pending(Bench& b) {
  if (!b.pending || b.outbox.empty()) return;
  std::string batch = "[";
  for (std::size_t i = 0; i < b.outbox.size(); ++i) batch += (i ? "," : "") + b.outbox[i];
  batch += "]";
  b.outbox.clear();
  JSCValue* value = jsc_value_new_string(b.reply_context, batch.c_str());
  webkit_script_message_reply_return_value(b.pending, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(b.pending);
  g_object_unref(b.reply_context);
  b.pending = nullptr;
  b.reply_context = nullptr;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& b = *static_cast<Bench*>(data);
  gchar* raw = jsc_value_to_string(message);
  Json request = Json::parse(raw, nullptr, false);
  g_free(raw);
  std::string cmd = request.value("cmd", "");
  JSCContext* context = jsc_value_get_context(message);
  if (cmd == "next") {
    webkit_script_message_reply_ref(reply);
    b.pending = reply;
    b.reply_context = JSC_CONTEXT(g_object_ref(context));
    answer_pending(b);
    return TRUE;
  }
  if (cmd == "ready") b.ready = true;
  if (cmd == "report") {
    b.received = request["args"].value("received", 0L);
    b.in_order = request["args"].value("inOrder", false);
    b.reported = true;
  }
  JSCValue* empty = jsc_value_new_string(context, "");
  webkit_script_message_reply_return_value(reply, empty);
  g_object_unref(empty);
  return TRUE;
}

void evaluate(Bench& b, const std::string& script) {
  webkit_web_view_evaluate_javascript(b.webview, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Delivers one tick's events, oldest first, by `mode`.
void deliver(Bench& b, const std::string& mode, const std::vector<std::string>& payloads) {
  static const std::string kName = "\"clipboard-changed\"";
  static const std::string kCall = "window.__bench&&window.__bench.__deliver(";
  if (mode == "calls") {
    static const char kBody[] = "window.__bench&&window.__bench.__deliverAll(events);";
    std::string batch = "[";
    for (const std::string& payload : payloads) batch += (batch.size() > 1 ? "," : "") + kName + "," + payload;
    batch += "]";
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "events", g_variant_new_string(batch.c_str()));
    webkit_web_view_call_async_javascript_function(b.webview, kBody, -1, g_variant_builder_end(&args), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
    return;
  }
  if (mode == "batch") {
    std::string script;
    for (const std::string& payload : payloads) script += kCall + kName + "," + payload + ");";
    evaluate(b, script);
    return;
  }
  for (const std::string& payload : payloads) {
    if (mode == "evaluate") {
      evaluate(b, kCall + kName + "," + payload + ");");
    } else if (mode == "json") {
      evaluate(b, kCall + kName + ",JSON.parse(" + Json(payload).dump(-1, ' ', true) + "));");
    } else if (mode == "function") {
      static const char kBody[] = "window.__bench.__deliver(name, JSON.parse(payload));";
      GVariantBuilder args;
      g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string("clipboard-changed"));
      g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
      webkit_web_view_call_async_javascript_function(b.webview, kBody, -1, g_variant_builder_end(&args), nullptr,
                                                     nullptr, nullptr, nullptr, nullptr);
    } else if (mode == "floor") {
      evaluate(b, "void 0;");
    } else {
      b.outbox.push_back(kName + "," + payload);
      answer_pending(b);
    }
  }
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int events = 60, interval_ms = 50, rounds = 9, burst = 1;
  double settle_s = 0.5;
  std::size_t content_bytes = 60;
  std::string modes_arg = "evaluate,json,batch,function,calls,reply,floor";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--events") events = std::atoi(argv[i + 1]);
    else if (flag == "--interval-ms") interval_ms = std::atoi(argv[i + 1]);
    else if (flag == "--rounds") rounds = std::atoi(argv[i + 1]);
    else if (flag == "--settle-s") settle_s = std::atof(argv[i + 1]);
    else if (flag == "--burst") burst = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--content-bytes") content_bytes = std::strtoul(argv[i + 1], nullptr, 10);
    else if (flag == "--modes") modes_arg = argv[i + 1];
  }
  std::vector<std::string> modes;
  for (std::string rest = modes_arg; !rest.empty();) {
    auto comma = rest.find(',');
    modes.push_back(rest.substr(0, comma));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  gtk_init(&argc, &argv);
  const double seconds = (events + burst - 1) / burst * interval_ms / 1000.0 + settle_s;
  std::printf("channel_bench: %d events, %d at a time %d ms apart, %zu bytes of text, %d rounds\n", events, burst,
              interval_ms, content_bytes, rounds);

  std::map<std::string, std::vector<double>> web_ms, self_ms, web_kb;
  std::vector<std::string> payloads;
  for (int i = 0; i < events; ++i) payloads.push_back(payload_json(i, content_bytes));
  std::vector<pid_t> seen;
  std::vector<std::string> runs = modes;
  runs.insert(runs.begin(), "idle");
  for (int round = 0; round < rounds; ++round) {
    double idle_web = 0, idle_self = 0, idle_kb = 0;
    for (const std::string& mode : runs) {
      // Each channel in a web process of its own, so none inherits another's
      // compiled code or heap.
      Bench b;
      WebKitWebContext* context = webkit_web_context_new();
      WebKitUserContentManager* content = webkit_user_content_manager_new();
      g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), &b);
      webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
      WebKitSettings* settings = webkit_settings_new();
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      b.webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                               content, "settings", settings, nullptr));
      g_object_unref(settings);
      g_object_unref(content);
      g_object_unref(context);
      GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_default_size(GTK_WINDOW(window), 480, 360);
      gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(b.webview));
      gtk_widget_show_all(window);
      webkit_web_view_load_html(b.webview, kPage, "about:blank");
      wait_for([&] { return b.ready; });
      // The window hidden, as while the user works in another program.
      gtk_widget_hide(window);
      pid_t web = find_web_process(seen);
      seen.push_back(web);
      if (!web) {
        std::fprintf(stderr, "channel_bench: no web process found\n");
        return 1;
      }
      if (mode == "reply")
        webkit_web_view_evaluate_javascript(b.webview, "__benchArm()", -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
      run_loop_for(1.0);
      double w0 = cpu_of_process(web), s0 = cpu_of_process(getpid()), m0 = private_kb(web);
      // One tick of a timer per event (or per burst), the loop otherwise
      // asleep as in the program between captures. The timer ticks in the
      // idle run too, delivering nothing, so its own wake-ups are not
      // counted against any channel.
      struct Sender {
        Bench* bench;
        const std::string* mode;
        const std::vector<std::string>* payloads;
        int burst;
        int sent = 0;
      } sender{&b, &mode, &payloads, burst};
      guint timer = g_timeout_add(static_cast<guint>(interval_ms), [](gpointer data) -> gboolean {
        auto* s = static_cast<Sender*>(data);
        const int total = static_cast<int>(s->payloads->size());
        if (*s->mode == "idle") return ++s->sent * s->burst < total ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        const int count = std::min(s->burst, total - s->sent);
        std::vector<std::string> group(s->payloads->begin() + s->sent, s->payloads->begin() + s->sent + count);
        deliver(*s->bench, *s->mode, group);
        s->sent += count;
        return s->sent < total ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      }, &sender);
      // The same length for every channel and the idle run, so the
      // collector's and the compiler's follow-up work is counted too.
      run_loop_for(seconds);
      double w = cpu_of_process(web) - w0, s = cpu_of_process(getpid()) - s0, m = private_kb(web) - m0;
      if (sender.sent * (mode == "idle" ? burst : 1) < events) g_source_remove(timer);
      if (mode == "idle") {
        idle_web = w, idle_self = s, idle_kb = m;
      } else {
        if (sender.sent != events) {
          std::fprintf(stderr, "channel_bench: only %d events sent in time\n", sender.sent);
        }
        webkit_web_view_evaluate_javascript(b.webview, "__benchReport()", -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        wait_for([&] { return b.reported; });
        if (mode != "floor" && (b.received != sender.sent || !b.in_order))
          std::fprintf(stderr, "channel_bench: %s delivered %ld of %d events%s\n", mode.c_str(), b.received,
                       sender.sent, b.in_order ? "" : ", out of order");
        web_ms[mode].push_back((w - idle_web) * 1000 / events);
        self_ms[mode].push_back((s - idle_self) * 1000 / events);
        web_kb[mode].push_back((m - idle_kb) / events);
      }
      if (b.pending) {
        webkit_script_message_reply_unref(b.pending);
        g_object_unref(b.reply_context);
      }
      gtk_widget_destroy(window);
      // The web process goes with its view; the next one must not be taken for it.
      wait_for([&] { return gone(web); });
    }
  }
  for (const std::string& mode : modes) {
    std::printf("  %-9s web process %6.3f ms and %+6.2f KB private per event, this process %6.3f ms per event"
                " (medians of %d)\n",
                mode.c_str(), median(web_ms[mode]), median(web_kb[mode]), median(self_ms[mode]), rounds);
  }
  // The same round's figures against the first channel's: the machine's
  // load moves both alike.
  for (std::size_t m = 1; m < modes.size(); ++m) {
    std::vector<double> web_diff, self_diff;
    for (int r = 0; r < rounds; ++r) {
      web_diff.push_back(web_ms[modes[m]][r] - web_ms[modes[0]][r]);
      self_diff.push_back(self_ms[modes[m]][r] - self_ms[modes[0]][r]);
    }
    std::printf("  %s - %s: web process %+6.3f ms, this process %+6.3f ms per event (median of the rounds)\n",
                modes[m].c_str(), modes[0].c_str(), median(web_diff), median(self_diff));
  }
  std::fflush(stdout);
  _exit(0);
}
