#pragma once
// The frame's own commands of the menu: saving the screen buffer to a file,
// starting the editor, and the frame's place kept in the INI file from one
// run to the next.

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace crvn::window {

class WindowConsole;

// The text Save to File writes: the title, a line with the date and time,
// an empty line, then every line of the screen buffer up to the cursor's.
std::string ScreenFileText(const std::string& title, const std::string& date,
                           const std::string& time, const std::vector<std::string>& lines);

// The lines of the screen buffer up to the cursor's, in UTF-8 without the
// blanks at their ends (taken on the main thread, which alone writes the
// buffer).
std::vector<std::string> ScreenLines();

// Save to File: asks for a name, then writes the text on a thread of its
// own; a failure is reported in a message box once the thread is done.
// `done`, when given, hears of the end (true when written).
void SaveScreenToFile(WindowConsole& console, const std::string& path,
                      std::function<void(bool written)> done = {});
void SaveToFileCommand(WindowConsole& console);

// The program Editor starts: the Editor option, else $VISUAL, else $EDITOR,
// else the desktop's opener (xdg-open) on the current directory. Given as
// a command line for START, which gives a text program a terminal window.
std::string EditorCommandLine();

// At start-up (WindowState Standard): the frame where [Frame] of the INI
// file says, moved 12 pixels right and 9 up for each level of ShellNumber.
// false when the section gives no size.
bool PlaceFrameFromIni(QWidget* frame);
// At the end of the first shell: ToolBarOn and StatusBarOn into [Corvane],
// and the frame's place and size into [Frame] when it is neither minimised
// nor maximised and lies wholly on the screen.
void WriteFrameSettings(QWidget* frame);

}  // namespace crvn::window
