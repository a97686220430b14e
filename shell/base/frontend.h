#pragma once
// The front end: whatever shows the console and delivers keys and events.
//
// Two kinds exist: the plain front end (no screen layer; a handle is the
// console only when it is a terminal) and the window front end (a desktop
// window painting the screen buffer), loaded only when the shell opens its
// window. The shell's core talks to the active one through this interface and
// never includes a toolkit header.

#include <string>
#include <string_view>
#include <vector>

namespace crvn {

class PopupState;

// The states WINDOW puts the shell's own frame window in.
enum class FrameState { kMinimized, kMaximized, kRestored };

// The buttons of a message box, and what a dialog was answered with.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class DialogAnswer {
  kOk,
  kYes,
  kNo,
  kCancel,
  kClosed,       // closed without a button: the close button, or Esc where Cancel is not offered
  kUnavailable,  // there is no window and no terminal to ask in
};

// What QUERYBOX asks for: a line of at most `limit` characters, starting
// as `initial`, hidden while typed with `password`.
struct TextRequest {
  std::string_view title;
  std::string_view prompt;
  std::string_view initial;
  size_t limit = 255;
  bool password = false;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Dispatches pending events; with `wait`, blocks until one arrives. A
  // pending Ctrl+C ends in HandleCtrlC (which throws).
  virtual void Pump(bool wait) = 0;

  // True when handle fd is the console.
  virtual bool IsConsole(int fd) = 0;
  // Forget what IsConsole learnt about the standard handles (redirection
  // changed them).
  virtual void HandlesChanged() = 0;
  // Redirection put a file that is not the console on handle fd: nothing
  // needs to be asked about it.
  virtual void HandleIsNotConsole(int fd) { (void)fd; }
  // Writes console output; attribute -1 is the default colour.
  virtual void WriteConsole(int fd, std::string_view text, int attribute) = 0;
  // Reads one line typed at the console into `line` (without its end);
  // returns the bytes consumed including the line end, 0 at end of input.
  virtual size_t ReadConsoleLine(std::string& line, size_t limit) = 0;
  // Waits for one key; returns it, or -1 at end of input.
  virtual int ReadConsoleKey() = 0;
  // A modal notice (start-up and dialog errors).
  virtual void ShowMessageBox(std::string_view title, std::string_view text) = 0;
  virtual int ConsoleColumns() = 0;
  virtual int ConsoleRows() = 0;
  // Ctrl+C arrived: tidy the console before "^C" is printed. Returns the text
  // to print for it.
  virtual std::string_view BreakEcho() = 0;
  virtual void SetTitle(std::string_view title) = 0;
  // The device that the name CON opens: the terminal in plain mode, the
  // window's pseudo-terminal in the window.
  virtual std::string ConsoleDevicePath() { return "/dev/tty"; }
  // Sounds a tone (a plain terminal can only ring its bell).
  virtual void Sound(unsigned frequency, unsigned milliseconds) = 0;
  // Throws away keys typed at the console and not read yet.
  virtual void DiscardTypeAhead() = 0;
  // True for the window front end (a desktop window shows the console).
  virtual bool WindowFrontEndActive() { return false; }
  // The desktop's size in pixels; 0 by 0 when no display is in use.
  virtual void DisplayPixels(int& width, int& height) { width = height = 0; }
  // Waits until handle fd is readable (or at its end), dispatching events
  // meanwhile; a break throws as the pump does. The shell waits so for a
  // program it started (fd is its pidfd): the program is in the foreground
  // meanwhile, and the window hands it the keys typed.
  virtual void WaitForHandle(int fd) = 0;
  // Waits at most `milliseconds` (negative: without limit) for input on
  // handle fd: a key typed at the console when fd is the console, else the
  // handle readable (or at its end). With fd -1 only the time passes. Events
  // are dispatched meanwhile and a break throws as the pump does. True when
  // input is waiting, false when the time ran out.
  virtual bool WaitForInput(int fd, int milliseconds) = 0;
  // A program has ended: what it wrote to the console is shown now, before
  // anything the shell writes next (the window reads its pseudo-terminal).
  virtual void ShowProgramOutput() {}
  // The shell ends (its exit file has run): the window keeps its place and
  // its bars in the INI file.
  virtual void ShellEnding() {}
  // The environment of a program the shell starts: `environment` (name=value
  // texts) with what the console adds or replaces (the window gives the
  // type of terminal it emulates and its size).
  virtual std::vector<std::string> ProgramEnvironment(std::vector<std::string> environment) {
    return environment;
  }
  // Shows a popup list of its own (shell/console/popup.h) and feeds it keys
  // until it closes; false when the front end has none, so that the popup
  // is drawn over the console's text instead.
  virtual bool RunPopup(PopupState& popup) {
    (void)popup;
    return false;
  }
  // The window's clipboard; the plain front end has none of its own (the
  // shell then asks the desktop's clipboard programs). ReadClipboard gives
  // false when the clipboard holds no text.
  virtual bool HasOwnClipboard() { return false; }
  virtual bool ReadClipboard(std::string& text) {
    (void)text;
    return false;
  }
  virtual bool WriteClipboard(std::string_view text) {
    (void)text;
    return false;
  }
  // The shell's own frame window (WINDOW): minimised, maximised, restored,
  // or moved and sized to `width` by `height` with its lower left corner at
  // x, y of the desktop (whose origin is its lower left corner), then shown
  // and activated. False when the console has no window of its own (a
  // terminal's title is all a terminal lets the shell change).
  virtual bool SetFrameState(FrameState state) {
    (void)state;
    return false;
  }
  virtual bool PlaceFrame(int x, int y, int width, int height) {
    (void)x, (void)y, (void)width, (void)height;
    return false;
  }
  // A modal message box (MSGBOX) and a modal request for a line of text
  // (QUERYBOX, which gets kOk with `answer`, kCancel or kClosed): dialogs in
  // the window, questions on a terminal. kUnavailable at once when there is
  // nowhere to ask: a front end never waits for an answer nobody can give.
  virtual DialogAnswer AskMessageBox(std::string_view title, std::string_view text,
                                     MessageButtons buttons) {
    (void)title, (void)text, (void)buttons;
    return DialogAnswer::kUnavailable;
  }
  virtual DialogAnswer AskText(const TextRequest& request, std::string& answer) {
    (void)request, (void)answer;
    return DialogAnswer::kUnavailable;
  }
};

// The front end in use. The program's main puts one in place before anything
// prints (the plain front end, which start-up may replace by the window).
FrontEnd& ActiveFrontEnd();
void SetFrontEnd(FrontEnd* frontEnd);

}  // namespace crvn
