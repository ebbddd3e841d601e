#include "platform/portal/global_shortcuts_portal.h"

#include <gio/gio.h>

#include <string_view>

namespace quillane {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// A portal call answers at once; the user's answer comes later, as Response.
constexpr int kCallTimeoutMs = 25000;

enum class Stage { Connecting, Checking, Creating, Binding, Done };

class Attempt;

// What an asynchronous call or a signal gets: the attempt, if it still
// exists. GIO calls back even after a cancellation, when the attempt may be
// gone.
using AttemptRef = std::weak_ptr<Attempt>;

class Attempt : public std::enable_shared_from_this<Attempt> {
 public:
  Attempt(PortalShortcutSpec spec, PortalShortcutCallbacks callbacks)
      : spec_(std::move(spec)), callbacks_(std::move(callbacks)), cancellable_(g_cancellable_new()) {}
  ~Attempt() {
    g_cancellable_cancel(cancellable_);
    unsubscribe(response_subscription_);
    unsubscribe(activated_subscription_);
    if (bus_) g_object_unref(bus_);
    g_object_unref(cancellable_);
  }

  void start() {
    stage_ = Stage::Connecting;
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, new AttemptRef(weak_from_this()));
  }

 private:
  static Attempt* take(gpointer data, std::shared_ptr<Attempt>& keep) {
    auto* ref = static_cast<AttemptRef*>(data);
    keep = ref->lock();
    delete ref;
    return keep.get();
  }

