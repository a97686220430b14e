// Start-up, the command loop and the exit.

#include <string>
#include <vector>

#include "platform/child.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/process.h"
#include "shell/base/brk.h"
#include "shell/base/country.h"
#include "shell/base/frontend.h"
#include "shell/base/line_editor.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/title.h"
#include "shell/batch/batch.h"
#include "shell/config/inifile.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/console/screen.h"
#include "shell/files/navigation.h"
#include "shell/interp/commands.h"
#include "shell/interp/execute.h"
#include "shell/interp/redirect.h"
#include "shell/interp/shell.h"
#include "shell/stores/history.h"
#include "shell/stores/stores.h"

namespace crvn {

namespace {

constexpr const char* kIniName = "crvnos2.ini";
constexpr const char* kInstallFile = "_CVINST.BTM";
constexpr const char* kNotice = "A command shell for the desktop.";

bool IsSwitchStart(char c) { return c == static_cast<char>(gOptions->SwitchChar) || c == '-'; }

// One argument of the tail: up to a blank outside double quotes.
size_t ArgumentEnd(std::string_view text, size_t start) {
  bool quoted = false;
  size_t i = start;
  for (; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (!quoted && IsBlank(text[i])) break;
  }
  return i;
}

// The entries of `directory` that are the start-up or the exit file in
// another case. A transient shell looks for its exit file a moment after its
// start-up file, in the same directories: it asks for both at once and reads
// each directory once. The answer for a large directory (the executable's
// may be /usr/bin) is kept in the runtime directory while the directory stays
// as it was.
std::vector<std::string> CaseVariants(const std::string& directory) {
  struct Answer {
    std::string directory;
    std::vector<std::string> entries;
  };
  static std::vector<Answer> answers;
  if (gShell.transient)
    for (const Answer& answer : answers)
      if (answer.directory == directory) return answer.entries;
  std::vector<std::string> names;
  for (const std::string& base : {gShell.startFile, gShell.exitFile})
    for (const char* extension : {".btm", ".cmd", ".bat"}) names.push_back(base + extension);
  static const std::string cache = platform::PrivateRuntimeFile("crvnos2-startup.cache");
  std::erase_if(answers, [&](const Answer& answer) { return answer.directory == directory; });
  answers.push_back({directory, platform::EntriesIgnoringCase(directory, names, cache)});
  return answers.back().entries;
}

// The start-up or exit batch file in `directory`: its name with a batch
// extension, in the case it is stored in. The exact names are looked up
// first; only when none is there is a name that differs in case taken.
std::string FindStartupFile(const std::string& directory, const std::string& name) {
  if (directory.empty()) return {};
  const std::string names[] = {name + ".btm", name + ".cmd", name + ".bat"};
  for (const std::string& candidate : names) {
    std::string path = platform::JoinPath(directory, candidate);
    if (platform::IsRegularFile(path)) return path;
  }
  const std::vector<std::string> entries = CaseVariants(directory);
  for (const std::string& candidate : names)
    for (const std::string& entry : entries)
      if (EqualsNoCase(entry, candidate)) {
        std::string path = platform::JoinPath(directory, entry);
        if (platform::IsRegularFile(path)) return path;
      }
  return {};
}

std::string ShellDirectory() { return platform::DirectoryOf(gShell.executablePath); }

// `//directive=value` on the shell's command line.
void ApplyStartupDirective(std::string_view argument) {
  LocateIniFile();
  std::string line(argument.substr(2));
  std::string message;
  const int result = ApplyDirective(line, *gOptions, false, false, message);
  if (result == kDirectiveInclude) {
    if (!ReadIniFile(line)) ReportErrorBox(kMsgCommandLineDirective, argument);
  } else if (result == 1) {
    ReportErrorBox(kMsgCommandLineDirective, argument);
  }
}

// Parses the shell's own arguments; returns the first command.
std::string ParseShellArguments(const std::string& tail) {
  size_t position = 0;
  while (true) {
    while (position < tail.size() && IsBlank(tail[position])) ++position;
    if (position >= tail.size()) return {};
    const size_t end = ArgumentEnd(tail, position);
    const std::string_view argument = std::string_view(tail).substr(position, end - position);

    if (argument[0] == '@') {
      if (!ReadIniFile(std::string(argument))) return tail.substr(position);
      gShell.iniLocated = true;
      position = end;
      continue;
    }
    if (!IsSwitchStart(argument[0]) || IsAbsolutePathArgument(argument))
      return tail.substr(position);
    if (argument.size() > 2 && IsSwitchStart(argument[1]) && argument[0] == argument[1] &&
        argument[0] != '-') {
      ApplyStartupDirective(argument);
      position = end;
      continue;
    }
    const char letter = argument.size() > 1 ? static_cast<char>(argument[1] & ~0x20) : '\0';
    if (letter == 'C') {
      gShell.transient = true;
      if (argument.size() > 2) return tail.substr(position + 2);
      // "/C crvnos2": the shell itself names no command.
      size_t next = end;
      while (next < tail.size() && IsBlank(tail[next])) ++next;
      const size_t nextEnd = ArgumentEnd(tail, next);
      std::string nextWord = tail.substr(next, nextEnd - next);
      if (!nextWord.empty() && !BatchActive() &&
          EqualsNoCase(platform::FileNameOf(nextWord), gShell.shellFileName)) {
        gShell.transient = false;
        position = nextEnd;
        continue;
      }
      position = end;
      continue;
    }
    if (letter == 'K') {
      gShell.keepRunning = true;
      if (argument.size() > 2 && static_cast<unsigned char>(argument[2]) > ' ')
        return tail.substr(position + 2);
      position = end;
      continue;
    }
    if (letter == 'L') {
      const std::string_view which = argument.substr(2);
      if (which.empty()) {
        gOptions->LocalAliases = gOptions->LocalHistory = gOptions->LocalDirHistory = 1;
      } else if (EqualsNoCase(which, "A")) {
        gOptions->LocalAliases = 1;
      } else if (EqualsNoCase(which, "D")) {
        gOptions->LocalDirHistory = 1;
      } else if (EqualsNoCase(which, "H")) {
        gOptions->LocalHistory = 1;
      } else {
        ReportErrorBox(platform::kErrorInvalidParameter, argument);
      }
      position = end;
      continue;
    }
    if (argument[0] == '-') return tail.substr(position);
    ReportErrorBox(platform::kErrorInvalidParameter, argument);
    position = end;
  }
}

// The Window setting: 0 Auto, 1 Yes, 2 No.
enum : uint8_t { kWindowAuto = 0, kWindowYes = 1, kWindowNo = 2 };

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = platform::ProcessEnv(name);
    if (value && *value) return true;
  }
  return false;
}

