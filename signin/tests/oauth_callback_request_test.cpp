#include "signin/oauth_callback_request.h"

#include <gtest/gtest.h>

#include "platform/net/testing/loopback_client.h"

namespace quillane {
namespace {

using net::testing::ScriptedStream;

CallbackRequest read_chunks(std::vector<std::string> chunks, bool fail_at_end = false) {
  ScriptedStream stream(std::move(chunks), fail_at_end);
  return read_callback_request(stream);
}

TEST(CallbackRequestReader, ReadsTheDeclaredBodyAcrossReads) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::string header_text;
    std::string body;
  } cases[] = {
      {"body in a later read", {"POST /callback HTTP/1.1\r\nContent-Length: 7\r\n\r\n", "{\"a\":", "1}"},
       "POST /callback HTTP/1.1\r\nContent-Length: 7", "{\"a\":1}"},
      {"header end split across reads", {"POST / HTTP/1.1\r\nContent-Length: 2\r", "\n\r", "\nok"},
       "POST / HTTP/1.1\r\nContent-Length: 2", "ok"},
      {"bytes beyond the declared length are dropped", {"P / H\r\nContent-Length: 2\r\n\r\nokEXTRA"}, "P / H\r\nContent-Length: 2",
       "ok"},
      {"no length: no body", {"P / H\r\n\r\nbody"}, "P / H", ""},
      {"the last length counts", {"P\r\ncontent-length: 1\r\nCONTENT-LENGTH : 4\r\n\r\nabcd"},
       "P\r\ncontent-length: 1\r\nCONTENT-LENGTH : 4", "abcd"},
      {"an unparsable last length counts as 0", {"P\r\nContent-Length: 4\r\nContent-Length: x\r\n\r\nabcd"},
       "P\r\nContent-Length: 4\r\nContent-Length: x", ""},
      {"a plus sign is allowed", {"P\r\nContent-Length: +3\r\n\r\nabc"}, "P\r\nContent-Length: +3", "abc"},
      {"an absurd length takes what arrived", {"P\r\nContent-Length: 18446744073709551615\r\n\r\nabc"},
       "P\r\nContent-Length: 18446744073709551615", "abc"},
      {"an overflowing length counts as 0", {"P\r\nContent-Length: 18446744073709551616\r\n\r\nabc"},
       "P\r\nContent-Length: 18446744073709551616", ""},
      {"no header end: all of it is header text", {"GET /x HTTP/1.1\r\nHost: a"}, "GET /x HTTP/1.1\r\nHost: a", ""},
      {"invalid UTF-8 in the header is replaced", {"P\xFF\r\n\r\n"}, "P\xEF\xBF\xBD", ""},
      {"nothing at all", {}, "", ""},
  };
  for (const auto& c : cases) {
    CallbackRequest r = read_chunks(c.chunks);
    EXPECT_EQ(r.header_text, c.header_text) << c.what;
    EXPECT_EQ(r.body, c.body) << c.what;
  }
}

TEST(CallbackRequestReader, StopsAsSoonAsTheRequestIsComplete) {
  ScriptedStream stream({"P\r\nContent-Length: 2\r\n\r\nok", "never read"});
  read_callback_request(stream);
  EXPECT_EQ(stream.reads, 1);
  EXPECT_EQ(stream.unread_chunks(), 1u);
}

TEST(CallbackRequestReader, DropsTheChunkThatWouldPassTheLimit) {
  std::string head = "POST /callback HTTP/1.1\r\nContent-Length: 70000\r\n\r\n";
  std::string filler(kCallbackRequestLimit - head.size(), 'x');
  // Exactly the limit is kept; the next byte's chunk is dropped and reading stops.
  std::vector<std::string> chunks{head};
  for (std::size_t i = 0; i < filler.size(); i += kCallbackReadChunk)
    chunks.push_back(filler.substr(i, kCallbackReadChunk));
  chunks.push_back("y");
  chunks.push_back("z");
  ScriptedStream stream(chunks);
  CallbackRequest r = read_callback_request(stream);
  EXPECT_EQ(r.body, filler);
  EXPECT_EQ(stream.unread_chunks(), 1u);  // "z" was never read
}

TEST(CallbackRequestReader, AFailedReadEndsTheRequestWithWhatArrived) {
  CallbackRequest r = read_chunks({"POST /callback HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a\"", ":1}"}, true);
  EXPECT_EQ(r.body, "{\"a\":1}");
}

}  // namespace
}  // namespace quillane
