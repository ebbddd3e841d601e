#include "platform/net/loopback_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/constant_time.h"

namespace quillane::net {
namespace {

using namespace std::chrono_literals;

TEST(LoopbackSocket, ServesOneConnectionAndRefusesOnceClosed) {
  std::string error;
  auto listener = LoopbackListener::bind(0, &error);
  ASSERT_TRUE(listener) << error;
  auto port = listener->local_port(&error);
  ASSERT_TRUE(port && *port != 0) << error;

  auto client = connect_loopback(*port);
  ASSERT_TRUE(client);
  auto accepted = listener->accept();
  ASSERT_EQ(accepted.status, AcceptStatus::Accepted);
  ASSERT_TRUE(client->write_all("ping"));
  client->shutdown_write();
  char buf[16];
  auto n = accepted.connection->read_some(buf, sizeof buf);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(std::string(buf, 4), "ping");
  EXPECT_EQ(accepted.connection->read_some(buf, sizeof buf), 0u);  // end of stream

  listener->close();
  EXPECT_EQ(connect_loopback(*port, &error), nullptr);
  EXPECT_EQ(error, "Connection refused");
}

TEST(LoopbackSocket, NonBlockingAcceptAndReadTimeout) {
  auto listener = LoopbackListener::bind(0, nullptr);
  ASSERT_TRUE(listener);
  ASSERT_TRUE(listener->set_nonblocking());
  EXPECT_EQ(listener->accept().status, AcceptStatus::NoneWaiting);

  auto client = connect_loopback(*listener->local_port(nullptr));
  AcceptResult accepted;
  for (int i = 0; i < 200 && accepted.status != AcceptStatus::Accepted; ++i) {
    accepted = listener->accept();
    if (accepted.status == AcceptStatus::NoneWaiting) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(accepted.status, AcceptStatus::Accepted);
  ASSERT_TRUE(accepted.connection->set_blocking());
  ASSERT_TRUE(accepted.connection->set_read_timeout(100ms));
  char buf[4];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(accepted.connection->read_some(buf, sizeof buf), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
}

TEST(LoopbackSocket, WritingToAGonePeerFailsWithoutEndingTheProcess) {
  auto [a, b] = make_stream_pair();
  ASSERT_TRUE(a && b);
  b.reset();
  EXPECT_FALSE(a->write_all(std::string(1 << 20, 'x')));
}

TEST(ConstantTimeEquals, ComparesWholeTextsIncludingLength) {
  EXPECT_TRUE(constant_time_equals("abc", "abc"));
  EXPECT_TRUE(constant_time_equals("", ""));
  EXPECT_FALSE(constant_time_equals("abc", "abd"));
  EXPECT_FALSE(constant_time_equals("ab", "abc"));
  EXPECT_FALSE(constant_time_equals("abcabc", "abc"));  // the repeated expected text must not match
  EXPECT_FALSE(constant_time_equals("", "abc"));
  EXPECT_FALSE(constant_time_equals("abc", ""));
}

}  // namespace
}  // namespace quillane::net
