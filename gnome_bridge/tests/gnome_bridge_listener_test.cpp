#include "gnome_bridge/gnome_bridge_listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <vector>

#include "capture/change_detection.h"
#include "platform/core/testing/fake_app_handle.h"
#include "platform/net/testing/loopback_client.h"

namespace quillane {
namespace {

using namespace std::chrono_literals;
using net::testing::send_request;
using testing::FakeAppHandle;

const std::string kToken = "3f9a0c1b2d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8";
const std::string kAccepted = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string kRejected = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";

std::string report(const Json& body, const std::string& token_line = "X-Quillane-Token: " + kToken) {
  std::string text = body.is_string() ? body.get<std::string>() : body.dump();
  return "POST /report HTTP/1.1\r\nHost: 127.0.0.1:47821\r\n" + (token_line.empty() ? "" : token_line + "\r\n") +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
}

class GnomeBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cells_ = {std::make_shared<std::atomic<bool>>(false), std::make_shared<LockedCell<std::string>>(),
              std::make_shared<LockedCell<std::optional<std::string>>>()};
    port_ = start(300ms);
    ASSERT_NE(port_, 0);
  }

  std::uint16_t start(std::chrono::milliseconds read_timeout, std::uint16_t port = 0) {
    auto bound = std::make_shared<std::promise<std::optional<std::uint16_t>>>();
    BridgeListenerOptions options;
    options.port = port;
    options.read_timeout = read_timeout;
    options.on_listening = [bound](std::optional<std::uint16_t> p) { bound->set_value(p); };
    auto result = bound->get_future();
    start_gnome_bridge_listener(app_, kToken, cells_, options);
    if (result.wait_for(5s) != std::future_status::ready) return 0;
    return result.get().value_or(0);
  }

  std::string send(const std::string& request) { return send_request(port_, request).response; }
  std::optional<std::string> last_source() { return cells_.last_source->load().value_or(std::nullopt); }
  std::string last_hash() { return cells_.last_hash->load().value_or(""); }

  std::shared_ptr<FakeAppHandle> app_ = std::make_shared<FakeAppHandle>();
  BridgeCells cells_;
  std::uint16_t port_ = 0;
};

TEST_F(GnomeBridgeTest, AnAuthenticatedReportIsCapturedWithTheReportedApplication) {
  cells_.last_source->store("app:Slack");
  std::string request = report(Json{{"text", "ls -la"}, {"source", "org.gnome.Terminal"}, {"windowTitle", "~"}},
                               "x-QuIlLaNe-ToKeN: " + kToken);
  std::string answer = send(request);
  EXPECT_EQ(answer, kAccepted);
  EXPECT_EQ(answer.size(), 40u);
  auto events = app_->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "clipboard-changed");
  EXPECT_EQ(events[0].payload["kind"], "text");
  EXPECT_EQ(events[0].payload["content"], "ls -la");
  EXPECT_EQ(events[0].payload["sourceDomain"], "app:Terminal");
  EXPECT_EQ(events[0].payload["contentHash"], normalized_text_hash("ls -la"));
  EXPECT_EQ(last_source(), "app:Terminal");
  EXPECT_EQ(last_hash(), normalized_text_hash("ls -la"));

  // The same report again is answered alike and announced no second time.
  EXPECT_EQ(send(request), kAccepted);
  EXPECT_EQ(app_->events().size(), 1u);
}

TEST_F(GnomeBridgeTest, RejectsMissingAndWrongTokensWithoutEffect) {
  const Json body{{"text", "secret-less text"}, {"source", "org.gnome.Terminal"}};
  struct Case {
    const char* what;
    std::string token_line;
  } cases[] = {
      {"missing", ""},
      {"wrong", "X-Quillane-Token: " + std::string(64, '0')},
      {"a prefix", "X-Quillane-Token: " + kToken.substr(0, 63)},
      {"longer", "X-Quillane-Token: " + kToken + "0"},
      {"empty", "X-Quillane-Token:"},
      {"upper-case hex", "X-Quillane-Token: " + std::string("3F9A") + kToken.substr(4)},
      {"the first header counts", "X-Quillane-Token: nope\r\nX-Quillane-Token: " + kToken},
      {"other header name", "X-Quillane-Tokens: " + kToken},
      {"no colon", "X-Quillane-Token " + kToken},
  };
  for (const auto& c : cases) {
    std::string answer = send(report(body, c.token_line));
    EXPECT_EQ(answer, kRejected) << c.what;
    EXPECT_EQ(answer.size(), 48u) << c.what;
  }
  EXPECT_TRUE(app_->events().empty());
  EXPECT_EQ(last_hash(), "");
  EXPECT_EQ(last_source(), std::nullopt);
}

TEST_F(GnomeBridgeTest, AcceptsTheTokenWithWhiteSpaceAroundNameAndValue) {
  EXPECT_EQ(send(report(Json{{"text", "a"}}, "  x-quillane-token \t:   " + kToken + "  ")), kAccepted);
  EXPECT_EQ(app_->events().size(), 1u);
}

