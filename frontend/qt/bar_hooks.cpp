// The menu's entries for printing, the fonts and the bars.

#include "frontend/qt/bar_hooks.h"

#include "frontend/qt/console_edit.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/menus.h"
#include "frontend/qt/window_console.h"

namespace crvn::window {

// Fills the menu's hook table with handlers that act on whichever console the caller passes in,
// and gives this console's editor a font drop handler.
void InstallBarHooks(WindowConsole& console) {
  MenuHooks& hooks = WindowMenuHooks();
  hooks.print = [](WindowConsole& target) { target.PrintConsole(); };
  hooks.windowFont = [](WindowConsole& target) { target.ChooseFont(FontSection::Console); };
  hooks.toolBarFont = [](WindowConsole& target) { target.ChooseFont(FontSection::ToolBar); };
  hooks.statusBarFont = [](WindowConsole& target) { target.ChooseFont(FontSection::StatusBar); };
  hooks.showToolBar = [](WindowConsole& target, bool shown) { target.ShowToolBar(shown); };
  hooks.showStatusBar = [](WindowConsole& target, bool shown) { target.ShowStatusBar(shown); };
  // Unlike the menu hooks, this one gets no target and holds the console by reference, so the
  // console must outlive it.
  console.Editing().dropFont = [&console](const QString& font) {
    // The console's fonts are applied again only when the drop was accepted; a refusal returns
    // false before that.
    if (!ApplyDroppedFont(FontSection::Console, font.toUtf8().toStdString())) return false;
    console.ApplyFonts();
    return true;
  };
}

}  // namespace crvn::window
