#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quillane {

// A tray menu entry whose label can change while the program runs.
//
// Thread safety: UI thread.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual std::string id() const = 0;
  virtual std::string text() const = 0;
  // False when the label could not be changed; callers ignore it.
  virtual bool set_text(std::string_view text) = 0;
};

using MenuItemPtr = std::shared_ptr<MenuItem>;

}  // namespace quillane
