#include "shell/base/messages.h"

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "shell/base/batch_context.h"
#include "shell/base/country.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/base/settings.h"
#include "shell/base/state.h"

namespace crvn {

namespace {

// The shell's messages, indexed by code - 0x2000.
constexpr std::string_view kMessages[] = {
    "Syntax error",
    "Unknown command",
    "Command line too long",
    "No closing quote",
    "Can't open",
    "Can't create",
    "Can't delete",
    "Error reading",
    "Error writing",
    "Can't COPY or MOVE file to itself",
    "Insufficient disk space for",
    "Contents lost before copy",
    "Infinite COPY or MOVE loop",
    "Not an alias",
    "No aliases defined",
    "Alias loop",
    "Variable loop",
    "UNKNOWN_CMD loop",
    "Invalid date",
    "Invalid time",
    "Directory stack empty",
    "Can't get directory",
    "Label not found",
    "Out of environment space",
    "Out of alias space",
    "Not in environment",
    "CRVN for OS/2 internal stack overflow",
    "Command only valid in batch file",
    "Batch file missing",
    "Exceeded batch nesting limit",
    "Missing ENDTEXT",
    "Missing GOSUB",
    "Environment already saved",
    "Missing SETLOCAL",
    "Unbalanced parentheses",
    "No expression",
    "Overflow",
    "File is empty",
    "Not a directory",
    "Clipboard is in use by another program",
    "Clipboard is empty or not text format",
    "Already excluded files",
    "Error in command-line directive",
    "Window title not found",
    "Not a windowed session",
    "Unknown process",
    "Listbox is full",
    "File association not found for extension",
    "HVOS2DLL.DLL not loaded",
    "Invalid key",
    "Missing close paren",
    "Invalid count",
    "String too long",
    "Can't install hook",
    "Compressed batch file is damaged",
    "The creation time of a file cannot be set on Linux",
    "The input file is the output file",
    "Not wiped: the file has other names (hard links)",
    "Not indexed: not a local disk",
    "Not available on Linux",
    "REXX is not available in this version of the shell",
    "Windows of other programs cannot be reached without an X display",
    "Wayland lets no program reach the windows of others: they need an X display",
    "The keyboard's lock keys cannot be reached without an X display",
    "The window system refused the request",
    "There is no window and no terminal to ask in",
    "The login manager (logind) cannot be reached",
    "The login manager refused",
    "Not used, another user owns the shared store (this shell keeps one of its own)",
    "Not used, other users may change the shared store (this shell keeps one of its own)",
};
// Compares only the counts: a code added in the header needs its text at the same position here,
// or later codes show the wrong message.
static_assert(std::size(kMessages) == kMsgLast - kMsgSyntaxError + 1);

// MessageText returns a view into this string, so the next system code overwrites it; Report and
// ReportBox copy the text into their own line at once.
std::string gSystemText;  // the last OS/2 error text formed

// The text, with at most 256 bytes and trailing line ends removed.
std::string_view Limit(std::string_view text, size_t limit) {
  if (text.size() > limit) text = text.substr(0, limit);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// A null argument adds nothing, while an empty one still adds a pair of quotes. "Can't open" with
// a.txt becomes: Can't open "a.txt".
std::string WithArgument(std::string_view text, const std::string_view* argument) {
  std::string line(text);
  if (argument) {
    if (!argument->empty() && argument->front() == '"') {
      line += ' ';
      line += *argument;
    } else {
      line += " \"";
      line += *argument;
      line += '"';
    }
  }
  return line;
}

int Report(int code, const std::string_view* argument) {
  // Set before the batch context is told, because an ON ERROR handler may unwind from that call
  // and skip the lines below it.
  gShell.LastCommandResult = gShell.LastCommandResultCopy = 2;
  CurrentBatch().MessageReported(false);
  if (Settings().debug & 2) PrintErr("%s: ", "Corvane for OS/2");
  PrintErr("%s", CurrentBatch().PositionPrefix());
  std::string line = WithArgument(Limit(MessageText(code), 256), argument);
  line += '\n';
  // Written as plain bytes, so a '%' in the argument is not read as a format.
  WriteHandle(kStdErr, line);
  CurrentBatch().MessageReported(true);
  return 2;
}

int ReportBox(int code, const std::string_view* argument) {
  std::string line = WithArgument(Limit(MessageText(code), 512), argument);
  ActiveFrontEnd().ShowMessageBox(ProductCaption(), line);
  return 2;
}

}  // namespace

std::string_view MessageText(int code) {
  // Code 0x2004 gives index 4, "Can't open".
  if (code >= kMsgSyntaxError && code <= kMsgLast) return kMessages[code - kMsgSyntaxError];
  // Translated first, so that LastSystemError holds an OS/2 number on this path too.
  if (code <= 0) code = platform::Os2ErrorFromErrno(errno);
  gShell.LastSystemError = code;
  gSystemText = platform::Os2ErrorText(code);
  return gSystemText;
}

int ReportError(int code) { return Report(code, nullptr); }
int ReportError(int code, std::string_view argument) { return Report(code, &argument); }
int ReportErrorBox(int code) { return ReportBox(code, nullptr); }
int ReportErrorBox(int code, std::string_view argument) { return ReportBox(code, &argument); }

int ShowUsage(std::string_view usage) {
  gShell.LastCommandResult = gShell.LastCommandResultCopy = 1;
  CurrentBatch().MessageReported(false);
  std::string text = CurrentBatch().PositionPrefix();
  text += "Usage : ";
  text += gShell.currentCommandName;
  text += ' ';
  // For the command COPY, "~ ?" gives "Usage : COPY pathname [path]name"; the three placeholder
  // characters cannot appear literally in a usage text.
  for (char c : usage) {
    switch (c) {
      case '?': text += "[path]name"; break;  // no drive letters on Linux
      case '~': text += "pathname"; break;
      case '#': text += "[BRI] fg ON [BRI] bg"; break;
      default: text += c;
    }
  }
  text += '\n';
  WriteHandle(kStdErr, text);
  CurrentBatch().MessageReported(true);
  return 1;
}

}  // namespace crvn