void OpenWindowIfWanted(const FrontEnds& frontEnds, int* argc, char** argv) {
  const uint8_t setting = gOptions->Window;
  // A pipe's right side never opens a window.
  if (setting == kWindowNo || platform::ProcessEnv("CV2PIPE")) return;
  if (setting == kWindowAuto && (gShell.transient || !platform::IsTerminal(0) || !DisplayNamed()))
    return;
  if (!frontEnds.openWindow) return;
  const WindowFrontEnd window = frontEnds.openWindow(argc, argv);
  if (!window.frontEnd) {
    // Asked for explicitly: say why the shell stays without a window.
    if (setting == kWindowYes) PrintErr("%s\n", window.failure);
    return;
  }
  SetFrontEnd(window.frontEnd);
  SetScreenClient(window.screenClient);
}

void RunInstallFile() {
  const std::string install = platform::FindNameIgnoringCase(ShellDirectory(), {kInstallFile});
  if (install.empty()) return;
  std::string line;
  FormatText(line, "%s %s %c %u", install, "2.01", 'A', 119);
  ExecuteLine(line, 0);  // without history echo
}

}  // namespace

void PrintBanner() {
  PrintOut("\n%s   OS/2 Version is %s\n%s\n", ProductCaption(), SystemVersionText(), kNotice);
}

namespace {

void CommandLoop() {
  while (true) {
    try {
      if (gShell.transient) {
        CloseAllBatchFrames();
        gShell.BreakState = 0;
        ExitShell();
      }
      gShell.BreakState = 0;
      gOptions->SingleStep = 0;
      ShowPrompt();
      std::string line;
      // Typed at the console, the line is edited with history recall,
      // completion and the popups; from a file or a pipe it is read.
      const size_t consumed = IsConsole(kStdIn) ? EditLine(line, kLineLimit, kEditCommandLine)
                                                : ReadLine(kStdIn, line, kLineLimit);
      if (!line.empty()) {
        AddToHistory(line);
        ExecuteLine(line, kLineInteractive | kLineEchoState);
        continue;
      }
      // The end of the input (a file, a pipe, or Ctrl+D at a terminal).
      if (consumed == 0) {
        CloseAllBatchFrames();
        gShell.BreakState = 0;
        ExitShell();
      }
    } catch (const BreakUnwinding&) {
      // Abandoned: the next pass clears the break and shows the prompt.
    }
  }
}

}  // namespace

std::string JoinCommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    std::string_view argument = argv[i];
    const bool quote = argument.find_first_of(" \t") != std::string_view::npos;
    if (quote) tail += '"';
    tail += argument;
    if (quote) tail += '"';
  }
  return tail;
}

std::string StripEnclosingQuotes(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  // The first argument with its quotes removed.
  const size_t end = ArgumentEnd(text, 0);
  std::string first;
  for (char c : text.substr(0, end))
    if (c != '"') first += c;
  if (!first.empty() && platform::PathExists(first)) return std::string(text);
  return std::string(text.substr(1, text.size() - 2));
}

void LocateIniFile() {
  if (gShell.iniLocated) return;
  gShell.iniLocated = true;
  // A file that is not there is not opened as a stream: that alone would
  // build the C++ library's locale, a tenth of a transient shell's start.
  const std::string beside = platform::JoinPath(ShellDirectory(), kIniName);
  if (platform::IsRegularFile(beside) && ReadIniFile(beside)) return;
  const std::string personal = platform::JoinPath(platform::ConfigDirectory(), kIniName);
  if (platform::IsRegularFile(personal) && ReadIniFile(personal)) return;
  gShell.iniFileName = personal;  // where a later write creates it
}

