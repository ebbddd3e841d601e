#include "platform/gtk/webview_app.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include "platform/gtk/main_thread.h"

namespace quillane {
namespace {

const char kBridgeScript[] =
#include "platform/gtk/bridge_script.inc"
    ;

constexpr const char* kMessageChannel = "quillane";
constexpr const char* kFrameworkPrefix = "framework/";
// Events held for the page until it listens: at most this many per name, and
// in all (the oldest go first).
constexpr std::size_t kHeldPerEvent = 64;
constexpr std::size_t kHeldInAll = 256;

std::string script_literal(const Json& value) {
  // ASCII-only JSON is also a valid script expression.
  return value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

class GtkWindowHandle;

}  // namespace

struct WebviewApp::Impl {
  WebviewAppOptions options;
  GtkApplication* application = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* webview = nullptr;
  std::shared_ptr<GtkWindowHandle> window_handle;
  AppHandlePtr handle;
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

  CommandHandler command_handler;
  SetupHandler setup_handler;
  WindowEventHandler window_event_handler;
  SecondInstanceHandler second_instance_handler;

  bool activated = false;
  int exit_status = 0;
  std::optional<std::string> setup_error;

  // UI thread only: the page's listeners by event name, and events held
  // until the page listens.
  std::map<std::string, std::set<std::int64_t>> listeners;
  std::map<std::string, std::deque<Json>> held;
  std::size_t held_count = 0;
  bool page_loaded = false;

  // The last button press on the webview, for window dragging.
  guint press_button = 0;
  gdouble press_x_root = 0, press_y_root = 0;
  guint32 press_time = 0;

  void emit_on_ui(const std::string& event, const Json& payload);
  void deliver(const std::string& event, const Json& payload);
  void flush_held(const std::string& event);
  CommandResult framework_operation(std::string_view operation, const Json& args);
  bool is_our_page() const;
  void build_window();
};

namespace {

using Impl = WebviewApp::Impl;

// Whether the window holds the keyboard focus. On X11 the server is asked
// directly: GTK's own idea lags while the UI thread is busy and turns false
// during any keyboard grab (a global shortcut's press included).
bool has_input_focus(GtkWidget* widget) {
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    if (!gtk_widget_get_visible(widget)) return false;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk_window));
    ::Window ours = GDK_WINDOW_XID(gdk_window);
    ::Window focus = 0;
    int revert = 0;
    gdk_x11_display_error_trap_push(gdk_window_get_display(gdk_window));
    XGetInputFocus(display, &focus, &revert);
    // The focus may sit on a child of the toplevel.
    for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 16; ++depth) {
      if (focus == ours) break;
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, focus, &root, &parent, &children, &count)) {
        focus = 0;
        break;
      }
      if (children) XFree(children);
      focus = parent == root ? 0 : parent;
    }
    bool failed = gdk_x11_display_error_trap_pop(gdk_window_get_display(gdk_window)) != 0;
    if (!failed) return focus == ours;
  }
  return gtk_window_is_active(GTK_WINDOW(widget)) != FALSE;
}

class GtkWindowHandle : public Window {
 public:
  GtkWindowHandle(Impl* impl, std::string label) : impl_(impl), label_(std::move(label)), alive_(impl->alive) {}
  std::string label() const override { return label_; }

  bool show() override {
    return on_ui([this] {
      gtk_widget_show(impl_->window);
      return true;
    });
  }
  bool hide() override {
    return on_ui([this] {
      gtk_widget_hide(impl_->window);
      return true;
    });
  }
  bool unminimize() override {
    return on_ui([this] {
      gtk_window_deiconify(GTK_WINDOW(impl_->window));
      return true;
    });
  }
  bool set_focus() override {
    return on_ui([this] {
      GtkWindow* window = GTK_WINDOW(impl_->window);
      guint32 timestamp = GDK_CURRENT_TIME;
      // A window started hidden has never been realized; without its X
      // window there is no server time to ask, and a present carrying none
      // maps the window without the focus.
      gtk_widget_realize(impl_->window);
      GdkWindow* gdk_window = gtk_widget_get_window(impl_->window);
      // A present with the X server's current time is honoured by window
      // managers that refuse focus requests carrying no timestamp.
      if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) timestamp = gdk_x11_get_server_time(gdk_window);
      gtk_window_present_with_time(window, timestamp);
      return true;
    });
  }
  std::optional<bool> is_visible() override {
    std::optional<bool> out;
    if (!on_ui([&] {
          out = gtk_widget_get_visible(impl_->window) != FALSE;
          return true;
        }))
      return std::nullopt;
    return out;
  }
  std::optional<bool> is_focused() override {
    std::optional<bool> out;
    if (!on_ui([&] {
          out = has_input_focus(impl_->window);
          return true;
        }))
      return std::nullopt;
    return out;
  }

 private:
  template <class F>
  bool on_ui(F&& fn) {
    auto alive = alive_;
    return run_on_main_thread_and_wait(
        [&]() -> bool {
          if (!alive->load() || !impl_->window) return false;
          return fn();
        },
        std::chrono::seconds(2));
  }

  Impl* impl_;
  std::string label_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

