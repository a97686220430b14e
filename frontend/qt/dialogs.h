#pragma once
// The window's dialogs for MSGBOX and QUERYBOX: modal, owned by the shell's
// frame window (centred over it, unless it is minimised: then on the
// screen), showing the texts as plain text.
//
// The message box answers with the button pressed; its close button closes
// it without one (kClosed), and Esc is Cancel where the box offers Cancel,
// else the close button. The query box answers kOk with the line typed, or
// kCancel (Cancel, Esc, its close button).

#include <string>
#include <string_view>

#include "shell/base/frontend.h"

class QWidget;

namespace crvn::window {

DialogAnswer RunMessageBox(QWidget* frame, std::string_view title, std::string_view text,
                           MessageButtons buttons);
DialogAnswer RunQueryBox(QWidget* frame, const TextRequest& request, std::string& answer);

}  // namespace crvn::window
