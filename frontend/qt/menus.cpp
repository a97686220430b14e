/*
 * Builds the frame's menu bar from two constant tables and carries out the chosen commands. Each
 * entry becomes an action whose trigger calls RunMenuCommand and then brings the check marks in
 * line with the options. The command number links everything: it selects the case to run, finds
 * the table row for a message, and names the action so that it can be found again. The hooks are
 * shared by the whole process and looked up when a command runs, not when the menu is built.
 */
#include "frontend/qt/menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QWidget>
#include <array>
#include <string>

#include "frontend/qt/console_edit.h"
#include "frontend/qt/frame_commands.h"
#include "frontend/qt/window_console.h"
#include "shell/config/options.h"
#include "shell/editor/editor.h"

namespace crvn::window {

namespace {

// Where an entry goes: a menu of the bar, or a submenu of one.
enum class Place { kFile, kEdit, kUtilities, kSetup, kFonts, kLogging, kApps, kHelp };

// One row of the table. A new command needs a row here and a case in RunMenuCommand; the code that
// looks up an entry's text expects the row to exist.
struct MenuEntry {
  MenuCommand command;
  Place place;
  const char* text;  // & before the letter that chooses it
  // Its keys, up to three ("" for none).
  std::array<const char*, 3> keys;
  // The mark itself is set from an option by UpdateChecks, so a new checkable entry needs a line
  // in the list there too.
  bool checkable;
  // Draws a line above the entry, except when the entry would be the first in its menu.
  bool separatorBefore;
};

// Every entry of the menu, in menu order. Linux has no OS/2, DOS or Win 3.x
// sessions to open, so one New Window entry opens a new shell window (START
// with no program), under Alt+O. Ctrl+Shift+C and Ctrl+Shift+V, the copy and
// paste keys of Linux desktops, work beside the shell's own Ctrl+Ins and
// Shift+Ins, which its users' fingers know.
constexpr MenuEntry kMenuTable[] = {
    {MenuCommand::kSaveToFile, Place::kFile, "Save to &File...", {"", "", ""}, false, false},
    {MenuCommand::kPrint, Place::kFile, "&Print...", {"", "", ""}, false, false},
    {MenuCommand::kRefresh, Place::kFile, "&Refresh", {"F5", "", ""}, false, false},
    {MenuCommand::kShutdown, Place::kFile, "&Shutdown", {"", "", ""}, false, true},
    {MenuCommand::kExit, Place::kFile, "E&xit", {"", "", ""}, false, false},
    {MenuCommand::kCut, Place::kEdit, "Cu&t", {"Ctrl+Del", "", ""}, false, false},
    {MenuCommand::kCopy, Place::kEdit, "&Copy", {"Ctrl+Ins", "Ctrl+Shift+C", ""}, false, false},
    {MenuCommand::kPaste, Place::kEdit, "&Paste", {"Shift+Ins", "Ctrl+Shift+V", ""}, false, false},
    {MenuCommand::kDelete, Place::kEdit, "&Delete", {"Shift+Del", "", ""}, false, false},
    {MenuCommand::kCopyPaste, Place::kEdit, "Copy+Paste", {"Ctrl+Shift+Ins", "", ""}, false, false},
    {MenuCommand::kSelectAll, Place::kEdit, "Select &All", {"Ctrl+5", "", ""}, false, true},
    {MenuCommand::kAliases, Place::kUtilities, "&Aliases...", {"", "", ""}, false, false},
    {MenuCommand::kEnvironment, Place::kUtilities, "&Environment...", {"", "", ""}, false, false},
    {MenuCommand::kDescriptions, Place::kUtilities, "&Descriptions...", {"", "", ""}, false, false},
    {MenuCommand::kSearchFiles,
     Place::kUtilities,
     "&Search Files/Text...",
     {"", "", ""},
     false,
     false},
    {MenuCommand::kEditor, Place::kUtilities, "Ed&itor", {"", "", ""}, false, true},
    {MenuCommand::kConfigure, Place::kSetup, "&Configure Corvane...", {"", "", ""}, false, false},
    {MenuCommand::kConfigureToolBar,
     Place::kSetup,
     "Configure &Tool Bar...",
     {"", "", ""},
     false,
     false},
    {MenuCommand::kTtyApps, Place::kSetup, "Configure TT&Y Apps...", {"", "", ""}, false, false},
    {MenuCommand::kShowToolBar, Place::kSetup, "Show Tool &Bar", {"", "", ""}, true, true},
    {MenuCommand::kShowStatusBar, Place::kSetup, "Show &Status Bar", {"", "", ""}, true, false},
    {MenuCommand::kWindowFont, Place::kFonts, "&Command Window...", {"", "", ""}, false, false},
    {MenuCommand::kToolBarFont, Place::kFonts, "&Tool Bar...", {"", "", ""}, false, false},
    {MenuCommand::kStatusBarFont, Place::kFonts, "&Status Bar...", {"", "", ""}, false, false},
    {MenuCommand::kLogCommands, Place::kLogging, "&Command", {"", "", ""}, true, false},
    {MenuCommand::kLogHistory, Place::kLogging, "&History", {"", "", ""}, true, false},
    {MenuCommand::kRun, Place::kApps, "&Run...", {"Alt+R", "", ""}, false, false},
    {MenuCommand::kNewWindow, Place::kApps, "&New Window", {"Alt+O", "", ""}, false, false},
    {MenuCommand::kGotoDesktop, Place::kApps, "&Goto Desktop", {"", "", ""}, false, true},
    {MenuCommand::kGeneralHelp, Place::kHelp, "&General help...", {"", "", ""}, false, false},
    {MenuCommand::kKeysHelp, Place::kHelp, "&Keys help...", {"", "", ""}, false, false},
    {MenuCommand::kProductInformation,
     Place::kHelp,
     "&Product information...",
     {"", "", ""},
     false,
     true},
};

// Compares each pair of rows once, at compile time, so the check costs nothing when the program
// runs.
constexpr bool NoCommandTwice() {
  for (size_t i = 0; i < std::size(kMenuTable); ++i)
    for (size_t j = i + 1; j < std::size(kMenuTable); ++j)
      if (kMenuTable[i].command == kMenuTable[j].command) return false;
  return true;
}
// EntryOf stops at the first match and MenuAction finds actions by a name made from the number, so
// with a repeated command the second row could not be reached by either.
static_assert(NoCommandTwice(), "a command appears twice in the menu table");

// The menus of the bar and the submenus, in order: the title and, for a
// submenu, the menu it is in (placed after that menu's entries).
struct MenuTitle {
  Place place;
  const char* title;
  // Equal to `place` for a menu of the bar itself; any other value makes this a submenu of that
  // menu.
  Place parent;
};
// Every Place used in the entry table needs a row here, because BuildMenuBar uses the menu it
// looks up without testing for null. Font and Logging are the two submenus, both under Setup.
constexpr MenuTitle kMenuTitles[] = {
    {Place::kFile, "&File", Place::kFile},
    {Place::kEdit, "&Edit", Place::kEdit},
    {Place::kUtilities, "&Utilities", Place::kUtilities},
    {Place::kSetup, "&Setup", Place::kSetup},
    {Place::kFonts, "&Font", Place::kSetup},
    {Place::kLogging, "&Logging", Place::kSetup},
    {Place::kApps, "&Apps", Place::kApps},
    {Place::kHelp, "&Help", Place::kHelp},
};

// Gives nullptr for a number without a row. The callers in this file use the result directly, so
// they must pass a command from the table.
const MenuEntry* EntryOf(MenuCommand command) {
  for (const MenuEntry& entry : kMenuTable)
    if (entry.command == command) return &entry;
  return nullptr;
}

// Makes a menu text fit for a message: "&Search Files/Text..." becomes "Search Files/Text". Every
// & is dropped, and only the dots at the end.
std::string PlainText(const char* text) {
  std::string plain;
  for (const char* c = text; *c; ++c)
    if (*c != '&') plain += *c;
  while (plain.ends_with(".")) plain.pop_back();
  return plain;
}

// Runs a hook of another part of the window, or says it has not come yet.
void RunHook(WindowConsole& console, const std::function<void(WindowConsole&)>& hook,
             MenuCommand command) {
  if (hook)
    hook(console);
  else
    NotYetAvailable(console, PlainText(EntryOf(command)->text));
}

// Without a hook the option stays unchanged, so the setting never claims a bar that nothing can
// show.
void ShowBar(WindowConsole& console, MenuCommand command, uint8_t& option,
             const std::function<void(WindowConsole&, bool)>& hook) {
  if (!hook) return NotYetAvailable(console, PlainText(EntryOf(command)->text));
  // Toggled before the hook runs, so code called by the hook that reads the option already sees
  // the new state.
  option = option ? 0 : 1;
  hook(console, option != 0);
}

// The check marks follow the options, which commands change too.
void UpdateChecks(QMenuBar* bar) {
  // The values are copied from the options on each call, so the function must run again after an
  // option changes.
  const struct {
    MenuCommand command;
    uint8_t value;
  } checks[] = {
      {MenuCommand::kShowToolBar, gOptions->ToolBarOn},
      {MenuCommand::kShowStatusBar, gOptions->StatusBarOn},
      {MenuCommand::kLogCommands, gOptions->LogOn},
      {MenuCommand::kLogHistory, gOptions->HistLogOn},
  };
  // Setting a mark emits no `triggered` signal, so this cannot start the command again.
  for (const auto& check : checks)
    if (QAction* action = MenuAction(bar, check.command)) action->setChecked(check.value != 0);
}

}  // namespace

// A static inside the function is created at the first call, so another part can fill in its hook
// without depending on the order in which globals are set up.
MenuHooks& WindowMenuHooks() {
  static MenuHooks hooks;
  return hooks;
}

// The name serves as the title and as the start of the sentence: "Print" gives "Print is not yet
// available."
void NotYetAvailable(WindowConsole& console, std::string_view what) {
  console.ShowMessageBox(std::string(what), std::string(what) + " is not yet available.");
}

// Looks for the object name that BuildMenuBar gave the action, such as "menu300" for Save to File.
// The search goes down through the children of the bar, so it reaches entries in submenus as well.
QAction* MenuAction(QMenuBar* bar, MenuCommand command) {
  if (!bar) return nullptr;
  const QString name = QStringLiteral("menu%1").arg(static_cast<int>(command));
  return bar->findChild<QAction*>(name);
}

// The order matters: menus first, then their entries, then the submenus, and the check marks once
// all actions exist. The bar belongs to the frame. The connections hold references to `console`
// and `editing`, so both must outlive the bar.
QMenuBar* BuildMenuBar(WindowConsole& console, ConsoleEditing& editing, QWidget* frame) {
  auto* bar = new QMenuBar(frame);
  QMenu* menus[std::size(kMenuTitles)] = {};
  // Finds a menu by its place in the title table; the two arrays share their indexes.
  const auto menuOf = [&](Place place) {
    for (size_t i = 0; i < std::size(kMenuTitles); ++i)
      if (kMenuTitles[i].place == place) return menus[i];
    return static_cast<QMenu*>(nullptr);
  };
  // A bar menu is added at once, which fixes the order of the titles. A submenu is only created,
  // with the bar as its owner, since adding it to its parent menu later does not pass on
  // ownership.
  for (size_t i = 0; i < std::size(kMenuTitles); ++i)
    if (kMenuTitles[i].parent == kMenuTitles[i].place)
      menus[i] = bar->addMenu(QString::fromUtf8(kMenuTitles[i].title));
    else
      menus[i] = new QMenu(QString::fromUtf8(kMenuTitles[i].title), bar);
  for (const MenuEntry& entry : kMenuTable) {
    QMenu* menu = menuOf(entry.place);
    // The test for an empty menu keeps a separator from standing at the top.
    if (entry.separatorBefore && !menu->isEmpty()) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(entry.text));
    action->setObjectName(QStringLiteral("menu%1").arg(static_cast<int>(entry.command)));
    // Empty strings in the row are skipped. The first key that remains is the one shown beside the
    // entry, so Copy shows Ctrl+Ins while Ctrl+Shift+C works too.
    QList<QKeySequence> keys;
    for (const char* key : entry.keys)
      if (*key) keys.push_back(QKeySequence(QString::fromUtf8(key)));
    action->setShortcuts(keys);
    // The keys work wherever the focus is in the frame (the popup lists too).
    action->setShortcutContext(Qt::WindowShortcut);
    // Must come before the first UpdateChecks, because a mark set on an action that is not
    // checkable has no effect.
    action->setCheckable(entry.checkable);
    // Adding the action to the frame ties its keys to the frame's window and not just to a menu.
    frame->addAction(action);
    const MenuCommand command = entry.command;
    // The bar is the context object, so the connection ends when the bar is destroyed.
    QObject::connect(action, &QAction::triggered, bar, [&console, &editing, bar, command] {
      RunMenuCommand(console, editing, command);
      // The toolkit flips the mark of a checkable entry before this handler runs. Reading the
      // options again puts it back when the command changed nothing, as when a bar has no hook.
      UpdateChecks(bar);
    });
  }
  // The submenus after their menu's entries.
  for (size_t i = 0; i < std::size(kMenuTitles); ++i)
    if (kMenuTitles[i].parent != kMenuTitles[i].place)
      menuOf(kMenuTitles[i].parent)->addMenu(menus[i]);
  UpdateChecks(bar);
  // Marks are refreshed each time a menu opens, since an option may have changed since the last
  // menu command.
  for (QMenu* menu : menus)
    QObject::connect(menu, &QMenu::aboutToShow, bar, [bar] { UpdateChecks(bar); });

