#pragma once

// The tray facility: menu entries, the menu, and the tray icon that the
// desktop's tray host shows. The upper layers build these through a
// `TrayFactory`; the real one serves them over D-Bus, the fake one records.
//
// Thread safety: UI thread (the thread that runs the default main loop).
// Handlers are called on that thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/menu_item.h"

namespace quillane {

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };

// What the pointer did on the icon. Position in screen coordinates as the
// host reports them.
struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Click;
  MouseButton button = MouseButton::Left;
  MouseButtonState button_state = MouseButtonState::Up;
  int x = 0;
  int y = 0;
};

// Pixels of an icon: `width` x `height`, RGBA, 8 bits a channel, rows top
// down.
struct TrayIconImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

// The menu of a tray icon: its entries in order.
class TrayMenu {
 public:
  virtual ~TrayMenu() = default;
  virtual std::vector<MenuItemPtr> entries() const = 0;
};
using TrayMenuPtr = std::shared_ptr<TrayMenu>;

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual std::string id() const = 0;
};
using TrayIconPtr = std::shared_ptr<TrayIcon>;

// Receives the id of the chosen menu entry.
using TrayMenuHandler = std::function<void(std::string_view item_id)>;
using TrayClickHandler = std::function<void(TrayIcon& tray, const TrayEvent& event)>;

struct TrayIconSpec {
  std::string id;
  std::string title;
  std::string tooltip;
  std::optional<TrayIconImage> icon;
  TrayMenuPtr menu;
  // False: a left click goes to `on_click`, the host's menu gesture opens the
  // menu.
  bool menu_on_left_click = false;
  TrayMenuHandler on_menu_item;
  TrayClickHandler on_click;
};

// Creates the parts of a tray. Every creation answers nothing and sets
// `error` when it fails.
class TrayFactory {
 public:
  virtual ~TrayFactory() = default;
  // An enabled entry without an accelerator.
  virtual MenuItemPtr create_item(std::string_view id, std::string_view label, std::string* error) = 0;
  virtual MenuItemPtr create_separator(std::string* error) = 0;
  // Entries must come from this factory.
  virtual TrayMenuPtr create_menu(const std::vector<MenuItemPtr>& entries, std::string* error) = 0;
  // The icon lives as long as the returned handle.
  virtual TrayIconPtr create_tray_icon(TrayIconSpec spec, std::string* error) = 0;
};
using TrayFactoryPtr = std::shared_ptr<TrayFactory>;

// The real tray: a StatusNotifierItem on the session bus, its menu served as
// a dbusmenu. Without a session bus the icon cannot be built; without a tray
// host the item waits and registers when a StatusNotifierWatcher appears.
TrayFactoryPtr make_status_notifier_tray_factory();

}  // namespace quillane
