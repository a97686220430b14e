// The plain front end: no screen layer. A standard handle is the console only
// when it is a terminal; console output carries colours as SGR sequences.

#include "frontend/plain/plain_frontend.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/line_editor.h"
#include "shell/base/output.h"
#include "shell/base/prompts.h"
#include "shell/console/codepage.h"
#include "shell/console/console_keys.h"
#include "shell/console/key_codes.h"
#include "shell/console/screen.h"
#include "shell/interp/shell.h"

namespace crvn {

namespace {

// Text attribute colours (blue in bit 0, red in bit 2) in the terminal's
// order (red in bit 0, blue in bit 2).
constexpr int kSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR sequence of a text attribute (0: the terminal's default colours).
std::string SgrOf(int attribute) {
  if (attribute <= 0) return "\x1b[0m";
  std::string sgr = "\x1b[0;";
  const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
  if (foreground & 8) sgr += "1;";
  if (attribute & 0x80) sgr += "5;";
  sgr += std::to_string(30 + kSgrColour[foreground & 7]);
  // A foreground alone keeps the terminal's own background.
  if (!(attribute & kKeepBackground)) {
    sgr += ';';
    sgr += std::to_string(40 + kSgrColour[background]);
  }
  sgr += 'm';
  return sgr;
}

// The plain front end. On a terminal it is also the screen buffer's client:
// ordinary console output goes to the terminal as it comes (and into the
// buffer, so that it can be read back), while positioned writes and clears
// of the screen commands are sent as cursor, colour and erase sequences,
// screen row 0 being the terminal's top row. It has no view: the terminal
// scrolls and marks text itself.
class PlainConsole final : public FrontEnd, public ScreenClient {
 public:
  // ScreenClient
  void RowsChanged(int, int, int) override {}
  void ViewChanged(int) override {}
  void ScrollRangeChanged(int, int) override {}
  void CursorChanged(bool, int, int) override {}
  void Bell() override {}  // the BEL went to the terminal with the text
  void Flush() override { Pump(false); }
  void WaitWhilePaused() override { Pump(true); }

  void CellsWritten(int screenRow, int column, int count) override {
    if (!IsConsole(1)) return;
    // Cells from a wide character's second half (colours alone were set)
    // are drawn from its first: the terminal has the character there.
    if (count > 0 && column > 0) {
      const std::vector<ScreenCell> first = ScreenReadCells(screenRow, column, 1);
      if (!first.empty() && first[0].character == kWideContinuation) {
        --column;
        ++count;
      }
    }
    std::string out =
        "\x1b[" + std::to_string(screenRow + 1) + ';' + std::to_string(column + 1) + 'H';
    const int width = ScreenWidth();
    int attribute = -1;
    int row = screenRow, at = column;
    while (count > 0) {
      const int run = std::min(count, width - at);
      if (run <= 0) break;
      for (const ScreenCell& cell : ScreenReadCells(row, at, run)) {
        if (cell.attribute != attribute) {
          attribute = cell.attribute;
          out += SgrOf(attribute);
        }
        // The terminal moved on two cells with the wide character before.
        if (cell.character == kWideContinuation) continue;
        AppendUtf8(out, cell.character < U' ' ? U' ' : cell.character);
      }
      count -= run;
      ++row;
      at = 0;
      if (count > 0) out += "\r\n";
    }
    if (attribute >= 0) out += "\x1b[0m";
    platform::WriteAll(1, out);
  }

  void Cleared(bool keptScrollBack) override {
    if (!IsConsole(1)) return;
    platform::WriteAll(1, keptScrollBack ? "\x1b[0m\x1b[2J\x1b[H" : "\x1b[0m\x1b[3J\x1b[2J\x1b[H");
  }

  // FrontEnd
  void Pump(bool) override {
    if (platform::TerminateSignalPending()) TerminateShell();
    if (resizes_ != platform::TerminalResizeCount()) TakeResize();
    if (platform::TakeBreakSignal()) HandleCtrlC();
  }

  void WaitForHandle(int fd) override {
    while (!platform::WaitReadable(fd)) {
      Pump(false);
      // A pending signal the pump did not take: do not spin on it.
      if (!platform::BreakSignalPending()) continue;
      platform::SleepMilliseconds(10);
    }
  }

  bool IsConsole(int fd) override {
    if (fd < 0 || fd > 2) return platform::IsTerminal(fd);
    if (known_[fd] == 0) known_[fd] = platform::IsTerminal(fd) ? 1 : 2;
    return known_[fd] == 1;
  }

  void HandlesChanged() override { known_[0] = known_[1] = known_[2] = 0; }
  void HandleIsNotConsole(int fd) override {
    if (fd >= 0 && fd <= 2) known_[fd] = 2;
  }

  void WriteConsole(int fd, std::string_view text, int attribute) override {
    // The buffer keeps what the terminal shows, for reading it back.
    if (!sized_) {
      sized_ = true;
      // From now on the buffer follows the terminal's size changes.
      platform::WatchTerminalResize();
      resizes_ = platform::TerminalResizeCount();
      const platform::TerminalSize size = platform::TerminalSizeOf(fd);
      if (size.columns > 0 && size.rows > 0) {
        ScreenSetTerminalSize(size.columns, size.rows);
        size_ = size;
      }
    }
    ScreenWrite(text, attribute, 0);
    if (attribute <= 0) {
      platform::WriteAll(fd, text);
      return;
    }
    std::string coloured = SgrOf(attribute);
    coloured += text;
    coloured += "\x1b[0m";
    platform::WriteAll(fd, coloured);
  }

  size_t ReadConsoleLine(std::string& line, size_t limit) override {
    // The terminal is in canonical mode: each read returns at most one line.
    line.clear();
    size_t consumed = 0;
    char c;
    while (true) {
      Pump(false);
      if (!platform::WaitReadable(0)) continue;  // a break: the pump unwinds
      ssize_t got = platform::ReadSome(0, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return consumed;
      ++consumed;
      if (c == '\n') return consumed;
      if (line.size() < limit) line += c;
    }
  }

  // Ctrl+C is the break. A resize is a key only for a reader that asks for
  // it (ConsoleKeyOptions), once the buffer has the new size.
  int ReadConsoleKey() override {
    platform::WatchTerminalResize();
    const int resizes = ConsoleResizeCount();
    while (true) {
      Pump(false);
      if ((ConsoleKeyOptions() & kConsoleKeyResize) && ConsoleResizeCount() != resizes)
        return kResizeKey;
      const int key = ReadTerminalKeyCode(0);
      if (key == kKeyInterrupted || key == kResizeKey) continue;  // the pump takes either
      if (key == kBreakKey) {
        DiscardTypeAhead();
        HandleCtrlC();
      }
      // A resize that came with the key: the buffer has the new size when
      // the reader gets the key.
      if (resizes_ != platform::TerminalResizeCount()) TakeResize();
      return key;
    }
  }

  bool WaitForInput(int fd, int milliseconds) override {
    if (fd >= 0 && IsConsole(fd) && TerminalKeysWaiting()) return true;
    const int64_t deadline = platform::MonotonicMilliseconds() + std::max(milliseconds, 0);
    while (true) {
      Pump(false);
      int left = -1;
      if (milliseconds >= 0)
        left = static_cast<int>(
            std::clamp<int64_t>(deadline - platform::MonotonicMilliseconds(), 0, 1 << 30));
      switch (platform::WaitReadableFor(fd, left)) {
        case platform::WaitResult::Ready: return true;
        case platform::WaitResult::TimedOut: return false;
        case platform::WaitResult::Break: break;  // the pump takes it
      }
    }
  }

  void ShowMessageBox(std::string_view, std::string_view text) override {
    // A notice box breaks its lines at CR; on a stream that is a line end.
    std::string line(text);
    for (char& c : line)
      if (c == '\r') c = '\n';
    line += '\n';
    platform::WriteAll(2, line);
  }

  int ConsoleColumns() override { return platform::TerminalSizeOf(IsConsole(1) ? 1 : 0).columns; }
  int ConsoleRows() override { return platform::TerminalSizeOf(IsConsole(1) ? 1 : 0).rows; }
  bool WindowFrontEndActive() override { return false; }

  std::string_view BreakEcho() override {
    // A terminal that echoes control characters has shown "^C" already.
    if (IsConsole(0) && platform::TerminalEchoesControl(0)) return "\n";
    return "^C\n";
  }

  void SetTitle(std::string_view title) override {
    // A dumb terminal would show the sequence as text.
    const char* term = platform::ProcessEnv("TERM");
    if (!IsConsole(1) || !term || std::string_view(term) == "dumb") return;
    std::string sequence = "\x1b]0;";
    for (char c : title)
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) sequence += c;
    sequence += '\a';
    platform::WriteAll(1, sequence);
  }

  void Sound(unsigned, unsigned milliseconds) override {
    // A tone of no length is silence; any other is the terminal's bell.
    if (milliseconds > 0 && IsConsole(1)) platform::WriteAll(1, "\a");
  }

  void DiscardTypeAhead() override {
    if (IsConsole(0)) platform::DiscardTerminalInput(0);
    DiscardTerminalKeys();
  }

  // A message box on a terminal: its title on a line, then the text and the
  // buttons with the letter that presses each. Enter presses the first, Esc
  // Cancel where there is one (else it closes the box). Without a terminal
  // to read the answer from, nobody could give one.
  DialogAnswer AskMessageBox(std::string_view title, std::string_view text,
                             MessageButtons buttons) override {
    if (!IsConsole(0)) return DialogAnswer::kUnavailable;
    struct Button {
      char key;
      const char* label;
      DialogAnswer answer;
    };
    static constexpr Button kOk{'O', "[O]K", DialogAnswer::kOk};
    static constexpr Button kCancel{'C', "[C]ancel", DialogAnswer::kCancel};
    static constexpr Button kYes{'Y', "[Y]es", DialogAnswer::kYes};
    static constexpr Button kNo{'N', "[N]o", DialogAnswer::kNo};
    std::vector<Button> shown;
    switch (buttons) {
      case MessageButtons::kOk: shown = {kOk}; break;
      case MessageButtons::kOkCancel: shown = {kOk, kCancel}; break;
      case MessageButtons::kYesNo: shown = {kYes, kNo}; break;
      case MessageButtons::kYesNoCancel: shown = {kYes, kNo, kCancel}; break;
    }
    const int handle = QuestionHandle();
    std::string question(title);
    question += '\n';
    question += text;
    std::string keys = "\r\n\x1b";
    for (const Button& button : shown) {
      question += ' ';
      question += button.label;
      keys += button.key;
    }
    question += "? ";
    WriteHandle(handle, question);
    const int key = ReadAnswer(keys, handle);
    if (key < 0) return DialogAnswer::kClosed;  // the end of the input
    if (key == '\r' || key == '\n') return shown.front().answer;
    for (const Button& button : shown)
      if (key == button.key || (key == 0x1b && button.key == 'C')) return button.answer;
    return DialogAnswer::kClosed;
  }

  // QUERYBOX on a terminal: the title on a line, the prompt, and a line read
  // by the line editor (stars for a password). Ctrl+D on an empty line
  // cancels, as the end of the input does.
  DialogAnswer AskText(const TextRequest& request, std::string& answer) override {
    if (!IsConsole(0)) return DialogAnswer::kUnavailable;
    std::string question(request.title);
    question += '\n';
    question += request.prompt;
    if (!request.prompt.empty()) question += ' ';
    WriteHandle(QuestionHandle(), question);
    answer = request.initial;
    uint32_t flags = kEditCountCharacters;
    if (!answer.empty()) flags |= kEditKeepText;
    if (request.password) flags |= kEditStars;
    return EditLine(answer, request.limit, flags) == 0 ? DialogAnswer::kCancel : DialogAnswer::kOk;
  }

 private:
  static constexpr int kBreakKey = 3;

  // A question goes where the user sees it: to standard error when only the
  // output is redirected.
  int QuestionHandle() { return !IsConsole(1) && IsConsole(2) ? 2 : 1; }

  // The terminal's size changed: the buffer takes the new size (counted for
  // the line editor when it differs).
  void TakeResize() {
    resizes_ = platform::TerminalResizeCount();
    const platform::TerminalSize size = platform::TerminalSizeOf(IsConsole(1) ? 1 : 0);
    if (size.columns <= 0 || size.rows <= 0) return;
    if (size.columns == size_.columns && size.rows == size_.rows) return;
    size_ = size;
    ScreenSetTerminalSize(size.columns, size.rows);
    CountConsoleResize();
  }

  int known_[3] = {0, 0, 0};  // 0 unknown, 1 console, 2 not
  bool sized_ = false;
  platform::TerminalSize size_;  // the size the buffer was given last
  unsigned resizes_ = 0;         // the terminal's size changes taken
};

PlainConsole gPlain;

}  // namespace

FrontEnd& PlainFrontEnd() { return gPlain; }
ScreenClient& PlainScreenClient() { return gPlain; }

}  // namespace crvn
