#include "gnome_bridge/bridge_request.h"

#include <gtest/gtest.h>

#include "platform/net/testing/loopback_client.h"

namespace quillane {
namespace {

using net::testing::ScriptedStream;

TEST(BridgeRequestReader, StopsWhenTheAnnouncedBodyOrTheHeaderBlockIsIn) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::string read;
    std::size_t left_unread;
  } cases[] = {
      {"body in a second packet", {"POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n", "body", "next"},
       "POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody", 1},
      {"body split over packets", {"P\r\nContent-Length: 6\r\n\r\nab", "cd", "ef", "next"},
       "P\r\nContent-Length: 6\r\n\r\nabcdef", 1},
      {"no length: the header block ends it", {"P\r\nX: y\r\n\r\n", "body"}, "P\r\nX: y\r\n\r\n", 1},
      {"no length: what came with the header block stays", {"P\r\n\r\n{\"a\"", ":1}"}, "P\r\n\r\n{\"a\"", 1},
      {"the first parsable length counts", {"P\r\nContent-Length: x\r\ncontent-length: 2\r\nContent-Length: 9\r\n\r\n", "ab", "c"},
       "P\r\nContent-Length: x\r\ncontent-length: 2\r\nContent-Length: 9\r\n\r\nab", 1},
      {"an overflowing length is passed over", {"P\r\nContent-Length: 99999999999999999999\r\n\r\n", "x"},
       "P\r\nContent-Length: 99999999999999999999\r\n\r\n", 1},
      {"an absurd length reads to the end", {"P\r\nContent-Length: 18446744073709551615\r\n\r\n", "x"},
       "P\r\nContent-Length: 18446744073709551615\r\n\r\nx", 0},
      {"header end split over packets", {"P\r\nContent-Length: 1\r\n\r", "\nz", "next"}, "P\r\nContent-Length: 1\r\n\r\nz", 1},
      {"closed before the header end", {"P\r\nX: y\r\n"}, "P\r\nX: y\r\n", 0},
  };
  for (const auto& c : cases) {
    ScriptedStream stream(c.chunks);
    EXPECT_EQ(read_bridge_request(stream), c.read) << c.what;
    EXPECT_EQ(stream.unread_chunks(), c.left_unread) << c.what;
  }
}

TEST(BridgeRequestReader, StopsOnceMoreThanTheLimitIsHeld) {
  std::vector<std::string> chunks(20, std::string(kBridgeReadChunk, 'x'));  // never a header end
  ScriptedStream stream(chunks);
  std::string read = read_bridge_request(stream);
  EXPECT_EQ(read.size(), kBridgeRequestLimit + kBridgeReadChunk);  // the read that passed the limit is kept
  EXPECT_EQ(stream.unread_chunks(), 20u - 17u);
}

TEST(BridgeRequestReader, AFailedReadKeepsWhatArrived) {
  ScriptedStream stream({"P\r\nContent-Length: 10\r\n\r\nabc"}, /*fail_at_end=*/true);
  EXPECT_EQ(read_bridge_request(stream), "P\r\nContent-Length: 10\r\n\r\nabc");
}

}  // namespace
}  // namespace quillane
