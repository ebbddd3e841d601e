#include "platform/wayland/compositor_globals.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>

namespace quillane {
namespace {

void on_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (interface) static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{on_global, on_global_remove};

}  // namespace

std::vector<std::string> compositor_global_interfaces() {
  std::vector<std::string> interfaces;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return interfaces;
  if (wl_registry* registry = wl_display_get_registry(display)) {
    wl_registry_add_listener(registry, &kRegistryListener, &interfaces);
    // One round trip: the compositor announces every global in answer to
    // the registry request, before it answers the sync.
    if (wl_display_roundtrip(display) < 0) interfaces.clear();
    wl_registry_destroy(registry);
  }
  wl_display_disconnect(display);
  return interfaces;
}

bool offers_data_control(const std::vector<std::string>& interfaces) {
  return std::any_of(interfaces.begin(), interfaces.end(), [](const std::string& name) {
    return name == "zwlr_data_control_manager_v1" || name == "ext_data_control_manager_v1";
  });
}

}  // namespace quillane