  // The reply of a finished call on the bus (null on an error), with the
  // attempt in `keep` if it still exists.
  static GVariant* take_reply(GObject* source, GAsyncResult* result, gpointer data, std::shared_ptr<Attempt>& keep) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    take(data, keep);
    if (error) g_error_free(error);
    return reply;
  }

  // Subscribes `handler` to a signal of the portal for as long as the
  // subscription lasts; the handler gets the attempt, if it still exists.
  guint subscribe(const char* interface, const char* member, const char* path, GDBusSignalCallback handler) {
    return g_dbus_connection_signal_subscribe(bus_, kPortalName, interface, member, path, nullptr,
                                              G_DBUS_SIGNAL_FLAGS_NONE, handler, new AttemptRef(weak_from_this()),
                                              [](gpointer data) { delete static_cast<AttemptRef*>(data); });
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::shared_ptr<Attempt> keep;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    Attempt* self = take(data, keep);
    if (!bus || !self) {
      if (error) g_error_free(error);
      if (bus) g_object_unref(bus);
      if (self) self->finish(PortalShortcutOutcome::Unavailable);
      return;
    }
    self->bus_ = bus;
    self->stage_ = Stage::Checking;
    // The interface's version property exists only where a backend offers
    // global shortcuts.
    g_dbus_connection_call(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, self->cancellable_, on_version,
                           new AttemptRef(self->weak_from_this()));
  }

  static void on_version(GObject* source, GAsyncResult* result, gpointer data) {
    std::shared_ptr<Attempt> self;
    GVariant* reply = take_reply(source, result, data, self);
    if (!reply) {
      if (self) self->finish(PortalShortcutOutcome::Unavailable);
      return;
    }
    g_variant_unref(reply);
    if (self) self->create_session();
  }

  // The Request object's path the portal will use for a call with this
  // token: /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER being
  // our unique bus name without its ':' and with '.' as '_'.
  std::string request_path(const std::string& token) const {
    std::string sender = g_dbus_connection_get_unique_name(bus_) ? g_dbus_connection_get_unique_name(bus_) : "";
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
      if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
  }

  std::string next_token() {
    return "quillane" + std::to_string(++tokens_) + "_" + std::to_string(g_random_int());
  }

  void listen_for_response(const std::string& path) {
    unsubscribe(response_subscription_);
    response_path_ = path;
    response_subscription_ = subscribe(kRequestInterface, "Response", path.c_str(), on_response);
  }

  // Calls a method that answers later through a Request object: its options
  // carry a fresh handle token, from which the Request's path is foretold;
  // `make_parameters` adds further options and makes the call's parameters
  // from them. Subscribes before calling, so that an answer sent at once is
  // not missed.
  template <typename MakeParameters>
  void call_with_request(const char* method, MakeParameters make_parameters) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    std::string token = next_token();
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    GVariant* parameters = make_parameters(&options);
    listen_for_response(request_path(token));
    g_dbus_connection_call(bus_, kPortalName, kPortalPath, kShortcutsInterface, method, parameters,
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
                           on_request_handle, new AttemptRef(weak_from_this()));
  }

  static void on_request_handle(GObject* source, GAsyncResult* result, gpointer data) {
    std::shared_ptr<Attempt> self;
    GVariant* reply = take_reply(source, result, data, self);
    if (!reply) {
      if (self) self->finish(PortalShortcutOutcome::Refused);
      return;
    }
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // An older portal may choose another path than the one foretold.
    if (self && self->stage_ != Stage::Done && handle && self->response_path_ != handle)
      self->listen_for_response(handle);
    g_variant_unref(reply);
  }

  void create_session() {
    stage_ = Stage::Creating;
    call_with_request("CreateSession", [this](GVariantBuilder* options) {
      g_variant_builder_add(options, "{sv}", "session_handle_token", g_variant_new_string(next_token().c_str()));
      return g_variant_new("(a{sv})", options);
    });
  }

  void bind_shortcut() {
    stage_ = Stage::Binding;
    // Activated may follow the binding at once: listen first. The session is
    // an object path, which GDBus does not match as arg0: the handler
    // compares it.
    activated_subscription_ = subscribe(kShortcutsInterface, "Activated", kPortalPath, on_activated);

    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(spec_.description.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(spec_.preferred_trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(sa{sv})", spec_.id.c_str(), &properties);
    call_with_request("BindShortcuts", [&](GVariantBuilder* options) {
      return g_variant_new("(oa(sa{sv})sa{sv})", session_handle_.c_str(), &shortcuts, "", options);
    });
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
    auto self = static_cast<AttemptRef*>(data)->lock();
    if (!self || self->stage_ == Stage::Done) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 code = 1;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    self->unsubscribe(self->response_subscription_);
    self->answered(code, results);
    g_variant_unref(results);
  }

  void answered(guint32 code, GVariant* results) {
    // 0: granted; 1: the user declined; 2: ended another way.
    if (code != 0) return finish(PortalShortcutOutcome::Refused);
    if (stage_ == Stage::Creating) {
      // The session handle is a string in the interface's description;
      // some portals send an object path.
      GVariant* handle = g_variant_lookup_value(results, "session_handle", nullptr);
      if (handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                     g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH)))
        session_handle_ = g_variant_get_string(handle, nullptr);
      if (handle) g_variant_unref(handle);
      if (!g_variant_is_object_path(session_handle_.c_str())) return finish(PortalShortcutOutcome::Refused);
      return bind_shortcut();
    }
    if (stage_ == Stage::Binding) finish(lists_our_shortcut(results) ? PortalShortcutOutcome::Bound
                                                                    : PortalShortcutOutcome::Refused);
  }

  bool lists_our_shortcut(GVariant* results) const {
    GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (!shortcuts) return false;
    bool found = false;
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const gchar* id = nullptr;
    GVariant* properties = nullptr;
    while (!found && g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
      found = spec_.id == id;
      g_variant_unref(properties);
    }
    g_variant_unref(shortcuts);
    return found;
  }

  static void on_activated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data) {
    auto self = static_cast<AttemptRef*>(data)->lock();
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    if (self->session_handle_ != session || self->spec_.id != id) return;
    if (self->callbacks_.on_activated) self->callbacks_.on_activated();
  }

  void finish(PortalShortcutOutcome outcome) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    unsubscribe(response_subscription_);
    if (outcome != PortalShortcutOutcome::Bound) unsubscribe(activated_subscription_);
    if (callbacks_.on_outcome) callbacks_.on_outcome(outcome);
  }

  void unsubscribe(guint& subscription) {
    if (subscription && bus_) g_dbus_connection_signal_unsubscribe(bus_, subscription);
    subscription = 0;
  }

  PortalShortcutSpec spec_;
  PortalShortcutCallbacks callbacks_;
  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  Stage stage_ = Stage::Connecting;
  guint response_subscription_ = 0;
  guint activated_subscription_ = 0;
  std::string response_path_;
  std::string session_handle_;
  unsigned tokens_ = 0;
};

class Binding : public PortalShortcutBinding {
 public:
  explicit Binding(std::shared_ptr<Attempt> attempt) : attempt_(std::move(attempt)) {}

 private:
  std::shared_ptr<Attempt> attempt_;
};

}  // namespace

std::unique_ptr<PortalShortcutBinding> bind_portal_shortcut(PortalShortcutSpec spec,
                                                            PortalShortcutCallbacks callbacks) {
  auto attempt = std::make_shared<Attempt>(std::move(spec), std::move(callbacks));
  attempt->start();
  return std::make_unique<Binding>(std::move(attempt));
}

}  // namespace quillane
