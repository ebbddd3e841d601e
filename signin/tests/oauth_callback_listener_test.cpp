#include "signin/oauth_callback_listener.h"

#include <gtest/gtest.h>

#include <atomic>

#include "config/build_settings.h"
#include "platform/core/testing/fake_app_handle.h"
#include "platform/net/testing/loopback_client.h"
#include "signin/oauth_callback_answer.h"

namespace quillane {
namespace {

using namespace std::chrono_literals;
using net::testing::send_request;
using net::testing::wait_until_refused;
using testing::FakeAppHandle;

const std::string kState = "0123456789abcdef0123";
const std::string kOrigin = "https://quillane.example";

std::string cors(const std::string& origin) {
  return "Access-Control-Allow-Origin: " + origin +
         "\r\n"
         "Access-Control-Allow-Methods: POST, OPTIONS\r\n"
         "Access-Control-Allow-Headers: Content-Type\r\n"
         "Access-Control-Allow-Private-Network: true\r\n"
         "Vary: Origin\r\n"
         "Connection: close\r\n";
}

std::string json_answer(const std::string& status, const std::string& body, const std::string& origin = kOrigin) {
  return "HTTP/1.1 " + status + "\r\n" + cors(origin) + "Content-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string post(const std::string& path, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string session_body(const std::string& state, const std::string& token_member = R"("access_token":"at-1")") {
  return R"({"state":")" + state + R"(",)" + token_member + "}";
}

const std::string kAccepted = json_answer("200 OK", R"({"success":true})");
const std::string kForbidden = json_answer("403 Forbidden", R"({"error":"Invalid state nonce"})");
const std::string kMalformed = json_answer("400 Bad Request", R"({"error":"Malformed JSON"})");
const std::string kNoToken = json_answer("400 Bad Request", R"({"error":"Missing session token"})");
const std::string kNotFound = json_answer("404 Not Found", R"({"error":"Not found"})");

OAuthListenerTimings quick_timings() {
  OAuthListenerTimings t;
  t.lifetime = 60s;  // tests end their listener by a callback
  t.read_timeout = 300ms;
  t.write_timeout = 1s;
  t.accept_poll = 10ms;
  return t;
}

std::uint16_t start(const std::shared_ptr<FakeAppHandle>& app, const std::string& state = kState,
                    const std::string& origin = kOrigin, OAuthListenerTimings timings = quick_timings()) {
  CommandResult r = start_desktop_oauth_listener(app, state, origin, timings);
  EXPECT_TRUE(r.ok) << r.error;
  return r.ok ? r.value.get<std::uint16_t>() : 0;
}

TEST(OAuthListenerStart, ChecksTheTrimmedNonceLength) {
  auto app = std::make_shared<FakeAppHandle>();
  struct Case {
    std::string state;
    bool ok;
  } cases[] = {
      {std::string(15, 'a'), false},
      {std::string(16, ' '), false},
      {" \t" + std::string(15, 'a') + "\n ", false},
      {"", false},
      {std::string(16, 'a'), true},
  };
  for (const auto& c : cases) {
    CommandResult r = start_desktop_oauth_listener(app, c.state, kOrigin, quick_timings());
    EXPECT_EQ(r.ok, c.ok) << "[" << c.state << "]";
    if (c.ok) {
      EXPECT_TRUE(r.value.is_number_unsigned());
      EXPECT_GT(r.value.get<int>(), 0);
    } else {
      EXPECT_EQ(r.error, "Invalid OAuth state nonce");
    }
  }
}

TEST(OAuthListenerStart, OnlyThePaddedNonceMatchesWhenItWasPadded) {
  auto app = std::make_shared<FakeAppHandle>();
  const std::string padded = "  " + std::string(16, 'n') + " ";
  auto port = start(app, padded);
  EXPECT_EQ(send_request(port, post("/callback", session_body(std::string(16, 'n')))).response, kForbidden);
  EXPECT_EQ(send_request(port, post("/callback", session_body(padded))).response, kAccepted);
}

TEST(OAuthListenerStart, NamesOnlyAcceptableOriginsInTheCorsLines) {
  struct Case {
    std::string requested;
    std::string named;
  } cases[] = {
      {"https://quillane.example", "https://quillane.example"},
      {"http://localhost:5173", "http://localhost:5173"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://localhost.evil.example", "http://localhost.evil.example"},  // a plain prefix test
      {"http://evil.example", settings::kProductServerOrigin},
      {"HTTPS://quillane.example", settings::kProductServerOrigin},
      {"", settings::kProductServerOrigin},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_allowed_origin(c.requested), c.named) << c.requested;

  auto app = std::make_shared<FakeAppHandle>();
  auto port = start(app, kState, "http://evil.example");
  EXPECT_EQ(send_request(port, "GET / HTTP/1.1\r\n\r\n").response,
            json_answer("404 Not Found", R"({"error":"Not found"})", settings::kProductServerOrigin));
}

TEST(OAuthListener, AnswersEachRequestExactlyAndKeepsWaitingUntilTheCallback) {
  auto app = std::make_shared<FakeAppHandle>();
  auto port = start(app);
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string answer;
  } cases[] = {
      {"preflight", {"OPTIONS /callback HTTP/1.1\r\nOrigin: https://x\r\n\r\n"},
       "HTTP/1.1 204 No Content\r\n" + cors(kOrigin) + "\r\n"},
      {"preflight to any path", {"OPTIONS /anything HTTP/1.1\r\n\r\n"}, "HTTP/1.1 204 No Content\r\n" + cors(kOrigin) + "\r\n"},
      {"GET of the callback", {"GET /callback HTTP/1.1\r\n\r\n"}, kNotFound},
      {"POST elsewhere", {post("/other", session_body(kState))}, kNotFound},
      {"POST to a path that merely contains it", {post("/x/callback", session_body(kState))}, kNotFound},
      {"methods are case-sensitive", {"post /callback HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"}, kNotFound},
      {"a request line alone", {"POST\r\n\r\n"}, kNotFound},
      {"no JSON", {post("/callback", "state=x")}, kMalformed},
      {"empty body", {post("/callback", "")}, kMalformed},
      {"a body cut short by its length", {"POST /callback HTTP/1.1\r\nContent-Length: 5\r\n\r\n" + session_body(kState)},
       kMalformed},
      {"an array reads as no state", {post("/callback", "[1,2]")}, kForbidden},
      {"a string reads as no state", {post("/callback", "\"" + kState + "\"")}, kForbidden},
      {"wrong state", {post("/callback", session_body("0123456789abcdef0124"))}, kForbidden},
      {"state with the wrong type", {post("/callback", R"({"state":1,"access_token":"a"})")}, kForbidden},
      {"a prefix of the state", {post("/callback", session_body(kState.substr(0, 19)))}, kForbidden},
      {"empty token", {post("/callback", session_body(kState, R"("access_token":"")"))}, kNoToken},
      {"missing token", {post("/callback", session_body(kState, R"("refresh_token":"r")"))}, kNoToken},
      {"token not a string", {post("/callback", session_body(kState, R"("access_token":42)"))}, kNoToken},
      {"oversize request", {post("/callback", R"({"state":")" + kState + R"(","pad":")" + std::string(70000, 'p') + "\"}")},
       kMalformed},
  };
  for (const auto& c : cases) EXPECT_EQ(send_request(port, c.pieces).response, c.answer) << c.what;