class GtkAppHandle : public AppHandle {
 public:
  explicit GtkAppHandle(Impl* impl) : impl_(impl), alive_(impl->alive) {}

  bool emit(std::string_view event, const Json& payload) override {
    if (!alive_->load()) return false;
    auto alive = alive_;
    Impl* impl = impl_;
    post_to_main_thread([alive, impl, name = std::string(event), payload] {
      if (alive->load()) impl->emit_on_ui(name, payload);
    });
    return true;
  }
  std::shared_ptr<Window> get_window(std::string_view label) override {
    if (!alive_->load() || label != impl_->options.window.label) return nullptr;
    return impl_->window_handle;
  }
  void exit(int status) override {
    auto alive = alive_;
    Impl* impl = impl_;
    post_to_main_thread([alive, impl, status] {
      if (!alive->load()) return;
      impl->exit_status = status;
      g_application_quit(G_APPLICATION(impl->application));
    });
  }
  void dispatch(std::function<void()> task) override {
    auto alive = alive_;
    post_to_main_thread([alive, task = std::move(task)] {
      if (alive->load()) task();
    });
  }

 private:
  Impl* impl_;
  std::shared_ptr<std::atomic<bool>> alive_;
};

std::string origin_of(const char* uri) {
  if (!uri) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string out = std::string(g_uri_get_scheme(parsed) ? g_uri_get_scheme(parsed) : "") + "://" +
                    (g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
  g_uri_unref(parsed);
  return out;
}

// --- serving the page --------------------------------------------------------

void serve_request_cb(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (origin_of(uri) != impl->options.page_scheme + "://" + impl->options.page_host) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<PageFile> file = impl->options.serve ? impl->options.serve(path ? path : "/") : std::nullopt;
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "The page could not be read");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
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
  if (file->mime_type == "text/html")
    soup_message_headers_append(headers, "Content-Security-Policy", impl->options.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

// --- navigation --------------------------------------------------------------

void open_with_default_handler(Impl* impl, const std::string& url) {
  if (!impl->options.is_openable_url || !impl->options.is_openable_url(url)) return;
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
}

gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  const std::string ours = impl->options.page_scheme + "://" + impl->options.page_host;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // Nothing may take the webview away from our page.
    if (origin_of(webkit_uri_request_get_uri(request)) == ours) {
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
    // A link that asks for a new window goes to the default browser.
    if (webkit_navigation_action_is_user_gesture(action))
      open_with_default_handler(impl, webkit_uri_request_get_uri(request));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A new document has none of the old one's listeners.
    impl->listeners.clear();
    impl->page_loaded = true;
  }
}

gboolean web_process_terminated_reload(gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (impl->webview) webkit_web_view_reload(impl->webview);
  return G_SOURCE_REMOVE;
}

void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  impl->listeners.clear();
  g_timeout_add(500, web_process_terminated_reload, impl);
}

gboolean button_press_cb(GtkWidget*, GdkEventButton* event, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  impl->press_button = event->button;
  impl->press_x_root = event->x_root;
  impl->press_y_root = event->y_root;
  impl->press_time = event->time;
  return FALSE;
}

// --- bridge ------------------------------------------------------------------

void reply_value(WebKitScriptMessageReply* reply, JSCValue* message, const Json& value) {
  JSCContext* context = jsc_value_get_context(message);
  std::string text = to_compact_json(value);
  JSCValue* answer = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

gboolean script_message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  if (!impl->is_our_page()) {
    webkit_script_message_reply_return_error_message(reply, "commands are only available to the application page");
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed request");
    return TRUE;
  }
  gchar* raw = jsc_value_to_string(message);
  Json request = Json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "malformed request");
    return TRUE;
  }
  std::string name = request["cmd"].get<std::string>();
  Json args = request.contains("args") ? request["args"] : Json::object();
  CommandResult result;
  if (name.rfind(kFrameworkPrefix, 0) == 0) {
    result = impl->framework_operation(std::string_view(name).substr(std::char_traits<char>::length(kFrameworkPrefix)),
                                       args);
  } else if (impl->command_handler) {
    result = impl->command_handler(name, args);
  } else {
    result = CommandResult::failure("command " + name + " not found");
  }
  if (result.ok) {
    reply_value(reply, message, result.value);
  } else {
    webkit_script_message_reply_return_error_message(reply, result.error.c_str());
  }
  // Events held for a name the page just started to listen to follow the reply.
  if (result.ok && name == "framework/event.listen" && args.is_object() && args.contains("event") &&
      args["event"].is_string()) {
    std::string event = args["event"].get<std::string>();
    auto alive = impl->alive;
    post_to_main_thread([alive, impl, event] {
      if (alive->load()) impl->flush_held(event);
    });
  }
  return TRUE;
}

