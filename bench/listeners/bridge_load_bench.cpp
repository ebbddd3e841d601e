// Load on the GNOME bridge listener over real loopback sockets: how many
// reports per second it serves (one connection per report, as the companion
// sends them), and how it fares while idle connections hold it for their
// read timeout each.
//
//   bridge_load_bench [--reports N] [--clients C] [--idle K] [--read-timeout-ms T]
//                     [--trickle-seconds S]
// Defaults: 5000 reports, 8 clients, 50 idle connections, 2000 ms (the
// product's timeout), and a 10-second trickling client.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/json.h"
#include "platform/net/testing/loopback_client.h"
#include "gnome_bridge/gnome_bridge_listener.h"

using namespace quillane;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kToken = "b3nchb3nchb3nchb3nchb3nchb3nchb3nchb3nchb3nchb3nchb3nchb3nchb3nc";
// Compared with the whole response byte for byte, so even one additional header makes a report
// count as not answered as expected.
const std::string kAccepted = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Counts events instead of keeping them.
class CountingApp : public AppHandle {
 public:
  bool emit(std::string_view, const Json&) override {
    // Relaxed order is enough because the counter guards no other data.
    events.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  std::shared_ptr<Window> get_window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  // Runs the task at once on the calling thread, so the bench needs no main loop.
  void dispatch(std::function<void()> task) override { task(); }
  std::atomic<long> events{0};
};

std::string report(const std::string& text, const std::string& token = kToken) {
  // The body is serialised first because the Content-Length header needs its size in bytes, after
  // JSON escaping.
  std::string body = Json{{"text", text}, {"source", "org.gnome.Terminal"}, {"windowTitle", "bench"}}.dump();
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Quillane-Token: " + token +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Takes the samples by value so that sorting leaves the caller's order alone. For 5000 samples p
// 0.5 picks index 2500; the cap keeps p = 1 inside the vector, and no samples give 0.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

struct Run {
  double seconds = 0;
  long ok = 0;
  std::vector<double> latencies_ms;
};

// `clients` threads send `total` reports between them, one connection each.
// With `distinct` every report carries a new text; otherwise all carry the
// same one, which change detection announces once.
Run send_reports(std::uint16_t port, int total, int clients, const std::string& tag, bool distinct = true,
                 const std::string& token = kToken, const std::string& expected = kAccepted) {
  // One vector per thread, so latencies are stored without a lock. They are merged only after the
  // join.
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<long> ok{0};
  std::atomic<int> next{0};
  auto began = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      // Each fetch_add claims one report number, so none is sent twice and faster threads simply
      // take more. A thread stops at the first number that is not below `total`.
      for (int i; (i = next.fetch_add(1)) < total;) {
        auto t = Clock::now();
        auto result = net::testing::send_request(port, report(distinct ? tag + " " + std::to_string(i) : tag, token));
        // Recorded whatever the answer was, so the percentiles include failed requests; only `ok`
        // tells them apart.
        latencies[c].push_back(seconds_since(t) * 1000);
        if (result.response == expected) ok.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  Run run;
  run.seconds = seconds_since(began);
  run.ok = ok.load();
  for (auto& l : latencies) run.latencies_ms.insert(run.latencies_ms.end(), l.begin(), l.end());
  return run;
}

// The rate divides all reports sent, not just those answered as expected, by the wall time. Read
// it together with the ok count.
void print_run(const char* what, const Run& run, int total) {
  std::printf("%-34s %8.0f reports/s  (%ld/%d answered as expected; latency p50 %.3f ms, p99 %.3f ms)\n", what,
              static_cast<double>(total) / run.seconds, run.ok, total, percentile(run.latencies_ms, 0.5),
              percentile(run.latencies_ms, 0.99));
}

// The first match wins. A flag at the very end has no value after it and leaves the fallback in
// force.
int arg(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int reports = arg(argc, argv, "--reports", 5000);
  const int clients = arg(argc, argv, "--clients", 8);
  const int idle = arg(argc, argv, "--idle", 50);
  const int read_timeout_ms = arg(argc, argv, "--read-timeout-ms", 2000);

  auto app = std::make_shared<CountingApp>();
  BridgeCells cells{std::make_shared<std::atomic<bool>>(false), std::make_shared<LockedCell<std::string>>(),
                    std::make_shared<LockedCell<std::optional<std::string>>>()};
  auto bound = std::make_shared<std::promise<std::optional<std::uint16_t>>>();
  BridgeListenerOptions options;
  // Port 0 lets the system pick a free port; the number comes back through on_listening.
  options.port = 0;
  options.read_timeout = std::chrono::milliseconds(read_timeout_ms);
  // The callback holds its own reference to the promise. An empty value means that no port was
  // bound.
  options.on_listening = [bound](std::optional<std::uint16_t> p) { bound->set_value(p); };
  auto port_future = bound->get_future();
  start_gnome_bridge_listener(app, kToken, cells, options);
  // Blocks until the callback has reported, so no request goes out before the port is known.
  auto port = port_future.get();
  if (!port) {
    std::fprintf(stderr, "could not bind a loopback port\n");
    return 1;
  }
  std::printf("bridge listener on 127.0.0.1:%u, read timeout %d ms, %u hardware threads\n", *port, read_timeout_ms,
              std::thread::hardware_concurrency());

  send_reports(*port, 200, 1, "warm-up");
  // Read after the warm-up, so its 200 reports stay out of the event count printed below.
  long events_before = app->events.load();
  // Each run has its own tag, so its texts ("sequential 0", "concurrent 0") differ from those of
  // the runs before it.
  Run one = send_reports(*port, reports, 1, "sequential");
  print_run("new reports, 1 client", one, reports);
  Run many = send_reports(*port, reports, clients, "concurrent");
  std::string label = "new reports, " + std::to_string(clients) + " clients";
  print_run(label.c_str(), many, reports);
  Run dup = send_reports(*port, reports, clients, "the same text every time", false);
  print_run("repeated report (no event)", dup, reports);
  // Here the 401 is the expected response, so the ok count is the number of rejections.
  Run bad = send_reports(*port, reports, clients, "rejected", true, std::string(64, '0'),
                         "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
  print_run("wrong token (401)", bad, reports);
  // Read after the rejected run too, so an event from a wrong token would show up. With the
  // defaults, 5000 + 5000 new texts and one announcement of the repeated text make 10,001.
  std::printf("events emitted for the %d + %d new and %d repeated reports: %ld\n", reports, reports, reports,
              app->events.load() - events_before);

  // Idle connections: each connects and sends nothing. The listener serves
  // strictly one connection at a time, so each holds it for one read timeout.
  std::printf("\n%d idle connections, then one report behind them (expect about %.1f s)...\n", idle,
              idle * read_timeout_ms / 1000.0);
  // Owns the streams and so keeps the connections open. Failed connects are left out, so there may
  // be fewer than `idle`.
  std::vector<std::unique_ptr<net::SocketStream>> idlers;
  for (int i = 0; i < idle; ++i) {
    auto c = net::connect_loopback(*port);
    if (c) idlers.push_back(std::move(c));
  }
  auto queued_at = Clock::now();
  std::vector<double> served_at;  // seconds after queueing, per idle connection closed
  // Reads the connections in the order they were made, each until the listener closes it.
  // served_at belongs to this thread until the join.
  std::thread watcher([&] {
    for (auto& c : idlers) {
      std::string got = net::testing::read_to_end(*c, std::chrono::milliseconds(read_timeout_ms * (idle + 5)));
      served_at.push_back(seconds_since(queued_at));
      if (!got.empty()) std::printf("  an idle connection got an answer: %zu bytes\n", got.size());
    }
  });
  // The limit must outlast the whole queue: by default 2000 * (50 + 5) = 110,000 ms against about
  // 100 s of waiting.
  auto behind = net::testing::send_request(*port, {report("behind the idle connections")}, std::chrono::milliseconds(0),
                                           std::chrono::milliseconds(read_timeout_ms * (idle + 5)));
  double waited = seconds_since(queued_at);
  watcher.join();
  // Averages the gaps between closings, because the first connection may have been held before
  // queued_at was taken. 50 closings from 2 s to 100 s give 98 / 49 = 2 s each.
  double hold = served_at.size() > 1 ? (served_at.back() - served_at.front()) / static_cast<double>(served_at.size() - 1) : 0;
  std::printf("report behind %zu idle connections answered %s after %.2f s; each idle connection held the listener %.3f s\n",
              idlers.size(), behind.response == kAccepted ? "correctly" : "WRONGLY", waited, hold);
  // Same load as the concurrent run, to show whether the rate recovers once the idle connections
  // are gone.
  Run after = send_reports(*port, reports, clients, "after-idle");
  print_run("new reports after the idle ones", after, reports);

  // A client that sends one byte a little more often than the read timeout:
  // every read succeeds, so it holds the listener for as long as it goes on.
  const int trickle_seconds = arg(argc, argv, "--trickle-seconds", 10);
  if (trickle_seconds > 0) {
    std::printf("\na client trickling one byte every %.2f s for %d s, then one report behind it...\n",
                read_timeout_ms * 0.75 / 1000.0, trickle_seconds);
    auto trickler = net::connect_loopback(*port);
    auto trickle_began = Clock::now();
    std::thread trickle([&] {
      while (seconds_since(trickle_began) < trickle_seconds) {
        trickler->write_all("x");
        // Three quarters of the timeout: 1500 ms by default. In 10 s that makes seven bytes, at
        // about 0, 1.5 and so on to 9 s, and the loop ends near 10.5 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(read_timeout_ms * 3 / 4));
      }
      // Ends the sending side, so the listener's next read meets the end of input instead of
      // another byte.
      trickler->shutdown_write();
    });
    // Gives the trickling thread time to write its first byte before the report queues up behind
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto t = Clock::now();
    auto behind_trickle = net::testing::send_request(*port, {report("behind the trickling client")},
                                                     std::chrono::milliseconds(0),
                                                     std::chrono::milliseconds(1000 * (trickle_seconds + 10)));
    double held = seconds_since(t);
    trickle.join();
    std::printf("report behind the trickling client answered %s after %.2f s\n",
                behind_trickle.response == kAccepted ? "correctly" : "WRONGLY", held);
  }
  return 0;
}
