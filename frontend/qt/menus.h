#pragma once
// The frame's menu bar: one table of entries (kMenuTable in menus.cpp), each
// with its command number, its menu, its text, its keys and what it does.
//
// Data flow: a chosen entry (or its key) -> RunMenuCommand -> the edit
// commands on the console's selection (console_edit.h), the frame's own
// commands (frame_commands.h), a command line the line editor runs at the
// prompt (New Window, Shutdown, Help: RequestMenuCommand), or a hook that
// another part of the window fills (below). An entry whose part has not
// come yet goes to one place, NotYetAvailable, which says so. Nothing here
// runs a command inside the toolkit's event handler: command lines wait
// for the editor, closing for the pump.

#include <functional>
#include <string_view>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace crvn::window {

class WindowConsole;
class ConsoleEditing;

// The command numbers of the entries.
enum class MenuCommand : int {
  kSaveToFile = 300,
  kPrint = 301,
  kRefresh = 303,
  kShutdown = 307,
  kExit = 308,
  kCut = 320,
  kCopy = 321,
  kPaste = 322,
  kDelete = 323,
  kCopyPaste = 324,
  kSelectAll = 325,
  kAliases = 330,
  kEnvironment = 331,
  kConfigureToolBar = 332,
  kDescriptions = 333,
  kEditor = 334,
  kSearchFiles = 340,
  kShowToolBar = 341,
  kShowStatusBar = 342,
  kConfigure = 343,
  kWindowFont = 344,
  kToolBarFont = 345,
  kStatusBarFont = 346,
  kLogCommands = 360,
  kLogHistory = 361,
  kGeneralHelp = 382,
  kKeysHelp = 386,
  kProductInformation = 389,
  kRun = 400,
  kGotoDesktop = 406,
  kNewWindow = 407,
  kTtyApps = 410,
};

// The entries that other parts of the window provide. Each is empty until
// its part fills it in (before or after the menu is built); an empty one
// makes its entry say that it is not yet available.
struct MenuHooks {
  // Print... : the print dialog and the printout of the screen buffer.
  std::function<void(WindowConsole&)> print;
  // Font, Command Window... / Tool Bar... / Status Bar...: the font dialogs.
  std::function<void(WindowConsole&)> windowFont, toolBarFont, statusBarFont;
  // Show Tool Bar, Show Status Bar: the option (ToolBarOn, StatusBarOn) was
  // toggled to `shown`; show or hide the bar and lay the frame out again.
  std::function<void(WindowConsole&, bool shown)> showToolBar, showStatusBar;
  // Configure Tool Bar...: the tool bar's dialog.
  std::function<void(WindowConsole&)> configureToolBar;
};
MenuHooks& WindowMenuHooks();

// Builds the menu bar of the console's frame from the table.
QMenuBar* BuildMenuBar(WindowConsole& console, ConsoleEditing& editing, QWidget* frame);

// Does what the entry does (the menu, its key, a test).
void RunMenuCommand(WindowConsole& console, ConsoleEditing& editing, MenuCommand command);

// The action of an entry in a menu bar built by BuildMenuBar; nullptr for
// a number that is not in the table.
QAction* MenuAction(QMenuBar* bar, MenuCommand command);

// The one answer of every entry whose part has not come yet.
void NotYetAvailable(WindowConsole& console, std::string_view what);

}  // namespace crvn::window
