// START and DETACH: programs and shells that run beside this one.
//
// On Linux a "session" is a process of its own: a text program STARTed
// without /N gets a terminal window of its own (x-terminal-emulator, which
// Debian's terminal programs all provide, else xterm), a program with
// windows of its own simply starts, and START of a batch file or of no
// program opens a new shell window. Only /WAIT waits; everything else is
// started detached (a new session, never a zombie of this shell).

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/process_spawn.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/batch_context.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/exec/programs.h"
#include "shell/exec/search.h"
#include "shell/interp/commands.h"
#include "shell/interp/handlers.h"
#include "shell/stores/aliases.h"
#include "shell/stores/stores.h"
#include "shell/vars/expand.h"

namespace crvn {

namespace {

constexpr size_t kTitleLimit = 60;

// How a started program was found.
struct Found {
  std::string path;
  bool batch = false;
};

std::optional<Found> FindStarted(const std::string& word) {
  const ProgramSearch search = SearchExecutable(word);
  if (search.found.empty()) {
    if (!search.refused.empty())
      ReportError(platform::Os2ErrorFromErrno(search.refusedError), search.refused);
    else
      ReportError(kMsgUnknownCommand, word);
    return std::nullopt;
  }
  Found found;
  found.path = search.found;
  found.batch = IsBatchFileName(found.path) || AssociationOf(found.path).has_value();
  return found;
}

// Starts `arguments` detached; its process id, or -1 after a report.
int StartDetached(const std::vector<std::string>& arguments, bool keepOutput,
                  const std::vector<std::string>& environment) {
  platform::DetachedStart start;
  start.program = arguments[0];
  start.arguments = arguments;
  start.environment = environment;
  start.keepOutput = keepOutput;
  int pid = -1;
  if (!platform::SpawnDetached(start, &pid)) {
    ReportError(platform::Os2ErrorFromErrno(errno), arguments[0]);
    return -1;
  }
  return pid;
}

// The first word of `text` (quotes removed) and where the rest begins.
std::string WordOf(std::string_view text, size_t& rest) {
  size_t i = 0;
  bool quoted = false;
  std::string word;
  for (; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsBlank(text[i])) break;
    word += text[i];
  }
  rest = i;
  return word;
}

// ---------------------------------------------------------------------------
// START

struct StartRequest {
  std::string title;
  bool wait = false, close = false, direct = false, invisible = false, tty = false;
  bool fullScreen = false, defaultEnvironment = false;
  std::string windowState;  // "Maximize", "Minimize", "Custom"
  std::string position;     // x,y,w,h for Custom
  std::vector<std::string> localLists;
  std::string command;        // the program and its parameters (may be empty)
  bool programGiven = false;  // /PGM: the next word is the program
};

// Reads START's title and switches; false after a report.
bool ReadStartSwitches(std::string_view text, StartRequest& request) {
  bool titleSeen = false;
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) return true;
    if (text[i] == '"' && !titleSeen && !request.programGiven) {
      const size_t close = text.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      request.title = std::string(text.substr(i + 1, std::min(end - i - 1, kTitleLimit)));
      titleSeen = true;
      i = close == std::string_view::npos ? text.size() : close + 1;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string word(text.substr(i, end - i));
    // A word like /usr/bin/prog is the program, not a switch.
    if (text[i] != '/' || request.programGiven || !IsSwitchWord(word)) {
      request.command = std::string(text.substr(i));
      return true;
    }
    std::string name = word.substr(1);
    for (char& c : name) c = AsciiUpper(c);
    i = end;
    const auto notHere = [&] {
      PrintErr("START %s: not available on this system\n", word);
      return false;
    };
    if (name.starts_with("POS=")) {
      unsigned x, y, w, h;
      char extra;
      if (std::sscanf(name.c_str() + 4, "%u,%u,%u,%u%c", &x, &y, &w, &h, &extra) != 4) {
        ReportError(platform::kErrorInvalidParameter, word);
        return false;
      }
      request.windowState = "Custom";
      request.position = name.substr(4);
    } else if (name == "WAIT") {
      request.wait = true;
    } else if (name == "C") {
      request.close = true;
    } else if (name == "K") {
      request.close = false;
    } else if (name == "N") {
      request.direct = true;
    } else if (name == "I") {
      request.defaultEnvironment = true;
    } else if (name == "INV") {
      request.invisible = true;
    } else if (name == "TTY") {
      request.tty = true;
    } else if (name == "FS") {
      request.fullScreen = true;
    } else if (name == "MAX") {
      request.windowState = "Maximize";
    } else if (name == "MIN") {
      request.windowState = "Minimize";
    } else if (name == "PGM") {
      request.programGiven = true;
    } else if (name == "WIN" || name == "PM" || name[0] == 'B' || name[0] == 'F') {
      // Windowed, window-system, background and foreground starts are what
      // a Linux desktop does anyway.
    } else if (name == "L" || name == "LA" || name == "LD" || name == "LH") {
      request.localLists.push_back("/" + name);
    } else if (name == "DOS" || name.starts_with("DOS=") || name.starts_with("WIN3") ||
               name.starts_with("ICON=")) {
      return notHere();
    } else {
      ReportError(platform::kErrorInvalidParameter, word);
      return false;
    }
  }
}

