#pragma once
// The window console: a desktop window that paints the screen buffer and
// turns the window's keystrokes into key-buffer entries.
//
// Data flow: bytes -> the screen model -> the window's view (a ScreenView,
// the model's client: the left column, the selection) -> this object, the
// view's display, which records what changed -> a timer of a few
// milliseconds -> the text area's painter, which pulls the rows, the marked
// cells and the cursor from the view. A burst of writes costs one paint; the
// scroll bars and the wheel scroll the view. Nothing here throws through a
// toolkit event handler: a Ctrl+C or a close request typed in the window is
// recorded and acted on by Pump after the events were dispatched.
//
// Keys: each key event becomes keystrokes for KeyFromWindow, a character
// with its whole code point (key_events.h). Input methods work as in any
// text field: dead keys, compose sequences and the input methods of East
// Asian scripts commit their text through the toolkit's input-method events,
// which is typed as keys, and the text still being composed is drawn at the
// cursor until then. The popup lists of the line editor are a titled child
// window over the text area (popup_window.h) while the pump runs.
//
// Programs run on the window's pseudo-terminal, which this object owns: what
// they write arrives on its master and goes to the screen as a terminal's
// output (TERM=ansi, which the screen's interpreter implements); while the
// shell waits for a program in the foreground, the keys typed go to the
// master as that terminal sends them (terminal_keys.h), and the interpreter's
// answers to the program's queries go there too. When the program ends, what
// was typed and not read returns to the key buffer and the terminal modes
// it set end.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pty.h"
#include "shell/base/frontend.h"
#include "shell/config/window_fonts.h"
#include "shell/console/keys.h"
#include "shell/console/screen.h"
#include "shell/console/screen_view.h"

class QApplication;
class QKeyEvent;
class QMenuBar;
class QSocketNotifier;
class QString;
class QWidget;

namespace crvn::window {

class ConsoleEditing;
class ConsoleFrame;
class PopupWindow;
class StatusBar;
class ToolBar;

// It is the display of its view, View(), which is the screen's client: the
// screen's reports reach it through the view, which sees each one first.
class WindowConsole final : public FrontEnd, private ScreenClient, private ScreenTerminal {
 public:
  WindowConsole();
  ~WindowConsole() override;

  // What the window shows of the shell's screen.
  ScreenView& View() { return view_; }

  // FrontEnd
  void Pump(bool wait) override;
  bool IsConsole(int fd) override;
  void HandlesChanged() override;
  void WriteConsole(int fd, std::string_view text, int attribute) override;
  size_t ReadConsoleLine(std::string& line, size_t limit) override;
  int ReadConsoleKey() override;
  void ShowMessageBox(std::string_view title, std::string_view text) override;
  int ConsoleColumns() override;
  int ConsoleRows() override;
  std::string_view BreakEcho() override;
  void SetTitle(std::string_view title) override;
  std::string ConsoleDevicePath() override;
  void Sound(unsigned frequency, unsigned milliseconds) override;
  void DiscardTypeAhead() override;
  bool WindowFrontEndActive() override { return true; }
  void DisplayPixels(int& width, int& height) override;
  void WaitForHandle(int fd) override;
  bool WaitForInput(int fd, int milliseconds) override;
  void ShowProgramOutput() override;
  bool HasOwnClipboard() override { return true; }
  bool ReadClipboard(std::string& text) override;
  bool WriteClipboard(std::string_view text) override;
  std::vector<std::string> ProgramEnvironment(std::vector<std::string> environment) override;
  // The popup as a titled child window over the text area; the pump runs
  // until the state closes. A break unwinds from the pump, the popup gone.
  bool RunPopup(PopupState& popup) override;
  // WINDOW: the frame's state, place and size.
  bool SetFrameState(FrameState state) override;
  bool PlaceFrame(int x, int y, int width, int height) override;
  // MSGBOX and QUERYBOX: modal dialogs over the frame (dialogs.h).
  DialogAnswer AskMessageBox(std::string_view title, std::string_view text,
                             MessageButtons buttons) override;
  DialogAnswer AskText(const TextRequest& request, std::string& answer) override;

  // A key pressed in the text area: the program's in the foreground, else
  // the shell's.
  void KeyPressed(const QKeyEvent& event);
  // Text an input method committed (a composed character, a word of an
  // input method's): typed as the keys of its characters.
  void TextCommitted(const QString& text);
  // The list of the popup that is open, which keeps the focus; nullptr when
  // none is.
  QWidget* PopupFocus() const;
  // The shell waits for a program (in WaitForHandle).
  bool ProgramInForeground() const { return foregroundProgram_ >= 0; }

  // Recorded by the window's event handlers, acted on by Pump.
  void RequestBreak() { breakPending_ = true; }
  void RequestClose() { closePending_ = true; }