// --- lifecycle ---------------------------------------------------------------

gboolean delete_event_cb(GtkWidget*, GdkEvent*, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  if (impl->window_event_handler && impl->window_handle)
    return impl->window_event_handler(*impl->window_handle, WindowEventKind::CloseRequested) ? TRUE : FALSE;
  return FALSE;
}

gboolean focus_in_cb(GtkWidget*, GdkEventFocus*, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  if (impl->window_event_handler && impl->window_handle)
    impl->window_event_handler(*impl->window_handle, WindowEventKind::FocusGained);
  return FALSE;
}

gboolean focus_out_cb(GtkWidget*, GdkEventFocus*, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  if (impl->window_event_handler && impl->window_handle)
    impl->window_event_handler(*impl->window_handle, WindowEventKind::FocusLost);
  return FALSE;
}

void activate_cb(GtkApplication*, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  if (impl->activated) {
    // Another start handed over to this instance.
    if (impl->second_instance_handler) impl->second_instance_handler(impl->handle);
    return;
  }
  impl->activated = true;
  g_application_hold(G_APPLICATION(impl->application));
  impl->build_window();
  if (impl->setup_handler) {
    if (auto error = impl->setup_handler(impl->handle)) {
      impl->setup_error = *error;
      impl->exit_status = 101;
      g_application_quit(G_APPLICATION(impl->application));
    }
  }
}

}  // namespace

bool Impl::is_our_page() const {
  if (!webview) return false;
  return origin_of(webkit_web_view_get_uri(webview)) == options.page_scheme + "://" + options.page_host;
}

