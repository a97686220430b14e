// The plain front end: no screen layer. A standard handle is the console only
// when it is a terminal; console output carries colours as SGR sequences.

#include <cerrno>
#include <string>

#include "platform/io.h"
#include "platform/process.h"
#include "shell/core/brk.h"
#include "shell/core/frontend.h"
#include "shell/core/shell.h"

namespace crvn {

namespace {

// Text attribute colours (blue in bit 0, red in bit 2) in the terminal's
// order (red in bit 0, blue in bit 2).
constexpr int kSgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class PlainConsole final : public FrontEnd {
 public:
  void Pump(bool) override {
    if (platform::TerminateSignalPending()) TerminateShell();
    if (platform::TakeBreakSignal()) HandleCtrlC();
  }

  bool IsConsole(int fd) override {
    if (fd < 0 || fd > 2) return platform::IsTerminal(fd);
    if (known_[fd] == 0) known_[fd] = platform::IsTerminal(fd) ? 1 : 2;
    return known_[fd] == 1;
  }

  void HandlesChanged() override { known_[0] = known_[1] = known_[2] = 0; }

  void WriteConsole(int fd, std::string_view text, int attribute) override {
    if (attribute <= 0) {
      platform::WriteAll(fd, text);
      return;
    }
    std::string coloured = "\x1b[";
    const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    coloured += (foreground & 8) ? "1;" : "22;";
    if (attribute & 0x80) coloured += "5;";
    coloured += std::to_string(30 + kSgrColour[foreground & 7]);
    coloured += ';';
    coloured += std::to_string(40 + kSgrColour[background]);
    coloured += 'm';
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

  int ReadConsoleKey() override {
    while (true) {
      Pump(false);
      const int key = platform::ReadTerminalKey(0);
      if (key != -2) return key;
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
  }

 private:
  int known_[3] = {0, 0, 0};  // 0 unknown, 1 console, 2 not
};

PlainConsole gPlain;
FrontEnd* gActive = &gPlain;

}  // namespace

FrontEnd& PlainFrontEnd() { return gPlain; }
FrontEnd& ActiveFrontEnd() { return *gActive; }
void SetFrontEnd(FrontEnd* frontEnd) { gActive = frontEnd ? frontEnd : &gPlain; }

}  // namespace crvn
