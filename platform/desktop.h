#pragma once
// The desktop's top-level windows, for the condition ISWINDOW: their titles
// as the X server holds them. Xlib is loaded when first asked for, so that a
// shell that never asks pays nothing for it. Wayland shows no program the
// windows of others: without an X display (or XWayland) there are none.

#include <functional>
#include <string_view>

namespace crvn::platform {

// The longest title looked at; longer ones are cut there.
constexpr size_t kWindowTitleLimit = 127;

// Calls `visit` with the title of each top-level window (the window
// manager's client list where it keeps one, else the root window's
// children and the clients a window manager framed) until `visit` returns
// true. True when it did; false when none matched or no display is open.
bool AnyWindowTitle(const std::function<bool(std::string_view)>& visit);

}  // namespace crvn::platform