void Impl::deliver(const std::string& event, const Json& payload) {
  std::string script = "window.__quillane_ipc&&window.__quillane_ipc.__deliver(" + script_literal(event) + "," +
                       script_literal(payload) + ");";
  webkit_web_view_evaluate_javascript(webview, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void Impl::emit_on_ui(const std::string& event, const Json& payload) {
  if (!webview) return;
  auto it = listeners.find(event);
  if (it != listeners.end() && !it->second.empty()) {
    deliver(event, payload);
    return;
  }
  // The page is not listening yet (or not loaded): script run now would be
  // lost, so the event waits.
  auto& queue = held[event];
  if (queue.size() >= kHeldPerEvent) {
    queue.pop_front();
    --held_count;
  }
  if (held_count >= kHeldInAll) {
    for (auto& [name, other] : held) {
      if (!other.empty()) {
        other.pop_front();
        --held_count;
        break;
      }
    }
  }
  queue.push_back(payload);
  ++held_count;
}

void Impl::flush_held(const std::string& event) {
  auto it = held.find(event);
  if (it == held.end()) return;
  std::deque<Json> queue = std::move(it->second);
  held.erase(it);
  held_count -= queue.size();
  for (const Json& payload : queue) deliver(event, payload);
}

CommandResult Impl::framework_operation(std::string_view operation, const Json& args) {
  auto dot = operation.find('.');
  if (dot == std::string_view::npos) return CommandResult::failure("unknown operation " + std::string(operation));
  std::string_view group = operation.substr(0, dot);
  std::string_view op = operation.substr(dot + 1);
  if (!options.is_granted || !options.is_granted(options.window.label, group, op))
    return CommandResult::failure("operation " + std::string(operation) + " not allowed");
  if (!args.is_object()) return CommandResult::failure("invalid args for operation " + std::string(operation));

  auto string_arg = [&](const char* key) -> std::optional<std::string> {
    auto found = args.find(key);
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };

  if (group == "event" && (op == "listen" || op == "unlisten")) {
    auto event = string_arg("event");
    auto id = args.find("handler");
    if (!event || id == args.end() || !id->is_number_integer())
      return CommandResult::failure("invalid args for operation " + std::string(operation));
    if (op == "listen") {
      listeners[*event].insert(id->get<std::int64_t>());
    } else if (auto it = listeners.find(*event); it != listeners.end()) {
      it->second.erase(id->get<std::int64_t>());
    }
    return CommandResult::success();
  }
  if (group == "event" && (op == "emit" || op == "emit_to")) {
    auto event = string_arg("event");
    if (!event) return CommandResult::failure("invalid args for operation " + std::string(operation));
    emit_on_ui(*event, args.contains("payload") ? args["payload"] : Json(nullptr));
    return CommandResult::success();
  }
  if (group == "opener" && op == "open_url") {
    auto url = string_arg("url");
    if (!url) return CommandResult::failure("invalid args for operation opener.open_url: missing url");
    if (!options.is_openable_url || !options.is_openable_url(*url))
      return CommandResult::failure("Not allowed to open url " + *url);
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(url->c_str(), nullptr, &error);
    if (!ok) {
      std::string message = error ? error->message : "failed to open url";
      if (error) g_error_free(error);
      return CommandResult::failure(message);
    }
    return CommandResult::success();
  }
  if (group == "window") {
    GtkWindow* gtk_window = GTK_WINDOW(window);
    if (op == "start_dragging") {
      if (press_button == 0) return CommandResult::failure("no pointer press to drag from");
      gtk_window_begin_move_drag(gtk_window, static_cast<gint>(press_button), static_cast<gint>(press_x_root),
                                 static_cast<gint>(press_y_root), press_time);
      return CommandResult::success();
    }
    if (op == "show") return CommandResult::success(window_handle->show() ? Json(nullptr) : Json(nullptr));
    if (op == "hide") return window_handle->hide(), CommandResult::success();
    if (op == "set_focus") return window_handle->set_focus(), CommandResult::success();
    if (op == "is_visible") return CommandResult::success(window_handle->is_visible().value_or(false));
    if (op == "is_focused") return CommandResult::success(window_handle->is_focused().value_or(false));
    if (op == "title") return CommandResult::success(gtk_window_get_title(gtk_window) ? gtk_window_get_title(gtk_window) : "");
    if (op == "is_always_on_top") return CommandResult::success(options.window.always_on_top);
    if (op == "is_decorated") return CommandResult::success(gtk_window_get_decorated(gtk_window) != FALSE);
    if (op == "is_resizable") return CommandResult::success(gtk_window_get_resizable(gtk_window) != FALSE);
    if (op == "toggle_maximize") {
      if (gtk_window_is_maximized(gtk_window))
        gtk_window_unmaximize(gtk_window);
      else
        gtk_window_maximize(gtk_window);
      return CommandResult::success();
    }
  }
  if (group == "app") {
    if (op == "name") return CommandResult::success(options.product_name);
    if (op == "version") return CommandResult::success(options.version);
    if (op == "identifier") return CommandResult::success(options.application_id);
  }
  return CommandResult::failure("operation " + std::string(operation) + " is not supported");
}

void Impl::build_window() {
  const WindowSpec& spec = options.window;
  window = gtk_application_window_new(application);
  GtkWindow* gtk_window = GTK_WINDOW(window);
  gtk_window_set_title(gtk_window, std::string(spec.title).c_str());
  gtk_window_set_default_size(gtk_window, spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (spec.centered) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(gtk_window, spec.decorations);
  gtk_window_set_keep_above(gtk_window, spec.always_on_top);
  gtk_window_set_resizable(gtk_window, spec.resizable);
  gtk_window_set_skip_taskbar_hint(gtk_window, spec.skip_taskbar);
  gtk_window_set_role(gtk_window, std::string(spec.label).c_str());
  if (!options.icon_rgba.empty() && options.icon_size > 0) {
    GBytes* pixels = g_bytes_new(options.icon_rgba.data(), options.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, options.icon_size,
                                                options.icon_size, options.icon_size * 4);
    gtk_window_set_icon(gtk_window, icon);
    g_object_unref(icon);
    g_bytes_unref(pixels);
  }

  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", options.data_directory.c_str(), "base-cache-directory", options.cache_directory.c_str(),
      nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, options.page_scheme.c_str(), serve_request_cb, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, options.page_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options.page_scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(script_message_cb), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel, nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, TRUE);

  webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_signal_connect(webview, "decide-policy", G_CALLBACK(decide_policy_cb), this);
  g_signal_connect(webview, "load-changed", G_CALLBACK(load_changed_cb), this);
  g_signal_connect(webview, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
  g_signal_connect(webview, "button-press-event", G_CALLBACK(button_press_cb), this);
  // The page's own context menu entries (reload, inspect) have no place in a picker.
  g_signal_connect(webview, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                           WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));

  g_signal_connect(window, "delete-event", G_CALLBACK(delete_event_cb), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(focus_in_cb), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(focus_out_cb), this);

  window_handle = std::make_shared<GtkWindowHandle>(this, std::string(spec.label));
  std::string uri = options.page_scheme + "://" + options.page_host + std::string(spec.page);
  webkit_web_view_load_uri(webview, uri.c_str());

  gtk_widget_show(GTK_WIDGET(webview));
  if (spec.visible) {
    gtk_widget_show(window);
    if (spec.focused) window_handle->set_focus();
  } else {
    // A window kept hidden still gets its X or Wayland surface now, so that
    // bringing it up later is a plain map.
    gtk_widget_realize(window);
  }
}

namespace {

// Takes the per-user instance lock for the life of the process; false when
// another instance holds it.
bool hold_instance_lock(const WebviewAppOptions& options) {
  std::string path = std::string(g_get_user_runtime_dir()) + "/" + options.application_id + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock can be had: run rather than refuse to start
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;  // the descriptor stays open, and the lock held, until exit
}

}  // namespace

WebviewApp::WebviewApp(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebviewApp::~WebviewApp() {
  impl_->alive->store(false);
  if (impl_->window) gtk_widget_destroy(impl_->window);
  if (impl_->application) g_object_unref(impl_->application);
}

std::unique_ptr<WebviewApp> WebviewApp::create(WebviewAppOptions options, std::string* error) {
  GError* init_error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &init_error)) {
    if (error)
      *error = init_error ? init_error->message : "the display could not be opened";
    if (init_error) g_error_free(init_error);
    return nullptr;
  }
  mark_main_thread();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  if (impl->options.data_directory.empty())
    impl->options.data_directory = std::string(g_get_user_data_dir()) + "/" + impl->options.application_id;
  if (impl->options.cache_directory.empty())
    impl->options.cache_directory = std::string(g_get_user_cache_dir()) + "/" + impl->options.application_id;
  GApplicationFlags flags = impl->options.single_instance ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
  impl->application = gtk_application_new(impl->options.application_id.c_str(), flags);
  Impl* raw = impl.get();
  raw->handle = std::make_shared<GtkAppHandle>(raw);
  g_signal_connect(raw->application, "activate", G_CALLBACK(activate_cb), raw);
  return std::unique_ptr<WebviewApp>(new WebviewApp(std::move(impl)));
}

AppHandlePtr WebviewApp::handle() const { return impl_->handle; }
void WebviewApp::set_command_handler(CommandHandler handler) { impl_->command_handler = std::move(handler); }
void WebviewApp::set_setup_handler(SetupHandler handler) { impl_->setup_handler = std::move(handler); }
void WebviewApp::set_window_event_handler(WindowEventHandler handler) {
  impl_->window_event_handler = std::move(handler);
}
void WebviewApp::set_second_instance_handler(SecondInstanceHandler handler) {
  impl_->second_instance_handler = std::move(handler);
}

namespace {

// Decides, before the application runs, whether this start is the instance
// that runs or a second start that hands over to the running one and ends.
// Registering here and answering an exit status makes GApplication end a
// second start itself, tidily, without activating anything.
gint handle_local_options_cb(GApplication* app, GVariantDict*, gpointer user_data) {
  auto* impl = static_cast<WebviewApp::Impl*>(user_data);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    // Without a session bus the application runs on its own.
    if (error) g_error_free(error);
  }
  if (g_application_get_is_remote(app)) return impl->options.raise_running_instance ? -1 : 0;
  // Without a session bus the application name cannot guard against a
  // second instance; a lock file does, though it cannot raise the first
  // instance's window.
  if (impl->options.single_instance && !g_application_get_dbus_connection(app) && !hold_instance_lock(impl->options))
    return 0;
  return -1;
}

}  // namespace

int WebviewApp::run() {
  GApplication* app = G_APPLICATION(impl_->application);
  gulong handler = g_signal_connect(app, "handle-local-options", G_CALLBACK(handle_local_options_cb), impl_.get());
  // A second start that goes on activates the running instance and ends.
  int status = g_application_run(app, 0, nullptr);
  g_signal_handler_disconnect(app, handler);
  if (impl_->setup_error) {
    std::fprintf(stderr, "failed to set up Quillane Desktop: %s\n", impl_->setup_error->c_str());
    return 101;
  }
  return status != 0 ? status : impl_->exit_status;
}

}  // namespace quillane
