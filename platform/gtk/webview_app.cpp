// The application's life: creating it, building its window and webview,
// running the loop, handing window events to the shell, and the one quit
// sequence.

#include "platform/gtk/webview_app.h"

#include <cstdio>

#include "platform/gtk/main_thread.h"
#include "platform/gtk/private_folder.h"
#include "platform/gtk/webview_impl.h"
#include "platform/gtk/webview_memory.h"

namespace quillane {
namespace {

const char kBridgeScript[] =
#include "platform/gtk/bridge_script.inc"
    ;

constexpr const char* kMessageChannel = "quillane";

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  // A new document has none of the old one's listeners, and events on
  // their way to those go with them.
  if (event == WEBKIT_LOAD_COMMITTED) {
    impl->page_committed = true;
    impl->listeners.clear();
    impl->outbox.clear();
    impl->in_flight.clear();
  }
  if (event == WEBKIT_LOAD_FINISHED) release_heap_after_load();
}

gboolean web_process_terminated_reload(gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  if (!impl->alive->load() || !impl->webview) return G_SOURCE_REMOVE;
  // A web process that ended before the page's first document was committed
  // (one that could not start) leaves nothing to reload: the page is loaded
  // anew. The new process starts without the preload, so with the usual GL
  // driver.
  if (impl->page_committed) {
    webkit_web_view_reload(impl->webview);
  } else {
    std::string uri = impl->page_origin() + std::string(impl->options.window.page);
    webkit_web_view_load_uri(impl->webview, uri.c_str());
  }
  return G_SOURCE_REMOVE;
}

void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  // Nothing the page was sent is lost with its process: what it did not
  // answer waits, with what had not gone yet, for the reloaded page.
  impl->listeners.clear();
  impl->hold_undelivered();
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

void shutdown_cb(GApplication*, gpointer user_data) { static_cast<Impl*>(user_data)->shut_down(); }

// Whether another instance already holds the application's name on the
// session bus; true also when there is no bus to ask, where a lock file
// decides later.
bool application_name_is_owned(const std::string& application_id) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return true;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", application_id.c_str()), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  // The connection is the process's shared one, which the application
  // registers on next; it stays open.
  if (!reply) return true;
  gboolean owned = TRUE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

}  // namespace

void Impl::shut_down() {
  // Workers stop posting, and every handle goes dead before anything is torn
  // down; work already queued finds the flag cleared.
  stop_posting_to_main_thread();
  alive->store(false);
  if (window) gtk_widget_destroy(window);
  window = nullptr;
  webview = nullptr;
}

void Impl::start_page() {
  webview_processes_starting();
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
  std::string uri = page_origin() + std::string(options.window.page);
  webkit_web_view_load_uri(webview, uri.c_str());
  webview_processes_started();
}

void Impl::build_window() {
  if (!webview) start_page();
  // The theme's start script and the font style sheet go in after the load
  // was sent but before its document exists: the web process takes them in
  // the order they were sent, ahead of the page's response, so they are in
  // place at document start.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(webview);
  if (!page_start_script.empty()) {
    WebKitUserScript* start = webkit_user_script_new(page_start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, start);
    webkit_user_script_unref(start);
  }
  if (std::string style = page_start_style ? page_start_style() : std::string(); !style.empty()) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(style.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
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
  // The page's background from the first frame: the window's own surface,
  // then the webview's until the page has painted.
  GdkRGBA background{};
  bool has_background = !window_background.empty() && gdk_rgba_parse(&background, window_background.c_str());
  if (has_background) {
    gchar* colour = gdk_rgba_to_string(&background);
    std::string rule = std::string("window { background-color: ") + colour + "; }";
    g_free(colour);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }
  if (!options.icon_rgba.empty() && options.icon_size > 0) {
    GBytes* pixels = g_bytes_new(options.icon_rgba.data(), options.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, options.icon_size,
                                                options.icon_size, options.icon_size * 4);
    gtk_window_set_icon(gtk_window, icon);
    g_object_unref(icon);
    g_bytes_unref(pixels);
  }

  if (has_background) webkit_web_view_set_background_color(webview, &background);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));

  g_signal_connect(window, "delete-event", G_CALLBACK(delete_event_cb), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(focus_in_cb), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(focus_out_cb), this);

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

