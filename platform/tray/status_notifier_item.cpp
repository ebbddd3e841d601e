#include "platform/tray/status_notifier_item.h"

#include <unistd.h>

#include <atomic>

namespace quillane {
namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>
)XML";

GDBusNodeInfo* introspection() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

GVariant* pixmaps(const std::optional<TrayIconImage>& icon) {
  if (!icon) return empty_pixmaps();
  std::vector<unsigned char> argb = rgba_to_network_argb(*icon);
  if (argb.empty()) return empty_pixmaps();
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* one = g_variant_new("(ii@ay)", icon->width, icon->height, bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
}

std::string next_bus_name() {
  static std::atomic<int> counter{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

std::vector<unsigned char> rgba_to_network_argb(const TrayIconImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.rgba.size() != pixels * 4) return {};
  std::vector<unsigned char> out(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    out[i * 4 + 0] = image.rgba[i * 4 + 3];
    out[i * 4 + 1] = image.rgba[i * 4 + 0];
    out[i * 4 + 2] = image.rgba[i * 4 + 1];
    out[i * 4 + 3] = image.rgba[i * 4 + 2];
  }
  return out;
}

StatusNotifierItem::StatusNotifierItem(TrayIconSpec spec, std::shared_ptr<DbusmenuMenu> menu, GDBusConnection* bus)
    : spec_(std::move(spec)), menu_(std::move(menu)), bus_(bus), cancellable_(g_cancellable_new()) {}

StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (owner_id_) g_bus_unown_name(owner_id_);
  if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
  if (menu_) {
    for (const auto& entry : menu_->dbusmenu_entries()) entry->set_activated_handler(nullptr);
  }
  if (menu_server_) g_object_unref(menu_server_);
  g_object_unref(bus_);
}

std::shared_ptr<StatusNotifierItem> StatusNotifierItem::create(TrayIconSpec spec, std::shared_ptr<DbusmenuMenu> menu,
                                                               std::string* error) {
  GError* bus_error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error);
  if (!bus) {
    if (error) *error = std::string("no session bus: ") + (bus_error ? bus_error->message : "unknown error");
    g_clear_error(&bus_error);
    return nullptr;
  }
  std::shared_ptr<StatusNotifierItem> item(new StatusNotifierItem(std::move(spec), std::move(menu), bus));
  if (!item->export_object(error)) return nullptr;
  return item;
}

bool StatusNotifierItem::export_object(std::string* error) {
  static const GDBusInterfaceVTable vtable = {method_call_cb, get_property_cb, nullptr, {}};
  GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(introspection(), kInterface);
  GError* export_error = nullptr;
  object_id_ = g_dbus_connection_register_object(bus_, kStatusNotifierItemPath, info, &vtable, this, nullptr,
                                                 &export_error);
  if (!object_id_) {
    if (error) *error = std::string("cannot export the tray item: ") + export_error->message;
    g_clear_error(&export_error);
    return false;
  }

  if (menu_) {
    menu_server_ = dbusmenu_server_new(kStatusNotifierMenuPath);
    dbusmenu_server_set_root(menu_server_, menu_->root());
    for (const auto& entry : menu_->dbusmenu_entries()) {
      std::string id = entry->id();
      if (id.empty()) continue;
      entry->set_activated_handler([this, id] {
        // The host's click has been answered; send that answer out before the
        // entry runs, since "quit" ends the process.
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
        if (spec_.on_menu_item) spec_.on_menu_item(id);
      });
    }
  }

  bus_name_ = next_bus_name();
  owner_id_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, name_acquired_cb,
                                           nullptr, this, nullptr);
  watch_id_ = g_bus_watch_name_on_connection(bus_, kStatusNotifierWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                             watcher_appeared_cb, watcher_vanished_cb, this, nullptr);
  return true;
}

void StatusNotifierItem::register_with_watcher() {
  if (!name_owned_ || !watcher_present_) return;
  // A refused registration only means no host shows the icon; the next
  // watcher that appears gets another try.
  g_dbus_connection_call(bus_, kStatusNotifierWatcherName, "/StatusNotifierWatcher", kStatusNotifierWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                         [](GObject* source, GAsyncResult* result, gpointer) {
                           GVariant* reply =
                               g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                           if (reply) g_variant_unref(reply);
                         },
                         nullptr);
}

void StatusNotifierItem::name_acquired_cb(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->name_owned_ = true;
  item->register_with_watcher();
}

void StatusNotifierItem::watcher_appeared_cb(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->watcher_present_ = true;
  item->register_with_watcher();
}

void StatusNotifierItem::watcher_vanished_cb(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<StatusNotifierItem*>(self)->watcher_present_ = false;
}

GVariant* StatusNotifierItem::property(const gchar* name) {
  std::string p(name);
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string(spec_.id.c_str());
  if (p == "Title") return g_variant_new_string(spec_.title.c_str());
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconName" || p == "IconThemePath" || p == "OverlayIconName" || p == "AttentionIconName" ||
      p == "AttentionMovieName")
    return g_variant_new_string("");
  if (p == "IconPixmap") return pixmaps(spec_.icon);
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return empty_pixmaps();
  if (p == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), spec_.tooltip.c_str(), "");
  if (p == "ItemIsMenu") return g_variant_new_boolean(spec_.menu_on_left_click);
  if (p == "Menu") return g_variant_new_object_path(menu_ ? kStatusNotifierMenuPath : "/");
  return nullptr;
}

void StatusNotifierItem::deliver_click(TrayEvent event) {
  if (!spec_.on_click) return;
  try {
    spec_.on_click(*this, event);
  } catch (...) {
  }
}

void StatusNotifierItem::call_method(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  std::string m(method);
  if (m == "Scroll") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  gint32 x = 0, y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  // Answer first: the handler may take a while (it waits for window
  // operations) and the host should not.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  TrayEvent event;
  event.kind = TrayEventKind::Click;
  event.button_state = MouseButtonState::Up;
  event.x = x;
  event.y = y;
  if (m == "Activate") {
    event.button = MouseButton::Left;
  } else if (m == "SecondaryActivate") {
    event.button = MouseButton::Middle;
  } else {
    // ContextMenu: the host asks us to show the menu; it is served over
    // dbusmenu and the host shows it itself, so this is only a right click.
    event.button = MouseButton::Right;
  }
  deliver_click(event);
}

void StatusNotifierItem::method_call_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant* parameters,
                                        GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<StatusNotifierItem*>(self)->call_method(method, parameters, invocation);
}

GVariant* StatusNotifierItem::get_property_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* name, GError** error, gpointer self) {
  GVariant* value = static_cast<StatusNotifierItem*>(self)->property(name);
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
  return value;
}

}  // namespace quillane
