#pragma once
// Where the menu (menus.h) and the text area's drops (console_edit.h) reach
// the tool bar, the status bar, the fonts and printing: the print dialog,
// the three font dialogs, showing and hiding the bars, and a font dropped
// on the text area.

namespace crvn::window {

class WindowConsole;

// Fills the menu's hooks (shared by every window) and the console's font
// drop.
void InstallBarHooks(WindowConsole& console);

}  // namespace crvn::window
