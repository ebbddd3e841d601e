#pragma once

// Menu entries and menus over libdbusmenu-glib, the library that serves a
// menu with the com.canonical.dbusmenu interface a tray host reads.
//
// Thread safety: UI thread.

#include <libdbusmenu-glib/menuitem.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tray/tray.h"

namespace quillane {

// One entry. The dbusmenu item carries its own numeric id; our text id stays
// on this side.
class DbusmenuEntry : public MenuItem {
 public:
  static std::shared_ptr<DbusmenuEntry> create_item(std::string_view id, std::string_view label, std::string* error);
  static std::shared_ptr<DbusmenuEntry> create_separator(std::string* error);
  ~DbusmenuEntry() override;

  std::string id() const override { return id_; }
  std::string text() const override;
  bool set_text(std::string_view text) override;

  DbusmenuMenuitem* item() const { return item_; }
  // Called on the UI thread when the host reports the entry as clicked.
  void set_activated_handler(std::function<void()> handler) { on_activated_ = std::move(handler); }

 private:
  DbusmenuEntry(std::string id, DbusmenuMenuitem* item);
  static void item_activated_cb(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  std::string id_;
  DbusmenuMenuitem* item_ = nullptr;
  gulong activated_signal_ = 0;
  std::function<void()> on_activated_;
};

// The root of a menu with its entries in order.
class DbusmenuMenu : public TrayMenu {
 public:
  static std::shared_ptr<DbusmenuMenu> create(const std::vector<MenuItemPtr>& entries, std::string* error);
  ~DbusmenuMenu() override;

  std::vector<MenuItemPtr> entries() const override;
  const std::vector<std::shared_ptr<DbusmenuEntry>>& dbusmenu_entries() const { return entries_; }
  DbusmenuMenuitem* root() const { return root_; }

 private:
  DbusmenuMenu(DbusmenuMenuitem* root, std::vector<std::shared_ptr<DbusmenuEntry>> entries);
  DbusmenuMenuitem* root_ = nullptr;
  std::vector<std::shared_ptr<DbusmenuEntry>> entries_;
};

}  // namespace quillane
