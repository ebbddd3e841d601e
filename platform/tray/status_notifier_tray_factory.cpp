#include "platform/tray/dbusmenu_menu.h"
#include "platform/tray/status_notifier_item.h"
#include "platform/tray/tray.h"

namespace quillane {
namespace {

class StatusNotifierTrayFactory : public TrayFactory {
 public:
  MenuItemPtr create_item(std::string_view id, std::string_view label, std::string* error) override {
    return DbusmenuEntry::create_item(id, label, error);
  }
  MenuItemPtr create_separator(std::string* error) override { return DbusmenuEntry::create_separator(error); }
  TrayMenuPtr create_menu(const std::vector<MenuItemPtr>& entries, std::string* error) override {
    return DbusmenuMenu::create(entries, error);
  }
  TrayIconPtr create_tray_icon(TrayIconSpec spec, std::string* error) override {
    std::shared_ptr<DbusmenuMenu> menu;
    if (spec.menu) {
      menu = std::dynamic_pointer_cast<DbusmenuMenu>(spec.menu);
      if (!menu) {
        if (error) *error = "the menu was not made by this tray";
        return nullptr;
      }
    }
    return StatusNotifierItem::create(std::move(spec), std::move(menu), error);
  }
};

}  // namespace

TrayFactoryPtr make_status_notifier_tray_factory() { return std::make_shared<StatusNotifierTrayFactory>(); }

}  // namespace quillane