TEST_F(GnomeBridgeTest, TagsAndRemembersSourcesAsTheTableSays) {
  struct Case {
    Json source;  // null: absent
    std::string tag;
    bool remembered;
  } cases[] = {
      {nullptr, "desktop:linux", false},   {"", "desktop:linux", false},
      {"   ", "desktop:linux", false},     {"linux", "desktop:linux", false},
      {"Windows", "desktop:linux", false}, {42, "desktop:linux", false},
      {"org.kde.kate", "app:Kate", true},  {"firefox", "app:Firefox", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    cells_.last_source->store(std::nullopt);
    Json body{{"text", "text number " + std::to_string(++n)}};
    if (!c.source.is_null()) body["source"] = c.source;
    ASSERT_EQ(send(report(body)), kAccepted);
    auto events = app_->events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(n)) << c.source;
    EXPECT_EQ(events.back().payload["sourceDomain"], c.tag) << c.source;
    EXPECT_EQ(last_source(), c.remembered ? std::optional<std::string>(c.tag) : std::nullopt) << c.source;
  }
}

TEST_F(GnomeBridgeTest, IgnoredAndDashboardReportsAreRecordedWithoutAnEvent) {
  struct Case {
    const char* what;
    Json body;
  } cases[] = {
      {"ignore", Json{{"text", "one"}, {"source", "org.gnome.Terminal"}, {"ignore", true}}},
      {"dashboard in a browser", Json{{"text", "two"}, {"source", "firefox"}, {"windowTitle", "QuIlLaNe DaShBoArD - Mozilla"}}},
      // A source naming the product counts as its own window, whatever the title.
      {"the product's own window", Json{{"text", "three"}, {"source", "com.quillane.desktop"}}},
  };
  for (const auto& c : cases) {
    const std::string text = c.body["text"];
    ASSERT_EQ(send(report(c.body)), kAccepted) << c.what;
    EXPECT_TRUE(app_->events().empty()) << c.what;
    EXPECT_EQ(last_hash(), normalized_text_hash(text)) << c.what;
    // The watcher, offered the same text, does not announce it.
    EXPECT_FALSE(emit_text_if_new(*app_, *cells_.last_hash, text, "app:Terminal")) << c.what;
  }
  EXPECT_EQ(last_source(), std::nullopt);

  // "ignore" counts only as the boolean true.
  EXPECT_EQ(send(report(Json{{"text", "four"}, {"ignore", "true"}})), kAccepted);
  EXPECT_EQ(send(report(Json{{"text", "five"}, {"ignore", false}})), kAccepted);
  EXPECT_EQ(app_->events().size(), 2u);
}

TEST_F(GnomeBridgeTest, AuthenticatedReportsWithoutAUsableTextAreAcceptedWithoutEffect) {
  const std::string cases[] = {
      "not json",
      "{\"text\": \"cut",
      "[\"text\"]",
      "\"text\"",
      "{\"text\": 5}",
      "{\"source\": \"org.gnome.Terminal\"}",
      "{\"text\": \"   \\n\\t \"}",                          // blank
      "{\"text\": \"" + std::string(10001, 'x') + "\"}",  // over the text limit
      "",
      "{\"text\": \"a\"} trailing",
  };
  for (const auto& body : cases) EXPECT_EQ(send(report(Json(body))), kAccepted) << body.substr(0, 40);
  EXPECT_TRUE(app_->events().empty());
  EXPECT_EQ(last_hash(), "");
}

TEST_F(GnomeBridgeTest, WhilePausedReportsAreAcceptedWithoutEffectButTokensStillChecked) {
  cells_.capture_paused->store(true);
  EXPECT_EQ(send(report(Json{{"text", "paused copy"}, {"source", "org.gnome.Terminal"}})), kAccepted);
  EXPECT_EQ(send(report(Json{{"text", "paused copy"}, {"ignore", true}})), kAccepted);
  EXPECT_EQ(send(report(Json{{"text", "paused copy"}}, "X-Quillane-Token: wrong")), kRejected);
  EXPECT_TRUE(app_->events().empty());
  EXPECT_EQ(last_hash(), "");
  EXPECT_EQ(last_source(), std::nullopt);

  cells_.capture_paused->store(false);
  EXPECT_EQ(send(report(Json{{"text", "paused copy"}})), kAccepted);
  EXPECT_EQ(app_->events().size(), 1u);
}

TEST_F(GnomeBridgeTest, ReadsABodyInALaterPacketOnlyWhenItsLengthIsAnnounced) {
  const std::string body = Json{{"text", "late body"}}.dump();
  const std::string head = "POST / HTTP/1.1\r\nX-Quillane-Token: " + kToken + "\r\n";
  auto with_length = send_request(port_, {head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n",
                                          body.substr(0, 5), body.substr(5)},
                                  60ms);
  EXPECT_EQ(with_length.response, kAccepted);
  ASSERT_EQ(app_->events().size(), 1u);
  EXPECT_EQ(app_->events()[0].payload["content"], "late body");

  app_->clear_events();
  const std::string other = Json{{"text", "later body"}}.dump();
  auto without_length = send_request(port_, {head + "\r\n", other}, 150ms);
  EXPECT_EQ(without_length.response, kAccepted);  // judged on the empty body
  EXPECT_TRUE(app_->events().empty());
}

