#pragma once

// A tray that only records, for unit tests: the entries and menus it made,
// the icon's spec (so a test can choose an entry or click the icon), and
// creations that can be made to fail.

#include <string>
#include <vector>

#include "platform/tray/tray.h"

namespace quillane::testing {

class FakeMenuItem : public MenuItem {
 public:
  FakeMenuItem(std::string id, std::string label, bool separator)
      : id_(std::move(id)), label_(std::move(label)), separator_(separator) {}
  std::string id() const override { return id_; }
  std::string text() const override { return label_; }
  bool set_text(std::string_view text) override {
    ++relabels;
    if (fail_set_text) return false;
    label_ = std::string(text);
    return true;
  }
  bool separator() const { return separator_; }

  bool fail_set_text = false;
  int relabels = 0;

 private:
  std::string id_;
  std::string label_;
  bool separator_;
};

class FakeTrayMenu : public TrayMenu {
 public:
  explicit FakeTrayMenu(std::vector<MenuItemPtr> entries) : entries_(std::move(entries)) {}
  std::vector<MenuItemPtr> entries() const override { return entries_; }

 private:
  std::vector<MenuItemPtr> entries_;
};

class FakeTrayIcon : public TrayIcon {
 public:
  explicit FakeTrayIcon(std::string id) : id_(std::move(id)) {}
  std::string id() const override { return id_; }

 private:
  std::string id_;
};

class FakeTrayFactory : public TrayFactory {
 public:
  MenuItemPtr create_item(std::string_view id, std::string_view label, std::string* error) override {
    if (fails_now(error)) return nullptr;
    auto item = std::make_shared<FakeMenuItem>(std::string(id), std::string(label), false);
    items.push_back(item);
    return item;
  }
  MenuItemPtr create_separator(std::string* error) override {
    if (fails_now(error)) return nullptr;
    auto item = std::make_shared<FakeMenuItem>("", "", true);
    items.push_back(item);
    return item;
  }
  TrayMenuPtr create_menu(const std::vector<MenuItemPtr>& entries, std::string* error) override {
    if (fails_now(error)) return nullptr;
    menu = std::make_shared<FakeTrayMenu>(entries);
    return menu;
  }
  TrayIconPtr create_tray_icon(TrayIconSpec s, std::string* error) override {
    if (fail_tray_icon) {
      if (error) *error = "no tray";
      return nullptr;
    }
    spec = std::move(s);
    icon = std::make_shared<FakeTrayIcon>(spec->id);
    return icon;
  }

  // The creation with this index (0 = the first entry, counting entries and
  // the menu) fails.
  int fail_creation_at = -1;
  bool fail_tray_icon = false;
  int creations = 0;
  std::vector<std::shared_ptr<FakeMenuItem>> items;
  std::shared_ptr<FakeTrayMenu> menu;
  std::optional<TrayIconSpec> spec;
  std::shared_ptr<FakeTrayIcon> icon;

 private:
  bool fails_now(std::string* error) {
    if (creations++ != fail_creation_at) return false;
    if (error) *error = "creation " + std::to_string(fail_creation_at) + " failed";
    return true;
  }
};

}  // namespace quillane::testing
