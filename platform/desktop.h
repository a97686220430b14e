#pragma once
// The desktop's top-level windows and the keyboard's lock states, as the X
// server holds them: the titles for the condition ISWINDOW, ACTIVATE's
// requests, KEYBD's Caps, Num and Scroll Lock. Xlib is loaded when first
// asked for, so that a shell that never asks pays nothing for it. Wayland
// shows no program the windows of others and lets none set the keyboard's
// locks: without an X display (or XWayland) there is nothing to reach.
//
// A request goes where a window manager expects it: the EWMH client
// messages to the root window (_NET_ACTIVE_WINDOW, _NET_WM_STATE,
// _NET_CLOSE_WINDOW) and the ICCCM WM_CHANGE_STATE for iconifying. Where no
// window manager takes a request, the window is raised and given the focus,
// or asked to close through its WM_DELETE_WINDOW protocol, as a window
// manager would.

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

enum class DesktopResult {
  kDone,
  kNoDisplay,    // no X display can be opened, and no Wayland compositor is named
  kWaylandOnly,  // a Wayland compositor without an X display
  kNotFound,     // no window's title matched
  kRefused,      // the X server refused the request
};

// An X window id.
using TopLevelWindow = unsigned long;

// The first top-level window, in the order AnyWindowTitle visits them, whose
// title `matches`.
DesktopResult FindTopLevelWindow(const std::function<bool(std::string_view)>& matches,
                                 TopLevelWindow& found);

enum class WindowCommand { kActivate, kMinimize, kMaximize, kRestore, kClose };
DesktopResult SendWindowCommand(TopLevelWindow window, WindowCommand command);

// The keyboard's lock states (the core keyboard's, through the keyboard
// extension): Caps and Num Lock are locked modifiers, Scroll Lock, which
// usually locks none, its indicator.
struct KeyboardLocks {
  bool caps = false;
  bool num = false;
  bool scroll = false;
};
DesktopResult ReadKeyboardLocks(KeyboardLocks& locks);
DesktopResult WriteKeyboardLocks(const KeyboardLocks& locks);

}  // namespace crvn::platform