  // Connected and sent nothing: after the read timeout it is an empty request line.
  EXPECT_EQ(send_request(port, std::vector<std::string>{}).response, kNotFound);
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(app->main_window().calls().empty());
  EXPECT_TRUE(net::connect_loopback(port) != nullptr);  // still listening
}

TEST(OAuthListener, DeliversTheWholeSessionOnceAndThenRefusesConnections) {
  auto app = std::make_shared<FakeAppHandle>();
  app->main_window().visible = false;
  app->main_window().minimized = true;
  auto port = start(app);
  Json posted = Json::parse(R"({"state":")" + kState + R"(","access_token":"at-1","refresh_token":"rt-1",)"
                            R"("expires_at":1790000000,"user":{"id":"u1","email":"a@b.c","plan_tier":"pro",)"
                            R"("max_history_items":5000},"serverUrl":"https://quillane.example","extra":[1,null]})");
  std::string body = posted.dump();
  std::string head = "POST /callback?from=web HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // Split across segments, with pauses shorter than the read timeout.
  auto result = send_request(port, {head.substr(0, 10), head.substr(10), body.substr(0, 30), body.substr(30)}, 50ms);
  EXPECT_EQ(result.response, kAccepted);

  auto events = app->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "desktop-oauth-callback");
  EXPECT_EQ(events[0].payload.dump(), body);  // unchanged, key order included
  EXPECT_EQ(app->main_window().calls(), (std::vector<std::string>{"show", "unminimize", "set_focus"}));
  EXPECT_TRUE(wait_until_refused(port, 5s));
  EXPECT_EQ(app->events().size(), 1u);
}

TEST(OAuthListener, TheLastContentLengthCounts) {
  auto app = std::make_shared<FakeAppHandle>();
  auto port = start(app);
  std::string body = session_body(kState);
  std::string request = "POST /callback HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\n\r\n" + body;
  EXPECT_EQ(send_request(port, request).response, kAccepted);
}

TEST(OAuthListener, ALengthBeyondWhatIsSentWaitsForTheReadTimeoutThenJudgesWhatArrived) {
  auto app = std::make_shared<FakeAppHandle>();
  auto port = start(app);
  std::string body = session_body(kState);
  std::string request = "POST /callback HTTP/1.1\r\nContent-Length: " + std::to_string(body.size() + 50) + "\r\n\r\n" + body;
  auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(send_request(port, request).response, kAccepted);
  EXPECT_GE(std::chrono::steady_clock::now() - began, 250ms);
}

TEST(OAuthListener, AStuckClientDelaysTheNextOnlyByTheReadTimeout) {
  auto app = std::make_shared<FakeAppHandle>();
  auto port = start(app);
  auto stuck = net::connect_loopback(port);  // connects, sends a partial request, never finishes
  ASSERT_TRUE(stuck);
  stuck->write_all("POST /callback HTTP/1.1\r\nContent-Length: 100\r\n\r\n{");
  // Give the listener time to take the stuck connection first.
  std::this_thread::sleep_for(100ms);
  auto result = send_request(port, {post("/callback", session_body(kState))}, 0ms, 5s);
  EXPECT_EQ(result.response, kAccepted);
  EXPECT_EQ(net::testing::read_to_end(*stuck, 2s), kMalformed);
}

TEST(OAuthListener, ATricklingClientHoldsTheListenerOnlyForOneReadTimeout) {
  auto app = std::make_shared<FakeAppHandle>();
  auto port = start(app);
  auto trickler = net::connect_loopback(port);
  ASSERT_TRUE(trickler);
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    std::string request = "POST /callback HTTP/1.1\r\nX-Filler: " + std::string(200, 'a');
    for (char c : request) {
      if (stop || !trickler->write_all(std::string(1, c))) return;
      std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(100ms);
  auto began = std::chrono::steady_clock::now();
  auto result = send_request(port, {post("/callback", session_body(kState))}, 0ms, 5s);
  auto waited = std::chrono::steady_clock::now() - began;
  stop = true;
  drip.join();
  EXPECT_EQ(result.response, kAccepted);
  EXPECT_LT(waited, 2s);
}

TEST(OAuthListener, EndsAtItsDeadlineWithoutACallback) {
  auto app = std::make_shared<FakeAppHandle>();
  OAuthListenerTimings t = quick_timings();
  t.lifetime = 300ms;
  auto port = start(app, kState, kOrigin, t);
  EXPECT_TRUE(net::connect_loopback(port) != nullptr);
  EXPECT_TRUE(wait_until_refused(port, 5s));
  EXPECT_TRUE(app->events().empty());
  EXPECT_TRUE(app->main_window().calls().empty());
}

TEST(OAuthListener, ListenersStartedTwiceAreIndependent) {
  auto app = std::make_shared<FakeAppHandle>();
  const std::string other = "fedcba9876543210fedc";
  auto first = start(app);
  auto second = start(app, other);
  ASSERT_NE(first, second);
  EXPECT_EQ(send_request(second, post("/callback", session_body(kState))).response, kForbidden);
  EXPECT_EQ(send_request(second, post("/callback", session_body(other))).response, kAccepted);
  EXPECT_TRUE(wait_until_refused(second, 5s));
  EXPECT_EQ(send_request(first, post("/callback", session_body(kState))).response, kAccepted);
  EXPECT_EQ(app->events_named("desktop-oauth-callback").size(), 2u);
}

TEST(OAuthListener, AMissingMainWindowIsNoFailure) {
  auto app = std::make_shared<FakeAppHandle>();
  app->has_main_window = false;
  auto port = start(app);
  EXPECT_EQ(send_request(port, post("/callback", session_body(kState))).response, kAccepted);
  EXPECT_EQ(app->events().size(), 1u);
}

}  // namespace
}  // namespace quillane