// The arguments of a new shell: the local-list switches, the window's
// directives, and /C or /K with the command.
std::vector<std::string> ShellArguments(const StartRequest& request, bool window) {
  std::vector<std::string> arguments = {gShell.executablePath};
  if (window) arguments.push_back("//Window=Yes");
  if (!request.windowState.empty()) arguments.push_back("//WindowState=" + request.windowState);
  if (!request.position.empty()) {
    unsigned x = 0, y = 0, w = 0, h = 0;
    std::sscanf(request.position.c_str(), "%u,%u,%u,%u", &x, &y, &w, &h);
    arguments.push_back("//WindowX=" + std::to_string(x));
    arguments.push_back("//WindowY=" + std::to_string(y));
    arguments.push_back("//WindowWidth=" + std::to_string(w));
    arguments.push_back("//WindowHeight=" + std::to_string(h));
  }
  for (const std::string& list : request.localLists) arguments.push_back(list);
  if (!request.command.empty()) {
    arguments.push_back(request.close ? "/C" : "/K");
    arguments.push_back(request.command);
  }
  return arguments;
}

// A terminal emulator running `command`, titled; empty when there is none.
std::vector<std::string> InTerminalWindow(const std::vector<std::string>& command,
                                          const std::string& title) {
  std::string terminal;
  for (const char* name : {"x-terminal-emulator", "xterm"}) {
    terminal = FindProgram(name);
    if (!terminal.empty()) break;
  }
  if (terminal.empty()) return {};
  std::vector<std::string> arguments = {terminal};
  if (!title.empty()) {
    arguments.push_back("-T");
    arguments.push_back(title);
  }
  arguments.push_back("-e");
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

bool DisplayReachable() {
  const auto named = [](const char* name) {
    const char* value = platform::ProcessEnv(name);
    return value && *value;
  };
  return ActiveFrontEnd().WindowFrontEndActive() || named("DISPLAY") || named("WAYLAND_DISPLAY");
}

// Runs what START prepared: waits with /WAIT (the exit code is the result),
// otherwise starts it detached (0).
int Launch(const std::vector<std::string>& arguments, const StartRequest& request) {
  const std::vector<std::string> environment =
      request.defaultEnvironment ? platform::ProcessEnvironment() : ChildEnvironment();
  if (!request.wait) return StartDetached(arguments, !request.invisible, environment) < 0 ? 2 : 0;
  return RunProgramWaiting(arguments, environment);
}

}  // namespace

