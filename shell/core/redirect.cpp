/*
 * Carries out the redirections written in a command and later puts the handles back.
 * ApplyRedirection takes the operators from left to right: ParseOperator reads one, OpenInput or
 * OpenOutput opens its target, ApplyHandles saves and switches the handles, and the operator is
 * cut from the text. The RedirectionContext holds the saved handles until RestoreRedirection gets
 * the same context. That call is needed after a failure as well, because earlier operators may
 * already be in force. The front end is told whenever handles 0 to 2 change, since it may remember
 * which of them are the console.
 */
#include "shell/core/redirect.h"

#include <cctype>
#include <cerrno>
#include <optional>

#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/batch/batch.h"
#include "shell/config/options.h"
#include "shell/core/frontend.h"
#include "shell/core/messages.h"
#include "shell/core/output.h"
#include "shell/core/paths.h"
#include "shell/core/scan.h"
#include "shell/core/state.h"

namespace crvn {

namespace {

constexpr unsigned kStandardMask = 0x7;  // handles 0, 1 and 2

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// May the character before a digit start a numbered redirection ("2>err")?
bool OpensNumberedHandle(char c) {
  if (c == static_cast<char>(gOptions->CommandSep)) return true;
  switch (c) {
    case ' ': case '\t': case ',': case ':': case '=': case '"':
    case '|': case '(': case ')':
      return true;
    default:
      return false;
  }
}

// Ends the target of a redirection when not in double quotes.
bool EndsTarget(char c) {
  if (c == static_cast<char>(gOptions->CommandSep)) return true;
  switch (c) {
    case ' ': case '\t': case ';': case ',': case '<': case '>': case '|': case '(':
    case ')': case '`': case '+': case '=': case '[': case ']':
      return true;
    default:
      return false;
  }
}

bool IsClipboard(std::string_view name) { return EqualsNoCase(name, "clip:"); }

// The full form of a device name ("NUL" is /dev/null, "CON" the console,
// with or without \DEV\, in any case; any character device counts), or
// nothing when the name is no device.
std::optional<std::string> DeviceName(std::string_view typed) {
  std::string name(typed);
  ForwardSlashes(name);
  std::string_view base = name;
  // "\DEV\NUL" has become "/DEV/NUL" by now, and loses its prefix so that it matches the plain
  // name.
  if (base.size() > 5 && EqualsNoCase(base.substr(0, 5), "/dev/")) base.remove_prefix(5);
  if (EqualsNoCase(base, "NUL")) return std::string("/dev/null");
  if (EqualsNoCase(base, "CON")) return ActiveFrontEnd().ConsoleDevicePath();
  const std::optional<std::string> full = FullPath(name, true);
  if (full && platform::IsCharacterDevice(*full)) return full;
  return std::nullopt;
}

// Reports an open failure of `name` (errno) and returns 2.
int ReportOpenFailure(int errnoValue, std::string_view name) {
  return ReportError(platform::Os2ErrorFromErrno(errnoValue), name);
}

// One parsed operator of the command.
struct Operator {
  size_t start = 0;      // first character (the handle digit of "2>")
  size_t end = 0;        // after the target
  unsigned handles = 0;  // bit n: handle n is redirected
  bool input = false;
  bool append = false;
  bool duplicate = false;  // ">&1", "<&3"
  bool noClobberOverride = false;
  std::string target;
};

// Expects `at` to be the position of a '<' or '>'. The marks are read in a fixed order: a second
// '>', then '&', then '!'.
void ParseOperator(const std::string& command, size_t at, Operator& op) {
  const size_t n = command.size();
  size_t i = at;
  if (command[i] == '>') {
    op.handles = 1u << kStdOut;
    ++i;
    if (i < n && command[i] == '>') {
      op.append = true;
      ++i;
    }
    if (i < n && command[i] == '&') {
      ++i;
      if (i < n && command[i] == '>') {
        // ">&>" redirects standard error alone, whereas ">&" below adds it to standard output.
        op.handles = 1u << kStdErr;
        ++i;
      } else {
        op.handles |= 1u << kStdErr;
      }
      // The digit is not consumed, so it is read again below as the target.
      if (i < n && IsDigit(command[i])) op.duplicate = true;
    }
    if (i < n && command[i] == '!') {
      op.noClobberOverride = true;
      ++i;
    }
  } else {
    op.input = true;
    op.handles = 1u << kStdIn;
    while (i < n && command[i] == '<') ++i;
    if (i < n && command[i] == '&') {
      op.duplicate = true;
      ++i;
    }
  }

  op.start = at;
  if (at > 0 && IsDigit(command[at - 1]) && (at == 1 || OpensNumberedHandle(command[at - 2]))) {
    op.start = at - 1;
    // The number replaces the handles gathered above. In "x 2>err" the '>' is at 3, so start
    // becomes 2 and the mask 4; "2>&1" likewise drops from handles 1 and 2 to handle 2 alone. In
    // "file2>x" the 'e' before the digit blocks this, and the 2 stays part of the name.
    op.handles = 1u << (command[at - 1] - '0');
  }

  while (i < n && IsBlank(command[i])) ++i;
  const char escape = static_cast<char>(gOptions->EscapeChar);
  bool quoted = false;
  size_t end = i;
  for (; end < n; ++end) {
    const char c = command[end];
    if (c == '"') {
      quoted = !quoted;
    } else if (escape != '\0' && c == escape && end + 1 < n) {
      // Steps over the escaped character, so an escaped blank does not end the target and an
      // escaped quote does not open a quoted part.
      ++end;
    } else if (!quoted && EndsTarget(c)) {
      break;
    }
  }
  // The ending character is not included and stays in the command.
  op.end = end;
  op.target = command.substr(i, end - i);
  Unescape(op.target);
  StripQuotes(op.target);
}

// Opens the target of an output redirection; -1 after an error was reported.
int OpenOutput(const Operator& op) {
  // The comma expression gives -1 whatever ReportError returns; its own number could pass for a
  // descriptor.
  if (IsClipboard(op.target)) return ReportError(kMsgClipboardInUse), -1;
  if (const std::optional<std::string> device = DeviceName(op.target)) {
    // NoClobber is not consulted for a device, so output to NUL works with the option set.
    const int fd = platform::OpenTarget(
        *device, op.append ? platform::TargetMode::Append : platform::TargetMode::Truncate);
    if (fd < 0) ReportOpenFailure(errno, *device);
    return fd;
  }
  const std::optional<std::string> full = FullPath(op.target, false);
  if (!full) return -1;
  // A '!' lifts the option for this one operator.
  const bool noClobber = gOptions->NoClobber != 0 && !op.noClobberOverride;
  platform::TargetMode mode;
  if (op.append)
    mode = noClobber ? platform::TargetMode::AppendExisting : platform::TargetMode::Append;
  else
    mode = noClobber ? platform::TargetMode::TruncateNew : platform::TargetMode::Truncate;
  const int fd = platform::OpenTarget(*full, mode);
  if (fd < 0) {
    ReportOpenFailure(errno, *full);
    return -1;
  }
  if (op.append) platform::SeekForAppend(fd);
  return fd;
}

// Opens the target of an input redirection; -1 after an error was reported.
int OpenInput(const Operator& op) {
  if (IsClipboard(op.target)) return ReportError(kMsgClipboardInUse), -1;
  std::optional<std::string> name = DeviceName(op.target);
  if (!name) name = FullPath(op.target, false);
  if (!name) return -1;
  const int fd = platform::OpenTarget(*name, platform::TargetMode::Read);
  if (fd < 0) ReportOpenFailure(errno, *name);
  return fd;
}

// Points the handles of `op` at `source`, saving each first.
int ApplyHandles(const Operator& op, int source, RedirectionContext& context,
                 std::string_view text) {
  for (int handle = RedirectionContext::kHandles - 1; handle >= 0; --handle) {
    if (!(op.handles & (1u << handle))) continue;
    // Only the first redirection of a handle saves it. With ">a >b" the second must not overwrite
    // the original output with the descriptor of a.
    if (context.saved[handle] == RedirectionContext::kNotSaved) {
      const int saved = platform::SaveHandle(handle);
      // EBADF only says that the handle was closed, which is recorded so that it can be closed
      // again. Any other error stops here, with the higher handles already switched.
      if (saved < 0 && errno != EBADF) return ReportOpenFailure(errno, text);
      context.saved[handle] = saved < 0 ? RedirectionContext::kSavedClosed : saved;
    }
    if (!platform::ReplaceHandle(source, handle)) return ReportOpenFailure(errno, text);
  }
  return 0;
}

}  // namespace

int ApplyRedirection(std::string& command, RedirectionContext& context) {
  std::string quotes = "`\"";
  const std::string_view lead = SkipBlanks(command);
  // A command that opens with a parenthesis adds '(' to the quoting characters, so that operators
  // inside the group are left in its text.
  if (!lead.empty() && lead[0] == '(') quotes += '(';
  size_t from = 0;
  for (;;) {
    const long found = FindCommandEnd(command, from, "<>", quotes);
    if (found < 0) return 2;
    // No operator is left; this is the only successful way out.
    if (static_cast<size_t>(found) >= command.size()) return 0;
    CloseBatchFileForCommand();

    Operator op;
    ParseOperator(command, static_cast<size_t>(found), op);
    // Copied now, because the error messages need the operator as it was typed.
    const std::string text = command.substr(op.start, op.end - op.start);

    int source = -1;
    if (op.input) {
      // A second input for the same handle is an error: "sort <a <b" fails at "<b". Outputs have
      // no such check, so the last one wins.
      for (int handle = 0; handle < RedirectionContext::kHandles; ++handle) {
        if ((op.handles & (1u << handle)) &&
            context.saved[handle] != RedirectionContext::kNotSaved)
          return ReportError(platform::kErrorAlreadyAssigned, text);
      }
    }
    // Exactly one digit is needed: ">&1" duplicates handle 1, but ">&1log" opens a file called
    // 1log. For input, anything else after "<&" is a syntax error.
    const bool duplicate =
        op.duplicate && op.target.size() == 1 && IsDigit(op.target[0]);
    if (op.input && op.duplicate && !duplicate) return ReportError(kMsgSyntaxError, text);
    if (duplicate) {
      // The digit means the handle as it is now, so order counts: ">f 2>&1" sends both to f, while
      // "2>&1 >f" leaves handle 2 on the old output.
      source = op.target[0] - '0';
    } else {
      source = op.input ? OpenInput(op) : OpenOutput(op);
      if (source < 0) return 2;
    }

    const int applied = ApplyHandles(op, source, context, text);
    // A duplicated source is one of the shell's own handles and must stay open. A descriptor
    // opened above is closed even when applying it failed.
    if (!duplicate) platform::CloseHandle(source);
    // Comes before the error return, since some handles may have changed by then.
    if (op.handles & kStandardMask) ActiveFrontEnd().HandlesChanged();
    if (applied != 0) return applied;

    command.erase(op.start, op.end - op.start);
    // The text after the operator has moved down to its start: "sort <in >out" becomes "sort
    // >out", and the search goes on from 5.
    from = op.start;
  }
}

int StartPipe(RedirectionContext&, std::string_view) {
  PrintErr("%sPipes are not available in this version of the shell\n", BatchPositionPrefix());
  gShell.LastCommandResult = gShell.LastCommandResultCopy = 2;
  return 2;
}

void RestoreRedirection(RedirectionContext& context, int&) {
  bool standard = false;
  for (int handle = 0; handle < RedirectionContext::kHandles; ++handle) {
    const int saved = context.saved[handle];
    if (saved == RedirectionContext::kNotSaved) continue;
    // A handle that was closed before is closed again, and so is one that cannot be put back,
    // rather than leaving it on the redirection's target.
    if (saved == RedirectionContext::kSavedClosed || !platform::ReplaceHandle(saved, handle))
      platform::CloseHandle(handle);
    if (saved >= 0) platform::CloseHandle(saved);
    // With the slot emptied, a second call does nothing and the context can be used again.
    context.saved[handle] = RedirectionContext::kNotSaved;
    standard = standard || handle <= kStdErr;
  }
  if (standard) ActiveFrontEnd().HandlesChanged();
  context.Clear();
}

bool HandBackToPipeParent(std::string_view) { return false; }

}  // namespace crvn
