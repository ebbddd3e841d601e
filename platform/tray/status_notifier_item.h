#pragma once

// A tray icon as a StatusNotifierItem: the object "/StatusNotifierItem" under
// the name "org.kde.StatusNotifierItem-<pid>-<n>" on the session bus, its
// menu served by a DbusmenuServer at "/MenuBar". It registers with the
// StatusNotifierWatcher whenever a watcher is (or later becomes) present.
//
// Thread safety: create and destroy on the UI thread; D-Bus calls arrive
// there through the default main context.

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <memory>
#include <string>

#include "platform/tray/dbusmenu_menu.h"
#include "platform/tray/tray.h"

namespace quillane {

inline constexpr const char* kStatusNotifierItemPath = "/StatusNotifierItem";
inline constexpr const char* kStatusNotifierMenuPath = "/MenuBar";
inline constexpr const char* kStatusNotifierWatcherName = "org.kde.StatusNotifierWatcher";

class StatusNotifierItem : public TrayIcon {
 public:
  // Nothing and `error` set when there is no session bus or the object
  // cannot be exported.
  static std::shared_ptr<StatusNotifierItem> create(TrayIconSpec spec, std::shared_ptr<DbusmenuMenu> menu,
                                                    std::string* error);
  ~StatusNotifierItem() override;
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  std::string id() const override { return spec_.id; }
  const std::string& bus_name() const { return bus_name_; }

 private:
  StatusNotifierItem(TrayIconSpec spec, std::shared_ptr<DbusmenuMenu> menu, GDBusConnection* bus);
  bool export_object(std::string* error);
  void register_with_watcher();
  void deliver_click(TrayEvent event);

  GVariant* property(const gchar* name);
  void call_method(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);

  static void method_call_cb(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self);
  static GVariant* get_property_cb(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* name, GError** error, gpointer self);
  static void name_acquired_cb(GDBusConnection*, const gchar* name, gpointer self);
  static void watcher_appeared_cb(GDBusConnection*, const gchar* name, const gchar* owner, gpointer self);
  static void watcher_vanished_cb(GDBusConnection*, const gchar* name, gpointer self);

  TrayIconSpec spec_;
  std::shared_ptr<DbusmenuMenu> menu_;
  GDBusConnection* bus_ = nullptr;
  DbusmenuServer* menu_server_ = nullptr;
  std::string bus_name_;
  guint object_id_ = 0;
  guint owner_id_ = 0;
  guint watch_id_ = 0;
  bool name_owned_ = false;
  bool watcher_present_ = false;
  // Cancels registration calls still in flight when the item goes away.
  GCancellable* cancellable_ = nullptr;
};

// ARGB32 in network byte order, as the IconPixmap property carries it, from
// RGBA pixels. Empty when the size and the pixel count disagree.
std::vector<unsigned char> rgba_to_network_argb(const TrayIconImage& image);

}  // namespace quillane
