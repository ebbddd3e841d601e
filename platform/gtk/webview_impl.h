#pragma once

// The inside of WebviewApp, shared by the files that each handle one concern
// of it: serving the page, navigation policy, the command bridge, the
// framework operations, the window and application handles, the instance
// lock. Not for use outside platform/gtk.
//
// Thread safety: every member is used on the UI thread only, except `alive`,
// which any thread may read. `alive` turns false in the application's
// shutdown signal, on the UI thread, before anything of Impl is torn down;
// work posted from other threads checks it on the UI thread first.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/gtk/event_outbox.h"
#include "platform/gtk/held_events.h"
#include "platform/gtk/webview_app.h"

namespace quillane {

using Alive = std::shared_ptr<std::atomic<bool>>;

struct WebviewApp::Impl {
  WebviewAppOptions options;
  GtkApplication* application = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* webview = nullptr;
  std::shared_ptr<Window> window_handle;
  AppHandlePtr handle;
  Alive alive = std::make_shared<std::atomic<bool>>(true);

  CommandHandler command_handler;
  SetupHandler setup_handler;
  WindowEventHandler window_event_handler;
  SecondInstanceHandler second_instance_handler;

  // The window's and the webview's colour until the page paints.
  std::string window_background;
  std::string page_start_script;
  std::function<std::string()> page_start_style;

  bool activated = false;
  // Whether a document of the page has been committed in the webview.
  bool page_committed = false;
  int exit_status = 0;
  std::optional<std::string> setup_error;

  // The page's listeners by event name, events held until it listens, and
  // events on their way to it, sent together on the next main-loop turn.
  std::map<std::string, std::set<std::int64_t>> listeners;
  HeldEvents held;
  EventOutbox outbox;
  // Batches sent to the page whose answer has not arrived, by send order: a
  // batch is kept until its delivery answers, so that one the web process
  // never ran or never answered can be sent again to the reloaded page.
  std::map<std::uint64_t, std::string> in_flight;
  std::uint64_t next_delivery = 0;

  // The last button press on the webview, for window dragging.
  guint press_button = 0;
  gdouble press_x_root = 0, press_y_root = 0;
  guint32 press_time = 0;

  std::string page_origin() const { return options.page_scheme + "://" + options.page_host; }
  bool is_our_page() const;
  // With `send_now`, the event and those waiting in the outbox go at once
  // instead of on the next main-loop turn (the caller knows no further
  // event of this turn is on its way).
  void emit_on_ui(const std::string& event, const Json& payload, bool send_now = false);
  // Sends the events held for `event`, oldest first, ahead of any later one.
  void flush_held(const std::string& event);
  void send_later(const std::string& event, const std::string& payload_json);
  void send_outbox();
  // The web process went away: every event it did not take (batches sent
  // but not answered, then those still in the outbox) is held again, in its
  // order and ahead of later ones, until the reloaded page listens.
  void hold_undelivered();
  // A framework operation the page called; `reply` answers it, now or later.
  void framework_operation(std::string_view operation, const Json& args, WebKitScriptMessageReply* reply,
                           JSCContext* context);
  // Creates the webview and sends its page's load; the web process starts.
  void start_page();
  void build_window();
  void shut_down();
};

using Impl = WebviewApp::Impl;

// "scheme://host" of a URI, or empty when it cannot be parsed.
std::string origin_of(const char* uri);

// page_server.cpp
void serve_request_cb(WebKitURISchemeRequest* request, gpointer impl);

// navigation_policy.cpp
gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer impl);
// Hands an openable URL to the desktop's default handler without waiting;
// `done` (may be empty) receives nothing on success or the error text, on
// the UI thread.
void open_with_default_handler(const Impl& impl, const std::string& url,
                               std::function<void(std::optional<std::string> error)> done);

// command_bridge.cpp
gboolean script_message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer impl);
void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const CommandResult& result);

// window_handle.cpp
std::shared_ptr<Window> make_gtk_window_handle(Impl* impl, std::string label);

// app_handle.cpp
AppHandlePtr make_gtk_app_handle(Impl* impl);

// instance_lock.cpp
// Takes the per-user instance lock for the life of the process; false when
// another instance holds it.
bool hold_instance_lock(const std::string& application_id);

}  // namespace quillane