  QWidget* Frame() const;
  QWidget* TextArea() const;
  // The menu bar (menus.h), and the mouse and the clipboard on the text
  // area (console_edit.h).
  QMenuBar* MenuBar() const { return menuBar_; }
  ConsoleEditing& Editing() const { return *editing_; }
  // A paste while a program runs in the foreground goes to it, line ends
  // as Enter; false when none runs.
  bool PasteToProgram(const std::string& text);
  // The shell ends: the frame's place goes into the INI file.
  void ShellEnding() override;
  ToolBar* Tools() const;
  StatusBar* Status() const;

  // What the menu's entries for the bars, the fonts and printing do: show
  // or hide a bar (ToolBarOn, StatusBarOn) and lay the frame out again; the
  // font dialog of a section, then the window rebuilt with it; fonts,
  // buttons or bars changed elsewhere, rebuilt; the print dialog for the
  // console's lines.
  void ShowToolBar(bool on);
  void ShowStatusBar(bool on);
  bool ChooseFont(FontSection section);
  void ApplyFonts();
  bool PrintConsole();

  // Makes a pseudo-terminal the shell's standard handles: "the console" is
  // then its slave, and what programs write to it is shown in the window.
  // false when no pseudo-terminal can be had (the handles stay as they were).
  bool AttachConsolePty();
  // The text area's size in cells changed.
  void ConsoleResized(int columns, int rows);

 private:
  // ScreenClient: what the view passes on.
  void RowsChanged(int firstRow, int lastRow, int firstColumn) override;
  void ViewChanged(int topRow) override;
  void ScrollRangeChanged(int topRow, int cursorRow) override;
  void CursorChanged(bool shown, int row, int column) override;
  void CellsWritten(int screenRow, int column, int count) override;
  void Cleared(bool keptScrollBack) override;
  void Bell() override;
  void Flush() override;
  void WaitWhilePaused() override;

  // ScreenTerminal: what the program's output asks of the terminal.
  void Answer(std::string_view bytes) override;
  void Title(std::string_view title) override;

  // One keystroke: to the program in the foreground, else to the key
  // buffer. `control` as TerminalKeyBytes takes it.
  void Deliver(const WindowKeystroke& keystroke, char control);
  // Bytes typed for the program in the foreground.
  void SendToProgram(const std::string& bytes);
  // The program in the foreground has ended: what was typed and not read
  // goes back to the key buffer (or, after a break, is dropped), the modes
  // it set end, and the shell's title comes back.
  void EndProgram(bool keepTypedInput);
  // Made before the frame, whose widgets read it.
  ScreenView view_;
  std::unique_ptr<ConsoleFrame> frame_;
  // Identity of the standard handles the shell started with: a handle is
  // the console while it still refers to the same file.
  struct Identity {
    bool valid = false;
    unsigned long long device = 0, inode = 0;
  };
  Identity original_[3];
  int known_[3] = {0, 0, 0};  // 0 unknown, 1 console, 2 not
  // Moves what programs wrote to the pseudo-terminal into the screen buffer:
  // at most `limit` bytes, until the clock passes `untilMs`; false when the
  // pseudo-terminal is gone.
  bool ReadPty(size_t limit, long long untilMs);
  void PtyReadable();

  platform::ConsolePty pty_;
  std::unique_ptr<QSocketNotifier> ptyNotifier_;
  // How many event loops (the pump's, a message box's) are dispatching.
  int eventDepth_ = 0;
  // The handle of the program the shell waits for (its pidfd), -1 when none.
  int foregroundProgram_ = -1;
  // A program set the title; the shell's title to give back afterwards.
  bool programTitle_ = false;
  std::string shellTitle_;
  bool breakPending_ = false;
  bool closePending_ = false;
  long long lastPumpMs_ = 0;
  // The first half of a character beyond the BMP that came in a key event
  // of its own, waiting for the second.
  char16_t highSurrogate_ = 0;
  PopupWindow* popup_ = nullptr;
  ConsoleEditing* editing_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  // The text area's size in cells, as the screen was last told.
  int shownColumns_ = 0, shownRows_ = 0;
};

// Creates the application object (unless one exists) and the window;
// nullptr when no display can be opened.
WindowConsole* CreateWindowConsole(int* argc, char** argv);

}  // namespace crvn::window

// The module's entry points, looked up by the shell's loader: the window
// (nullptr when no display can be opened), and the window's view, the
// screen buffer's client.
extern "C" __attribute__((visibility("default"))) crvn::FrontEnd* CrvnCreateWindowFrontEnd(
    int* argc, char** argv);
extern "C" __attribute__((visibility("default"))) crvn::ScreenClient* CrvnWindowScreenClient(
    crvn::FrontEnd* frontEnd);
