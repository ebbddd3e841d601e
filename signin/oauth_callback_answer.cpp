#include "signin/oauth_callback_answer.h"

#include "config/build_settings.h"
#include "platform/net/constant_time.h"
#include "platform/net/http_header_text.h"

namespace quillane {
namespace {

std::string cors_lines(std::string_view allowed_origin) {
  std::string out = "Access-Control-Allow-Origin: ";
  out.append(allowed_origin);
  out.append(
      "\r\n"
      "Access-Control-Allow-Methods: POST, OPTIONS\r\n"
      "Access-Control-Allow-Headers: Content-Type\r\n"
      "Access-Control-Allow-Private-Network: true\r\n"
      "Vary: Origin\r\n"
      "Connection: close\r\n");
  return out;
}

std::string json_response(std::string_view status_line, std::string_view allowed_origin, std::string_view body) {
  std::string out(status_line);
  out.append("\r\n");
  out.append(cors_lines(allowed_origin));
  out.append("Content-Type: application/json\r\nContent-Length: ");
  out.append(std::to_string(body.size()));
  out.append("\r\n\r\n");
  out.append(body);
  return out;
}

std::string preflight_response(std::string_view allowed_origin) {
  return "HTTP/1.1 204 No Content\r\n" + cors_lines(allowed_origin) + "\r\n";
}

// A string member of `value` when it is an object with one; else empty.
std::string string_member(const Json& value, const char* name) {
  if (!value.is_object()) return {};
  auto it = value.find(name);
  if (it == value.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

CallbackAnswer answer_callback(const CallbackRequest& request, std::string_view expected_state,
                               std::string_view origin) {
  Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded()) return {json_response("HTTP/1.1 400 Bad Request", origin, R"({"error":"Malformed JSON"})"), {}};
  // The nonce is the only proof that the sender is the page this listener
  // was opened for, so it is compared without an early exit.
  if (!net::constant_time_equals(string_member(body, "state"), expected_state))
    return {json_response("HTTP/1.1 403 Forbidden", origin, R"({"error":"Invalid state nonce"})"), {}};
  if (string_member(body, "access_token").empty())
    return {json_response("HTTP/1.1 400 Bad Request", origin, R"({"error":"Missing session token"})"), {}};
  return {json_response("HTTP/1.1 200 OK", origin, R"({"success":true})"), std::move(body)};
}

}  // namespace

std::string choose_allowed_origin(const std::string& requested) {
  if (requested.starts_with("https://") || requested.starts_with("http://localhost") ||
      requested.starts_with("http://127.0.0.1"))
    return requested;
  return settings::kProductServerOrigin;
}

CallbackAnswer answer_callback_request(const CallbackRequest& request, std::string_view expected_state,
                                       std::string_view allowed_origin) {
  std::string_view header_text = request.header_text;
  std::string_view request_line = header_text.substr(0, header_text.find('\n'));
  if (!request_line.empty() && request_line.back() == '\r') request_line.remove_suffix(1);
  auto words = net::split_white_space(request_line);
  std::string_view method = words.size() > 0 ? words[0] : std::string_view();
  std::string_view path = words.size() > 1 ? words[1] : std::string_view();

  if (method == "POST" && path.starts_with("/callback")) return answer_callback(request, expected_state, allowed_origin);
  if (method == "OPTIONS") return {preflight_response(allowed_origin), {}};
  return {json_response("HTTP/1.1 404 Not Found", allowed_origin, R"({"error":"Not found"})"), {}};
}

}  // namespace quillane