  // The Edit menu shows which commands apply; its keys stay live while it
  // is closed, each command checking its own rule.
  QMenu* edit = menuOf(Place::kEdit);
  // These five are greyed for the time the menu is open, from the state of the selection at the
  // moment it opens. Select All is not among them and stays enabled.
  QObject::connect(edit, &QMenu::aboutToShow, bar, [bar, &editing] {
    const EditMenuState state = editing.MenuState();
    MenuAction(bar, MenuCommand::kCut)->setEnabled(state.cut);
    MenuAction(bar, MenuCommand::kCopy)->setEnabled(state.copy);
    MenuAction(bar, MenuCommand::kPaste)->setEnabled(state.paste);
    MenuAction(bar, MenuCommand::kDelete)->setEnabled(state.del);
    MenuAction(bar, MenuCommand::kCopyPaste)->setEnabled(state.copyPaste);
  });
  // A disabled action ignores its shortcut, so all five are enabled again when the menu closes.
  // Otherwise Ctrl+Ins would stay dead after the menu had been opened without a selection, until
  // it was opened again with one.
  QObject::connect(edit, &QMenu::aboutToHide, bar, [bar] {
    for (MenuCommand command : {MenuCommand::kCut, MenuCommand::kCopy, MenuCommand::kPaste,
                                MenuCommand::kDelete, MenuCommand::kCopyPaste})
      MenuAction(bar, command)->setEnabled(true);
  });
  return bar;
}

