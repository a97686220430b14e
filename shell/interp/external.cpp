#include "shell/interp/external.h"

#include <cerrno>
#include <string_view>

#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "platform/io.h"
#include "shell/base/ascii.h"
#include "shell/base/batch_context.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/title.h"
#include "shell/batch/batch.h"
#include "shell/config/options.h"
#include "shell/exec/programs.h"
#include "shell/exec/search.h"
#include "shell/interp/shell.h"
#include "shell/stores/aliases.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"

namespace crvn {

namespace {

constexpr size_t kCommandLimit = 1023;
constexpr int kUnknownCommandNesting = 10;
int gUnknownCommandDepth = 0;

// The program word: the command's first word up to a blank, the separator,
// a redirection, an unquoted back-quote or '='; quotes removed and escapes
// translated.
std::string ProgramWord(const std::string& command, size_t& end) {
  const char separator = static_cast<char>(gOptions->CommandSep);
  bool quoted = false;
  size_t i = 0;
  for (; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (IsBlank(c) || c == separator || c == '<' || c == '>' || c == '|' || c == '`' || c == '=')
      break;
  }
  end = i;
  std::string word;
  for (size_t j = 0; j < i; ++j)
    if (command[j] != '"') word += command[j];
  Unescape(word);
  return word;
}

bool HasWildcard(std::string_view word) {
  if (word.starts_with("[:")) word.remove_prefix(2);
  return word.find_first_of("[?*") != std::string_view::npos;
}

std::string Extension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash + 2))
    return {};
  std::string extension(path.substr(dot));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return extension;
}

std::string Quoted(const std::string& path) {
  return path.find_first_of(" \t,;&|<>()^\"'") == std::string::npos ? path : '"' + path + '"';
}

// A word that names nothing: the alias UNKNOWN_CMD gets the whole command,
// else "Unknown command".
int UnknownCommand(const std::string& command, const std::string& word) {
  if (FindAlias("UNKNOWN_CMD")) {
    if (gUnknownCommandDepth >= kUnknownCommandNesting) {
      gShell.ErrorLevel = 2;
      return ReportError(kMsgUnknownCmdLoop, command);
    }
    const std::string line = "UNKNOWN_CMD " + command;
    if (line.size() > kCommandLimit) return ReportError(kMsgCommandLineTooLong);
    struct Depth {
      Depth() { ++gUnknownCommandDepth; }
      ~Depth() { --gUnknownCommandDepth; }
    } depth;
    return ExecuteLine(line, 0);
  }
  ReportError(kMsgUnknownCommand, word);
  gShell.ErrorLevel = 2;
  return 2;
}

// The first line of a file (at most a line's length), or "".
std::string FirstLineOf(const std::string& path) {
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return {};
  std::string line;
  ReadLine(fd, line, kCommandLimit);
  platform::CloseHandle(fd);
  return line;
}

// A .cmd file: a REXX script (its first line begins with "/*"), one that
// names its processor (EXTPROC), or a batch file.
int RunCmdFile(const std::string& path, const std::string& typedName, std::string_view arguments) {
  const std::string first = FirstLineOf(path);
  if (first.starts_with("/*")) {
    PrintErr("%s: REXX scripts are not available in this version of the shell\n", path);
    return 2;
  }
  const std::string_view line = SkipBlanks(first);
  if (line.size() > 7 && EqualsNoCase(line.substr(0, 7), "EXTPROC") && IsBlank(line[7])) {
    // The processor gets the script by the name it was found under: the
    // directory part as typed would leave it a bare name that it cannot
    // open when the file came from PATH.
    std::string command(SkipBlanks(line.substr(7)));
    command += ' ';
    command += Quoted(path);
    if (!arguments.empty()) {
      command += ' ';
      command += arguments;
    }
    if (command.size() > kCommandLimit) return ReportError(kMsgCommandLineTooLong);
    return ExecuteLine(command, 0);
  }
  return RunBatchFile(path, typedName, arguments);
}

}  // namespace

int RunExternalCommand(std::string& command, bool silent) {
  size_t end = 0;
  const std::string word = ProgramWord(command, end);
  if (word.empty() || HasWildcard(word)) return UnknownCommand(command, word);
  const ProgramSearch search = SearchExecutable(word);
  if (search.found.empty()) {
    if (search.refused.empty()) return UnknownCommand(command, word);
    gShell.ErrorLevel = 2;
    return ReportError(platform::Os2ErrorFromErrno(search.refusedError), search.refused);
  }
  const std::string& found = search.found;
  const std::string_view arguments = SkipBlanks(std::string_view(command).substr(end));

  // The command line for the program to read, unless it was typed silently.
  if (silent)
    DeleteVar("CMDLINE", Environment());
  else
    SetVar("CMDLINE=" + command, Environment());

  const std::string extension = Extension(found);
  if (extension == ".btm" || extension == ".bat") {
    SetShellTitle(found);
    return RunBatchFile(found, word, arguments);
  }
  if (extension == ".cmd") {
    SetShellTitle(found);
    return RunCmdFile(found, word, arguments);
  }
  if (const std::optional<std::string> program = AssociationOf(found)) {
    std::string line = *program + ' ' + Quoted(found);
    if (!arguments.empty()) {
      line += ' ';
      line += arguments;
    }
    if (line.size() > kCommandLimit) return ReportError(kMsgCommandLineTooLong);
    return ExecuteLine(line, 0);
  }

  // The shell's own program typed in a transient shell: this shell goes on
  // as that one would, without starting another.
  if (!BatchActive() && gShell.transient && platform::SameFile(found, gShell.executablePath) &&
      !(arguments.size() >= 2 && arguments[0] == '/' && (arguments[1] | 0x20) == 'c')) {
    gShell.transient = false;
    PrintBanner();
    if (arguments.empty()) return 0;
    return ExecuteLine(std::string(arguments), kLineInteractive | kLineEchoState);
  }
  CloseBatchFileForCommand();  // the program may change or replace the batch file
  return gShell.ErrorLevel = RunProgram(found, word, arguments);
}

}  // namespace crvn
