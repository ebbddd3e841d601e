#include "platform/tray/dbusmenu_menu.h"

#include <libdbusmenu-glib/client.h>

namespace quillane {

DbusmenuEntry::DbusmenuEntry(std::string id, DbusmenuMenuitem* item) : id_(std::move(id)), item_(item) {
  activated_signal_ = g_signal_connect(item_, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(item_activated_cb), this);
}

DbusmenuEntry::~DbusmenuEntry() {
  if (activated_signal_) g_signal_handler_disconnect(item_, activated_signal_);
  g_object_unref(item_);
}

std::shared_ptr<DbusmenuEntry> DbusmenuEntry::create_item(std::string_view id, std::string_view label,
                                                          std::string* error) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  if (!item) {
    if (error) *error = "failed to create the menu item " + std::string(id);
    return nullptr;
  }
  std::string text(label);
  bool ok = dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, text.c_str()) &&
            dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE) &&
            dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
  if (!ok) {
    g_object_unref(item);
    if (error) *error = "failed to create the menu item " + std::string(id);
    return nullptr;
  }
  return std::shared_ptr<DbusmenuEntry>(new DbusmenuEntry(std::string(id), item));
}

std::shared_ptr<DbusmenuEntry> DbusmenuEntry::create_separator(std::string* error) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  if (!item || !dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR)) {
    if (item) g_object_unref(item);
    if (error) *error = "failed to create the menu separator";
    return nullptr;
  }
  return std::shared_ptr<DbusmenuEntry>(new DbusmenuEntry(std::string(), item));
}

std::string DbusmenuEntry::text() const {
  const gchar* label = dbusmenu_menuitem_property_get(item_, DBUSMENU_MENUITEM_PROP_LABEL);
  return label ? label : "";
}

bool DbusmenuEntry::set_text(std::string_view text) {
  std::string label(text);
  return dbusmenu_menuitem_property_set(item_, DBUSMENU_MENUITEM_PROP_LABEL, label.c_str());
}

void DbusmenuEntry::item_activated_cb(DbusmenuMenuitem*, guint, gpointer self) {
  auto* entry = static_cast<DbusmenuEntry*>(self);
  if (!entry->on_activated_) return;
  // Nothing may unwind through the library's signal emission.
  try {
    entry->on_activated_();
  } catch (...) {
  }
}

DbusmenuMenu::DbusmenuMenu(DbusmenuMenuitem* root, std::vector<std::shared_ptr<DbusmenuEntry>> entries)
    : root_(root), entries_(std::move(entries)) {}

DbusmenuMenu::~DbusmenuMenu() { g_object_unref(root_); }

std::shared_ptr<DbusmenuMenu> DbusmenuMenu::create(const std::vector<MenuItemPtr>& entries, std::string* error) {
  std::vector<std::shared_ptr<DbusmenuEntry>> own;
  for (const auto& entry : entries) {
    auto typed = std::dynamic_pointer_cast<DbusmenuEntry>(entry);
    if (!typed) {
      if (error) *error = "a menu entry was not made by this tray";
      return nullptr;
    }
    own.push_back(std::move(typed));
  }
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  if (!root) {
    if (error) *error = "failed to create the menu";
    return nullptr;
  }
  for (const auto& entry : own) {
    if (!dbusmenu_menuitem_child_append(root, entry->item())) {
      g_object_unref(root);
      if (error) *error = "failed to add an entry to the menu";
      return nullptr;
    }
  }
  return std::shared_ptr<DbusmenuMenu>(new DbusmenuMenu(root, std::move(own)));
}

std::vector<MenuItemPtr> DbusmenuMenu::entries() const { return {entries_.begin(), entries_.end()}; }

}  // namespace quillane
