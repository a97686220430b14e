#pragma once
// Whether a desktop display can be reached, before the window's toolkit is
// loaded: loading it only to learn that there is no display would cost a
// shell without a window the toolkit's start-up.

namespace crvn::platform {

// A display this process can open: an X server's local socket (or a remote
// display, which is tried), or a Wayland compositor's socket. A chosen
// platform plug-in (QT_QPA_PLATFORM) is trusted as it is.
bool DisplayReachable();

}  // namespace crvn::platform