int CmdStart(int, char**) {
  StartRequest request;
  if (!ReadStartSwitches(CurrentArgumentText(), request)) return 2;
  while (!request.command.empty() && IsBlank(request.command.back())) request.command.pop_back();

  // START without a program, or of a batch file: a new shell window (a new
  // shell in a terminal window when this one has none).
  size_t rest = 0;
  const std::string word = WordOf(request.command, rest);
  std::optional<Found> found;
  const bool internal = !request.programGiven && !word.empty() && word[0] != '*' &&
                        (LookupCommand(word) >= 0 || FindAlias(word).has_value());
  if (!word.empty() && !internal) {
    found = FindStarted(word[0] == '*' ? word.substr(1) : word);
    if (!found) return 2;
  }
  if (request.tty && found && !found->batch) {
    // Run here, in this console, as a typed command would.
    return RunProgram(found->path, word,
                      SkipBlanks(std::string_view(request.command).substr(rest)));
  }
  if (word.empty() || internal || found->batch || !request.direct) {
    const bool programWindow = found && !found->batch && !internal;
    if (!DisplayReachable()) {
      PrintErr("START: no display for a new window\n");
      return 2;
    }
    if (programWindow && !RunsWindowsOfItsOwn(found->path)) {
      // A text program in a terminal window of its own.
      std::vector<std::string> command = {found->path};
      for (std::string& argument :
           SplitProgramArguments(std::string_view(request.command).substr(rest)))
        command.push_back(std::move(argument));
      const std::vector<std::string> arguments = InTerminalWindow(command, request.title);
      if (arguments.empty()) {
        PrintErr("START: no terminal window program (x-terminal-emulator, xterm)\n");
        return 2;
      }
      return Launch(arguments, request);
    }
    if (!programWindow) {
      // A new shell window: the window of its own where there is a display
      // and the window module, else this shell's program in a terminal window.
      if (ActiveFrontEnd().WindowFrontEndActive() || !request.fullScreen)
        return Launch(ShellArguments(request, true), request);
      const std::vector<std::string> arguments =
          InTerminalWindow(ShellArguments(request, false), request.title);
      if (arguments.empty()) {
        PrintErr("START: no terminal window program (x-terminal-emulator, xterm)\n");
        return 2;
      }
      return Launch(arguments, request);
    }
  }
  // The program itself, started directly.
  std::vector<std::string> arguments = {found->path};
  for (std::string& argument :
       SplitProgramArguments(std::string_view(request.command).substr(rest)))
    arguments.push_back(std::move(argument));
  return Launch(arguments, request);
}

int CmdDetach(int, char**) {
  std::string text(TrimBlanks(CurrentArgumentText()));
  if (text.empty()) return ShowUsage("command");
  size_t rest = 0;
  const std::string word = WordOf(text, rest);
  std::vector<std::string> arguments;
  // A plain program with plain parameters starts directly; anything else
  // (a batch file, an internal command, separators or redirections) is run
  // by a shell of its own.
  const bool plainText = text.find_first_of("<>|&") == std::string::npos;
  if (plainText && LookupCommand(word) < 0 && !FindAlias(word)) {
    const ProgramSearch search = SearchExecutable(word);
    if (!search.found.empty() && !IsBatchFileName(search.found) && !AssociationOf(search.found)) {
      std::string parameters(SkipBlanks(std::string_view(text).substr(rest)));
      if (ExpandVariables(parameters, 0) != 0) return 2;
      if (parameters.find_first_of("<>|&") == std::string::npos) {
        arguments.push_back(search.found);
        for (std::string& argument : SplitProgramArguments(parameters))
          arguments.push_back(std::move(argument));
      }
    }
  }
  if (arguments.empty()) arguments = {gShell.executablePath, "/c", text};
  const int pid = StartDetached(arguments, true, ChildEnvironment());
  if (pid < 0) {
    gShell.ErrorLevel = 2;
    return 2;
  }
  PrintOut("The process ID is %u\n", static_cast<unsigned>(pid));
  return 0;
}

}  // namespace crvn