WebviewApp::WebviewApp(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebviewApp::~WebviewApp() {
  impl_->shut_down();
  if (impl_->application) g_object_unref(impl_->application);
}

std::unique_ptr<WebviewApp> WebviewApp::create(WebviewAppOptions options, std::string* error) {
  prepare_webview_memory();
  GError* init_error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &init_error)) {
    if (error) *error = init_error ? init_error->message : "the display could not be opened";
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
  // Private before the webview writes anything into them; an existing folder
  // left open to others by an earlier version is tightened.
  make_private_folder(impl->options.data_directory);
  make_private_folder(impl->options.cache_directory);
  GApplicationFlags flags = impl->options.single_instance ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE;
  impl->application = gtk_application_new(impl->options.application_id.c_str(), flags);
  Impl* raw = impl.get();
  raw->window_handle = make_gtk_window_handle(raw, std::string(raw->options.window.label));
  raw->handle = make_gtk_app_handle(raw);
  g_signal_connect(raw->application, "activate", G_CALLBACK(activate_cb), raw);
  g_signal_connect(raw->application, "shutdown", G_CALLBACK(shutdown_cb), raw);
  // The web process takes longer to start than everything the window still
  // needs (the GTK theme, the registration, the window), so the page starts
  // loading now when this start will be the one that runs. A start that will
  // hand over to a running instance leaves it to the window.
  if (!raw->options.single_instance || !application_name_is_owned(raw->options.application_id)) raw->start_page();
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
std::string WebviewApp::data_directory() const { return impl_->options.data_directory; }

std::string WebviewApp::page_local_storage_file() const {
  return impl_->options.data_directory + "/localstorage/" + impl_->options.page_scheme + "_" +
         impl_->options.page_host + "_0.localstorage";
}
void WebviewApp::set_window_background(std::string colour, std::string page_start_script) {
  impl_->window_background = std::move(colour);
  impl_->page_start_script = std::move(page_start_script);
}

void WebviewApp::set_page_start_style(std::function<std::string()> style) {
  impl_->page_start_style = std::move(style);
}

void WebviewApp::add_action(const std::string& name, std::function<void(AppHandlePtr app)> handler) {
  struct ActionData {
    Impl* impl;
    std::function<void(AppHandlePtr)> handler;
  };
  GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
  g_signal_connect_data(
      action, "activate",
      G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
        auto* action_data = static_cast<ActionData*>(data);
        // Only once this instance runs its window; an early request is dropped.
        if (action_data->impl->activated) action_data->handler(action_data->impl->handle);
      }),
      new ActionData{impl_.get(), std::move(handler)},
      +[](gpointer data, GClosure*) { delete static_cast<ActionData*>(data); }, GConnectFlags(0));
  g_action_map_add_action(G_ACTION_MAP(impl_->application), G_ACTION(action));
  g_object_unref(action);
}

namespace {

// Decides, before the application runs, whether this start is the instance
// that runs or a second start that hands over to the running one and ends.
// Registering here and answering an exit status makes GApplication end a
// second start itself, tidily, without activating anything.
gint handle_local_options_cb(GApplication* app, GVariantDict*, gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    // Without a session bus the application runs on its own.
    if (error) g_error_free(error);
  }
  if (g_application_get_is_remote(app)) {
    if (!impl->options.hand_over_action.empty()) {
      // The request goes out over the bus; it must leave before we end.
      g_action_group_activate_action(G_ACTION_GROUP(app), impl->options.hand_over_action.c_str(), nullptr);
      if (GDBusConnection* bus = g_application_get_dbus_connection(app))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
      return 0;
    }
    return impl->options.raise_running_instance ? -1 : 0;
  }
  // Without a session bus the application name cannot guard against a
  // second instance; a lock file does, though it cannot raise the first
  // instance's window.
  if (impl->options.single_instance && !g_application_get_dbus_connection(app) &&
      !hold_instance_lock(impl->options.application_id))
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
