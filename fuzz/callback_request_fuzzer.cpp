// Fuzzes the sign-in listener's request reader and its answers: any bytes,
// cut into any reads, must give one well-formed HTTP answer, and a session is
// handed on only with the expected state and a non-empty access token.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_stream.h"
#include "platform/net/http_header_text.h"
#include "platform/text/unicode_text.h"
#include "signin/oauth_callback_answer.h"
#include "signin/oauth_callback_request.h"

using namespace quillane;

namespace {
// The seed corpus carries this state.
const std::string kState = "fuzz-state-0123456789";
const std::string kOrigin = "https://quillane.example";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input = fuzzing::split_input(data, size);
  net::testing::ScriptedStream stream(input.chunks, input.fail_at_end);
  CallbackRequest request = read_callback_request(stream);
  fuzzing::expect(request.body.size() <= kCallbackRequestLimit);
  fuzzing::expect(is_valid_utf8(request.header_text));

  CallbackAnswer answer = answer_callback_request(request, kState, kOrigin);
  const std::string& r = answer.response;
  fuzzing::expect(r.rfind("HTTP/1.1 ", 0) == 0);
  fuzzing::expect(r.find("\r\nAccess-Control-Allow-Origin: " + kOrigin + "\r\n") != std::string::npos);
  auto end = r.find("\r\n\r\n");
  fuzzing::expect(end != std::string::npos);
  std::string body = r.substr(end + 4);
  if (r.rfind("HTTP/1.1 204 ", 0) == 0) {
    fuzzing::expect(body.empty());
  } else {
    fuzzing::expect(r.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") != std::string::npos);
  }
  if (answer.session) {
    fuzzing::expect(r.rfind("HTTP/1.1 200 OK\r\n", 0) == 0);
    fuzzing::expect(answer.session->is_object());
    fuzzing::expect(answer.session->at("state") == kState);
    fuzzing::expect(answer.session->at("access_token").is_string() &&
                    !answer.session->at("access_token").get<std::string>().empty());
    to_compact_json(*answer.session);
  }
  return 0;
}
