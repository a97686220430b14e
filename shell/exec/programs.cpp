#include "shell/exec/programs.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/elf.h"
#include "platform/errors.h"
#include "platform/io.h"
#include "platform/process_spawn.h"
#include "shell/base/ascii.h"
#include "shell/base/batch_context.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/config/inifile.h"
#include "shell/config/options.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"

namespace crvn {

bool gProgramsAllowed = true;

std::string FindProgram(std::string_view name) {
  if (!gProgramsAllowed) return {};
  const std::string path = GetEnvironmentValue("PATH").value_or("");
  return platform::FindExecutable(std::string(name), path);
}

// The tail a "b c"d "" gives three words: a, then b cd, then an empty one, since a word is stored
// even if only quotes made it up. A quote left open runs to the end of the tail.
std::vector<std::string> SplitProgramArguments(std::string_view tail) {
  std::vector<std::string> words;
  size_t i = 0;
  while (true) {
    while (i < tail.size() && IsBlank(tail[i])) ++i;
    if (i >= tail.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < tail.size() && (quoted || !IsBlank(tail[i])); ++i) {
      if (tail[i] == '"')
        quoted = !quoted;
      else
        word += tail[i];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// ChildEnded is asked before each wait, so a child that is already gone costs no wait; it also
// fills in the code.
int WaitForChildEnd(platform::Child& child) {
  int code = 0;
  while (!platform::ChildEnded(child, code)) {
    const int handle = platform::ChildEndHandle(child);
    if (handle >= 0) {
      ActiveFrontEnd().WaitForHandle(handle);
    } else {
      // A kernel without pidfds: look again shortly.
      PumpMessages(false);
      platform::SleepMilliseconds(5);
    }
  }
  ActiveFrontEnd().ShowProgramOutput();
  return code;
}

namespace {

// A break leaves a program running: it is interrupted as Ctrl+C at a
// terminal would, and killed (with everything it started) when it is still
// running a moment later, which it says.
constexpr int kInterruptGraceMs = 500;
struct ChildGuard {
  platform::Child& child;
  ~ChildGuard() {
    if (child.pid <= 0) return;
    platform::InterruptChildGroup(child);
    int code = 0;
    if (platform::ChildEndedWithin(child, kInterruptGraceMs, code)) return;
    platform::KillChildGroup(child);
    platform::ReapChild(child);
    PrintErr("External process cancelled by a Ctrl+Break or another process\n");
  }
};

// The environment a started program gets.
std::vector<std::string> ProgramEnvironment() {
  return ActiveFrontEnd().ProgramEnvironment(ChildEnvironment());
}

// Programs that take over the whole screen: in the window they get a
// terminal window of their own unless [TTYApps] says otherwise.
constexpr std::string_view kFullScreenPrograms[] = {
    "emacs", "htop",   "less", "man", "mc", "more", "nano",
    "nvim",  "screen", "tmux", "top", "vi", "vim",
};

// Libraries that only a program with windows of its own needs.
constexpr std::string_view kWindowSystemLibraries[] = {
    "libX11.so",   "libxcb.so",   "libwayland-client.so", "libQt5Gui.so",   "libQt6Gui.so",
    "libgtk-3.so", "libgtk-4.so", "libgtk-x11-2.0.so",    "libSDL2-2.0.so", "libgdk-3.so",
};

// The [TTYApps] section of the INI file in use, read again when the file
// changes: a program's full name, file name or directory, and "OS2,1" (run
// in the window) or another number (a terminal window of its own).
std::optional<bool> CapturedByTtyApps(const std::string& path) {
  static std::string file;
  static platform::FileVersion version;
  static std::vector<std::pair<std::string, std::string>> entries;
  platform::FileVersion now;
  if (gShell.iniFileName.empty() || !platform::VersionOfPath(gShell.iniFileName, now)) {
    entries.clear();
    file.clear();
  } else if (file != gShell.iniFileName || !(version == now)) {
    file = gShell.iniFileName;
    version = now;
    entries = ReadIniSection(file, "TTYApps");
  }
  if (entries.empty()) return std::nullopt;
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  const std::string directory = slash == 0 ? std::string("/") : path.substr(0, slash);
  for (const std::string& key : {path, name, directory}) {
    for (const auto& [entry, value] : entries) {
      std::string trimmed = entry;
      while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\'))
        trimmed.pop_back();
      if (trimmed != key) continue;
      const size_t comma = value.find(',');
      return comma != std::string::npos && std::string_view(value).substr(comma + 1) == "1";
    }
  }
  return std::nullopt;
}

bool IsDesktopEntry(std::string_view path) {
  return path.size() > 8 && EqualsNoCase(path.substr(path.size() - 8), ".desktop");
}

}  // namespace

bool RunsWindowsOfItsOwn(const std::string& path);

namespace {

ProgramKind KindOf(const std::string& path) {
  if (IsDesktopEntry(path)) return ProgramKind::WindowSystem;
  if (const std::optional<bool> captured = CapturedByTtyApps(path))
    return *captured ? ProgramKind::Text : ProgramKind::FullScreen;
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  for (std::string_view program : kFullScreenPrograms)
    if (name == program) return ProgramKind::FullScreen;
  return RunsWindowsOfItsOwn(path) ? ProgramKind::WindowSystem : ProgramKind::Text;
}

}  // namespace

ProgramKind ProgramKindOf(const std::string& path) { return KindOf(path); }

namespace {

// The command a .desktop file starts: its Exec line, the field codes (%f,
// %u, ...) left out.
std::vector<std::string> DesktopEntryCommand(const std::string& path) {
  std::string exec;
  for (const auto& [key, value] : ReadIniSection(path, "Desktop Entry"))
    if (key == "Exec") exec = value;
  std::string cleaned;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%' && i + 1 < exec.size()) {
      if (exec[i + 1] == '%') cleaned += '%';
      ++i;
      continue;
    }
    cleaned += exec[i];
  }
  return SplitProgramArguments(cleaned);
}

// Reports why a program could not be started: a script whose interpreter
// is missing names the interpreter.
int ReportStartFailure(int error, const std::string& path) {
  if (error == ENOENT) {
    const std::string interpreter = platform::InterpreterLine(path);
    if (!interpreter.empty())
      return ReportError(platform::kErrorFileNotFound,
                         interpreter.substr(0, interpreter.find_first_of(" \t")));
  }
  return ReportError(platform::Os2ErrorFromErrno(error), path);
}

// Starts a program that outlives the command (not waited for). 0 or 2.
int StartUnwaited(const platform::ChildStart& child, bool keepOutput) {
  platform::DetachedStart start;
  start.program = child.program;
  start.arguments = child.arguments;
  start.environment = ProgramEnvironment();
  start.keepOutput = keepOutput;
  if (!platform::SpawnDetached(start, nullptr)) return ReportStartFailure(errno, child.program);
  return 0;
}

// Starts a child and waits for its end with the pump running.
int StartAndWait(platform::ChildStart& start, bool environmentGiven = false) {
  if (!environmentGiven) start.environment = ProgramEnvironment();
  // A shell that runs a pipe's right side is killed as a group: its programs
  // stay in that group.
  start.ownGroup = !gShell.pipeRightSide;
  if (platform::IsTerminal(kStdIn)) start.terminal = kStdIn;
  platform::Child child;
  bool started = platform::StartChild(start, child);
  const int error = started ? 0 : errno;
  // A file of commands without an interpreter line is a script for the
  // system's shell, as every shell on the system runs it.
  if (!started && error == ENOEXEC) {
    platform::ChildStart script = start;
    script.program = "/bin/sh";
    script.arguments.insert(script.arguments.begin(), "sh");
    script.arguments[1] = start.program;
    started = platform::StartChild(script, child);
  }
  if (!started) return ReportStartFailure(error, start.program);
  const bool hadTerminal = child.terminal >= 0;
  ChildGuard guard{child};
  const int code = WaitForChildEnd(child);
  // Ctrl+C at the terminal went to the program alone: the shell breaks too.
  if (hadTerminal && code == 128 + platform::kInterruptSignal) HandleCtrlC();
  return code;
}

// A terminal emulator program, or "".
std::string TerminalEmulator() {
  for (const char* name : {"x-terminal-emulator", "xterm"})
    if (std::string found = FindProgram(name); !found.empty()) return found;
  return {};
}

}  // namespace

int RunProgramWaiting(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  platform::ChildStart start;
  start.program = arguments[0];
  start.arguments = arguments;
  start.environment = environment;
  return StartAndWait(start, true);
}

bool RunsWindowsOfItsOwn(const std::string& path) {
  if (IsDesktopEntry(path)) return true;
  for (const std::string& library : platform::NeededLibraries(path))
    for (std::string_view windowing : kWindowSystemLibraries)
      if (library.starts_with(windowing)) return true;
  return false;
}

int RunProgram(const std::string& path, std::string_view typedName, std::string_view tail) {
  platform::ChildStart start;
  start.program = path;
  start.arguments = SplitProgramArguments(tail);
  start.arguments.insert(start.arguments.begin(), std::string(typedName));
  // In the window a program that draws windows of its own is not waited for
  // at the prompt (unless ExecWait), and a full-screen text program gets a
  // terminal window of its own. At a terminal every program is waited for.
  if (!ActiveFrontEnd().WindowFrontEndActive()) return StartAndWait(start);
  switch (KindOf(path)) {
    case ProgramKind::WindowSystem:
      if (IsDesktopEntry(path)) {
        std::vector<std::string> command = DesktopEntryCommand(path);
        if (command.empty()) return ReportError(platform::kErrorFileNotFound, path);
        start.program = FindProgram(command[0]);
        if (start.program.empty()) return ReportError(kMsgUnknownCommand, command[0]);
        command.insert(command.end(), start.arguments.begin() + 1, start.arguments.end());
        start.arguments = std::move(command);
      }
      if (!BatchActive() && !gOptions->ExecWait) return StartUnwaited(start, false);
      return StartAndWait(start);
    case ProgramKind::FullScreen: {
      const std::string terminal = TerminalEmulator();
      if (terminal.empty()) {
        PrintErr("No terminal window (x-terminal-emulator, xterm) for %s: it runs in this one\n",
                 typedName);
        return StartAndWait(start);
      }
      std::vector<std::string> arguments = {terminal, "-e", path};
      arguments.insert(arguments.end(), start.arguments.begin() + 1, start.arguments.end());
      start.program = terminal;
      start.arguments = std::move(arguments);
      return StartAndWait(start);
    }
    case ProgramKind::Text: break;
  }
  return StartAndWait(start);
}

int RunHelperProgram(const std::vector<std::string>& arguments, int input, int output, int error) {
  if (arguments.empty()) return -1;
  platform::ChildStart start;
  // Only the file to start comes from PATH: the program still gets the name as given for its
  // argv[0].
  start.program = FindProgram(arguments[0]);
  if (start.program.empty()) return -1;
  start.arguments = arguments;
  start.environment = ChildEnvironment();
  start.standard[0] = input;
  start.standard[1] = output;
  start.standard[2] = error;
  platform::Child child;
  if (!platform::StartChild(start, child)) return -1;
  ChildGuard guard{child};
  return WaitForChildEnd(child);
}

}  // namespace crvn
