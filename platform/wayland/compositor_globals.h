#pragma once

// What the session's Wayland compositor offers, asked over a connection of
// our own: the interface names of the globals it announces. A data-control
// protocol among them lets a client read the clipboard in the background;
// without one, wl-paste can only read it by briefly taking the focus with a
// surface of its own, so nothing may run it unasked there.
//
// Thread safety: any thread; each call opens and closes its own connection.

#include <string>
#include <vector>

namespace quillane {

// The interface names the compositor of WAYLAND_DISPLAY announces; empty
// when no compositor answers.
std::vector<std::string> compositor_global_interfaces();

// Whether these globals include a data-control manager wl-paste can use.
bool offers_data_control(const std::vector<std::string>& interfaces);

}  // namespace quillane