void RunStartupFile(const std::string& name) {
  std::string found;
  const std::string_view startPath = gOptions->Text(gOptions->CVStartPath);
  if (!startPath.empty()) {
    found = FindStartupFile(std::string(startPath), name);
  } else {
    found = FindStartupFile(ShellDirectory(), name);
    if (found.empty()) found = FindStartupFile(platform::ConfigDirectory(), name);
  }
  if (found.empty()) return;

  const int savedErrorLevel = gShell.ErrorLevel;
  const bool savedRunning = gShell.runningStartFile;
  gShell.runningStartFile = true;
  struct Restore {
    int errorLevel;
    bool running;
    ~Restore() {
      gShell.ErrorLevel = errorLevel;
      gShell.runningStartFile = running;
    }
  } restore{savedErrorLevel, savedRunning};
  RunBatchFileToEnd(found, found, gShell.commandTail);
}

void ExitShell() {
  PumpMessages(false);
  if (++gShell.exitCounter == 1) {
    try {
      RunStartupFile(gShell.exitFile);
    } catch (const BreakUnwinding&) {
      // A break in the exit file ends it; the shell still exits.
    }
  }
  ActiveFrontEnd().ShellEnding();
  DetachSharedStores();
  platform::ExitProcess(gShell.ErrorLevel & 0xFF);
}

void TerminateShell() {
  DetachSharedStores();
  platform::ExitProcess(3);
}

int ShellMain(int argc, char** argv, const FrontEnds& frontEnds) {
  // A fresh state, no batch file running.
  InitOptions(*gOptions);
  gBatchLevel = -1;
  // The country settings and the texts formed from them.
  ApplySettings();
  // The process's facts.
  gShell.executablePath = platform::ExecutablePath();
  if (gShell.executablePath.empty()) gShell.executablePath = platform::AbsolutePath(argv[0]);
  gShell.shellFileName = platform::FileNameOf(gShell.executablePath);
  gShell.processId = platform::ProcessId();
  gShell.sessionId = platform::SessionId();
  platform::InstallBreakHandler();
  InstallTreeIndex();
  platform::IgnoreBrokenPipeSignal();
  SetFrontEnd(frontEnds.plain);
  SetScreenClient(frontEnds.plainScreen);
  LoadEnvironment();

  // This shell's number; a shell started from a running shell takes its
  // options, and then the INI file its parent names for it (not the default).
  if (NumberShellAndInherit()) {
    ApplySettings();
    gShell.iniLocated = true;
    const std::string_view next = gOptions->Text(gOptions->NextINIFile);
    if (!next.empty()) ReadIniFile(std::string(next));
  }

  // The command tail without one pair of enclosing quotes.
  gShell.commandTail = StripEnclosingQuotes(JoinCommandTail(argc, argv));
  // The shell's own arguments; the rest is the first command.
  std::string firstCommand = ParseShellArguments(gShell.commandTail);
  // The window, when the shell is interactive at a desktop (or is told to).
  // The INI file, then the window (the INI file may choose the front
  // end), and the title (a transient shell leaves the title of the terminal
  // it runs in alone).
  LocateIniFile();
  OpenWindowIfWanted(frontEnds, &argc, argv);
  SetShellTitle(std::nullopt);
  // Show the tail and wait, for debugging a shell's start.
  if (gOptions->Debug & 1) {
    PrintErr("%s tail is:  [%s]\nPress any key to continue ...", "Corvane for OS/2",
             gShell.commandTail);
    ActiveFrontEnd().ReadConsoleKey();
  }
  // Settings that the INI file may have changed.
  ApplySettings();
  if (gOptions->DuplicateBugs) {
    const int row = LookupCommand("IF", true);
    SetCommandFlags(row, CommandFlags(row) | kWholeLine);
  }
  // The shared stores: an interactive shell takes them now, a transient one
  // when it first needs them.
  AttachSharedStores(!gShell.transient);
  // A shell started for a pipe's right side takes over the batch state.
  const bool pipeChild = AttachPipeBlock();

  try {
    // The banner.
    if (!gShell.transient) PrintBanner();
    // The install file and the start-up file.
    if (!gShell.transient) RunInstallFile();
    RunStartupFile(gShell.startFile);
    // The first command.
    size_t start = 0;
    while (start < firstCommand.size() && IsBlank(firstCommand[start])) ++start;
    firstCommand.erase(0, start);
    if (!firstCommand.empty()) {
      firstCommand = StripEnclosingQuotes(firstCommand);
      ArmPipeHandBack(pipeChild);
      ExecuteLine(firstCommand, gShell.transient ? 0 : kLineInteractive | kLineEchoState);
      ArmPipeHandBack(false);
    }
  } catch (const BreakUnwinding&) {
    // A break during start-up: the loop takes over (a transient shell ends).
  }
  CommandLoop();
  return gShell.ErrorLevel;
}

}  // namespace crvn
