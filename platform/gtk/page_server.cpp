// Serves the compiled-in page to the webview under our own scheme: only
// requests of our origin are answered, HTML documents carry the content
// security policy.

#include "platform/gtk/webview_impl.h"

namespace quillane {

// The Impl comes in as the callback data given when the scheme was registered. Each way out
// finishes the request once: with an error for a foreign origin or an unreadable page, else with a
// response.
void serve_request_cb(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (origin_of(uri) != impl->page_origin()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing serve callback and a callback that finds nothing end in the same error below; a null
  // path is asked for as "/".
  std::optional<PageFile> file = impl->options.serve ? impl->options.serve(path ? path : "/") : std::nullopt;
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "The page could not be read");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes move to the heap because the GBytes only points into this string. The free function
  // deletes it with the last reference, which can be after this callback has returned.
  auto* bytes = new std::string(std::move(file->bytes));
  GBytes* data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, file->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file->mime_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The comparison is exact, so the policy goes with a type of just "text/html", without
  // parameters.
  if (file->mime_type == "text/html")
    soup_message_headers_append(headers, "Content-Security-Policy", impl->options.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only this function's references are dropped; the response keeps the stream, and the stream the
  // bytes, while WebKit still reads.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

}  // namespace quillane
