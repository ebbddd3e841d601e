#pragma once

// The sign-in listener's answers: which HTTP response a callback request
// gets, with the CORS lines the browser checks, and whether it carries the
// session.
//
// Thread safety: any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/json.h"
#include "signin/oauth_callback_request.h"

namespace quillane {

struct CallbackAnswer {
  // The complete response, written in one piece.
  std::string response;
  // The posted object when the callback was accepted: the session to hand
  // to the page, exactly as parsed.
  std::optional<Json> session;
};

// The origin named in the CORS lines: `requested` when it is an https origin
// or a local http one, else the product server's origin.
std::string choose_allowed_origin(const std::string& requested);

// Judges one request. Only a POST to a path starting with "/callback" whose
// JSON body carries the expected state and a non-empty access token is
// accepted; OPTIONS to any path gets the preflight answer; anything else 404.
CallbackAnswer answer_callback_request(const CallbackRequest& request, std::string_view expected_state,
                                       std::string_view allowed_origin);

}  // namespace quillane
