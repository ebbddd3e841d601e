// Nothing may take the webview away from our page: navigation stays inside
// our origin, and a link that asks for a new window goes to the desktop's
// default handler instead.

#include "platform/gtk/webview_impl.h"
#include "platform/gtk/webview_memory.h"

namespace quillane {

std::string origin_of(const char* uri) {
  if (!uri) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string out = std::string(g_uri_get_scheme(parsed) ? g_uri_get_scheme(parsed) : "") + "://" +
                    (g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
  g_uri_unref(parsed);
  return out;
}

namespace {

using LaunchDone = std::function<void(std::optional<std::string> error)>;

void launch_finished_cb(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<LaunchDone> done(static_cast<LaunchDone*>(data));
  GError* error = nullptr;
  gboolean ok = g_app_info_launch_default_for_uri_finish(result, &error);
  std::optional<std::string> failure;
  if (!ok) failure = error && error->message ? error->message : "failed to open url";
  if (error) g_error_free(error);
  if (*done) (*done)(std::move(failure));
}

}  // namespace

void open_with_default_handler(const Impl& impl, const std::string& url, LaunchDone done) {
  if (!impl.options.is_openable_url || !impl.options.is_openable_url(url)) {
    if (done) done("Not allowed to open url " + url);
    return;
  }
  // The handler starts without the variables that only tune our own webview.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : webview_only_variables()) g_app_launch_context_unsetenv(context, name.c_str());
  // The asynchronous launch: finding and starting the handler (a D-Bus
  // activation, a slow desktop file) must not hold up the UI thread.
  g_app_info_launch_default_for_uri_async(url.c_str(), context, nullptr, launch_finished_cb,
                                          new LaunchDone(std::move(done)));
  g_object_unref(context);
}

gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (origin_of(webkit_uri_request_get_uri(request)) == impl->page_origin()) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (webkit_navigation_action_is_user_gesture(action))
      open_with_default_handler(*impl, webkit_uri_request_get_uri(request), nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace quillane