// Handles each command in one switch without a default, so a number that has no case does nothing.
// The check marks are not touched here: a direct caller sees them change only at the next
// UpdateChecks.
void RunMenuCommand(WindowConsole& console, ConsoleEditing& editing, MenuCommand command) {
  MenuHooks& hooks = WindowMenuHooks();
  QWidget* frame = console.Frame();
  switch (command) {
    case MenuCommand::kSaveToFile: return SaveToFileCommand(console);
    case MenuCommand::kPrint: return RunHook(console, hooks.print, command);
    case MenuCommand::kRefresh: {
      // Laid out again, as after a change of size, and painted whole.
      QResizeEvent resize(frame->size(), frame->size());
      // Sent and not posted: the handler runs before the call returns, and the event can live on
      // the stack. Old and new size are equal, so the window keeps its size.
      QCoreApplication::sendEvent(frame, &resize);
      console.TextArea()->update();
      return;
    }
    case MenuCommand::kShutdown: {
      // Cancel is the default button, so pressing Enter at once does not shut the system down.
      // Only an explicit OK goes on to the command.
      const QMessageBox::StandardButton answer = QMessageBox::question(
          frame, frame->windowTitle(), QStringLiteral("This will shut down the system."),
          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
      // REBOOT /S: the login manager asked, the exit file run, the system
      // powered off, each refusal reported at the prompt.
      if (answer == QMessageBox::Ok) RequestMenuCommand("*reboot /s");
      return;
    }
    case MenuCommand::kExit: return console.RequestClose();
    case MenuCommand::kCut: return editing.Cut();
    case MenuCommand::kCopy: return editing.Copy();
    case MenuCommand::kPaste: return editing.Paste();
    case MenuCommand::kDelete: return editing.Delete();
    case MenuCommand::kCopyPaste: return editing.CopyPaste();
    case MenuCommand::kSelectAll: return editing.SelectAll();
    // The editor is looked up at each use, so a change of the Editor option takes effect without
    // building the menu again.
    case MenuCommand::kEditor: return RequestMenuCommand(EditorCommandLine());
    case MenuCommand::kConfigureToolBar: return RunHook(console, hooks.configureToolBar, command);
    case MenuCommand::kShowToolBar:
      // The option is passed by reference, and ShowBar changes it in place.
      return ShowBar(console, command, gOptions->ToolBarOn, hooks.showToolBar);
    case MenuCommand::kShowStatusBar:
      return ShowBar(console, command, gOptions->StatusBarOn, hooks.showStatusBar);
    case MenuCommand::kWindowFont: return RunHook(console, hooks.windowFont, command);
    case MenuCommand::kToolBarFont: return RunHook(console, hooks.toolBarFont, command);
    case MenuCommand::kStatusBarFont: return RunHook(console, hooks.statusBarFont, command);
    // Any value other than 0 counts as on and turns to 0; 0 turns to 1.
    case MenuCommand::kLogCommands: gOptions->LogOn = gOptions->LogOn ? 0 : 1; return;
    case MenuCommand::kLogHistory: gOptions->HistLogOn = gOptions->HistLogOn ? 0 : 1; return;
    case MenuCommand::kGeneralHelp: return RequestMenuCommand("*help");
    case MenuCommand::kKeysHelp: return RequestMenuCommand("*help editor");
    // Minimises this frame alone; other windows are left as they are.
    case MenuCommand::kGotoDesktop: frame->showMinimized(); return;
    case MenuCommand::kNewWindow: return RequestMenuCommand("*start");
    // The dialogs of the utilities and of the set-up, and the about box.
    case MenuCommand::kAliases:
    case MenuCommand::kEnvironment:
    case MenuCommand::kDescriptions:
    case MenuCommand::kSearchFiles:
    case MenuCommand::kConfigure:
    case MenuCommand::kTtyApps:
    case MenuCommand::kProductInformation:
    // These entries have no hook to fill, so the message is their whole action, with the name
    // taken from the table.
    case MenuCommand::kRun: return NotYetAvailable(console, PlainText(EntryOf(command)->text));
  }
}

}  // namespace crvn::window