TEST_F(GnomeBridgeTest, IncompleteAndOversizeRequests) {
  // No header end before the client stops: closed without an answer.
  for (const std::string& partial : std::vector<std::string>{"", "ab", "POST / HTTP/1.1\r\nX-Quillane-Token: " + kToken + "\r\n"}) {
    auto client = net::connect_loopback(port_);
    ASSERT_TRUE(client);
    client->write_all(partial);
    client->shutdown_write();
    EXPECT_EQ(net::testing::read_to_end(*client, 5s), "") << partial;
  }
  // Over the bound: judged on what was read, which is not a whole JSON body.
  std::string big = Json{{"text", std::string(70000, 'b')}}.dump();
  EXPECT_EQ(send(report(Json(big))), kAccepted);
  // Over the bound without a header end: no answer.
  EXPECT_EQ(send(std::string(70000, 'h')), "");
  EXPECT_TRUE(app_->events().empty());
  // The listener still serves.
  EXPECT_EQ(send(report(Json{{"text", "after"}})), kAccepted);
  EXPECT_EQ(app_->events().size(), 1u);
}

TEST_F(GnomeBridgeTest, AStuckClientDelaysTheNextOnlyByTheReadTimeout) {
  auto stuck = net::connect_loopback(port_);
  ASSERT_TRUE(stuck);
  stuck->write_all("POST / HTTP/1.1\r\nX-Quillane-Token: ");  // and then nothing, never closing
  std::this_thread::sleep_for(50ms);
  auto began = std::chrono::steady_clock::now();
  auto next = send_request(port_, {report(Json{{"text", "behind a stuck client"}})}, 0ms, 5s);
  EXPECT_EQ(next.response, kAccepted);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);  // one read timeout is 300 ms here
  EXPECT_EQ(net::testing::read_to_end(*stuck, 1s), "");   // closed without an answer
  EXPECT_EQ(app_->events().size(), 1u);
}

TEST_F(GnomeBridgeTest, ATricklingClientHoldsTheListenerOnlyForOneReadTimeout) {
  // One byte every 100 ms never lets a single read time out (300 ms here),
  // but the whole request must arrive within one read timeout.
  auto trickler = net::connect_loopback(port_);
  ASSERT_TRUE(trickler);
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    std::string request = "POST / HTTP/1.1\r\nX-Quillane-Token: " + std::string(200, 'a');
    for (char c : request) {
      if (stop || !trickler->write_all(std::string(1, c))) return;
      std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(50ms);
  auto began = std::chrono::steady_clock::now();
  auto next = send_request(port_, {report(Json{{"text", "behind a trickling client"}})}, 0ms, 5s);
  auto waited = std::chrono::steady_clock::now() - began;
  stop = true;
  drip.join();
  EXPECT_EQ(next.response, kAccepted);
  EXPECT_LT(waited, 2s);
  EXPECT_EQ(app_->events().size(), 1u);
}

double process_cpu_seconds() {
  rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int loopback_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool connect_to(int fd, std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// Out of descriptors, every accept fails at once (EMFILE) while a connection
// waits. The listener pauses instead of spinning on a core, and serves the
// waiting client once descriptors are free again.
TEST_F(GnomeBridgeTest, AcceptFailuresThatRepeatDoNotBurnACore) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need descriptors of their own (a pipe to test
  // memory), which this test takes away.
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  // Both clients' sockets exist before descriptors run out.
  int first = loopback_socket(), waiting = loopback_socket();
  ASSERT_GE(first, 0);
  ASSERT_GE(waiting, 0);
  rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The first client occupies the listener for one read timeout; meanwhile
  // the limit drops below every free descriptor number, so its next accept
  // finds none (the accept it is blocked in holds one already).
  ASSERT_TRUE(connect_to(first, port_));
  rlimit none = saved;
  none.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  ASSERT_TRUE(connect_to(waiting, port_));

  const double cpu_before = process_cpu_seconds();
  std::this_thread::sleep_for(1s);
  const double cpu_used = process_cpu_seconds() - cpu_before;
  ::setrlimit(RLIMIT_NOFILE, &saved);
  // A spinning listener uses most of a core once the first client is done.
  EXPECT_LT(cpu_used, 0.1);

  const std::string request = report(Json{{"text", "waited out the shortage"}});
  ASSERT_EQ(::send(waiting, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  timeval limit{5, 0};
  ::setsockopt(waiting, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = ::recv(waiting, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(answer, kAccepted);
  ::close(first);
  ::close(waiting);
}

TEST_F(GnomeBridgeTest, ATakenPortEndsTheListenerQuietly) {
  EXPECT_EQ(start(300ms, port_), 0);
  EXPECT_EQ(send(report(Json{{"text", "first listener still serves"}})), kAccepted);
}

}  // namespace
}  // namespace quillane
