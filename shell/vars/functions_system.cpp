// The disk and system functions, the clipboard, the screen and the
// functions that run command lines.
//
// On Linux a drive is a path: the disk functions act on the file system
// that holds the path they are given (the current directory's when they
// are given none), and a drive letter ("c:") is an invalid drive. The mount
// table (platform/mounts.h) says whether a file system is a network, a
// removable or a CD file system; statvfs gives its space and the block
// device its label. @DOSMEM is the memory programs can still have (the
// kernel's MemAvailable). @READSCR reads the screen buffer, which holds
// what the window shows, and in a terminal what the shell wrote there.
// REXX is not part of this version of the shell.

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/mounts.h"
#include "platform/volumes.h"
#include "shell/base/arguments.h"
#include "shell/base/country.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/config/options.h"
#include "shell/console/codepage.h"
#include "shell/console/screen.h"
#include "shell/exec/clipboard.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_text.h"

namespace crvn::sys {

namespace {

constexpr int kInvalid = platform::kErrorInvalidParameter;
constexpr std::string_view kEndOfClipboard = "**EOC**";
constexpr int kReadScreenLimit = 509;
// How deep @EXEC and @EXECSTR may nest in one shell, and how many shells a
// chain of @EXECSTR may start one inside the other: a command that runs
// itself through them ends with a stack overflow message instead of the
// stack or the process table.
constexpr int kExecNestingLimit = 32;
constexpr uint32_t kShellChainLimit = 32;
int gExecNesting = 0;

struct ExecDepth {
  ExecDepth() { ++gExecNesting; }
  ~ExecDepth() { --gExecNesting; }
  ExecDepth(const ExecDepth&) = delete;
  ExecDepth& operator=(const ExecDepth&) = delete;
};

// The path a drive argument names (its first word; "" is the current
// directory). False for a drive letter, which Linux has none of.
bool DrivePath(std::string_view arguments, std::string& path) {
  path = TypedFileName(GetArgument(arguments, 0, 0));
  const bool letter = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':' &&
                      (path.size() == 2 || path[2] == '/');
  return !letter;
}

// The text after the first comma, trimmed.
std::string_view SecondArgument(std::string_view arguments) {
  const size_t comma = FindArgumentComma(arguments);
  return comma == std::string_view::npos ? std::string_view()
                                         : TrimBlanks(arguments.substr(comma + 1));
}

enum class Space { Free, Total, Used };

int DiskSpace(std::string_view arguments, Space which, std::string& result) {
  uint64_t unit = 1;
  bool grouped = false;
  if (!ParseSizeUnit(SecondArgument(arguments), unit, grouped)) return kInvalid;
  std::string path;
  if (!DrivePath(arguments, path)) {
    ReportError(platform::kErrorInvalidDrive, path);
    return -2;
  }
  platform::VolumeInfo volume;
  if (const int error = platform::QueryVolume(path, volume); error != 0) {
    ReportError(platform::Os2ErrorFromErrno(error), path.empty() ? "." : path);
    return -2;
  }
  const uint64_t bytes = which == Space::Free    ? volume.freeBytes
                         : which == Space::Total ? volume.totalBytes
                         : volume.totalBytes > volume.freeBytes
                             ? volume.totalBytes - volume.freeBytes
                             : 0;
  result = FormatCount(bytes / unit, grouped, gCountry.thousands);
  return 0;
}

// A yes-or-no fact of the mount table; 0 for a path it cannot say
// anything of.
int MountFact(std::string_view arguments, bool platform::MountFacts::*fact, std::string& result) {
  std::string path;
  platform::MountFacts facts;
  const bool yes =
      DrivePath(arguments, path) && platform::QueryMount(path, facts) == 0 && facts.*fact;
  result = yes ? "1" : "0";
  return 0;
}

// A value relative to the cursor when it begins with + or -.
bool ReadScreenPosition(std::string_view& text, int cursor, int64_t& value) {
  SkipWhiteSpace(text);
  const bool relative = !text.empty() && (text[0] == '+' || text[0] == '-');
  if (!ScanInteger(text, value)) return false;
  if (relative) value += cursor;
  return true;
}

}  // namespace

int CdRom(std::string_view arguments, std::string& result) {
  return MountFact(arguments, &platform::MountFacts::cdrom, result);
}
int Remote(std::string_view arguments, std::string& result) {
  return MountFact(arguments, &platform::MountFacts::remote, result);
}
int Removable(std::string_view arguments, std::string& result) {
  return MountFact(arguments, &platform::MountFacts::removable, result);
}

int Ready(std::string_view arguments, std::string& result) {
  std::string path;
  platform::VolumeInfo volume;
  result = DrivePath(arguments, path) && platform::QueryVolume(path, volume) == 0 ? "1" : "0";
  return 0;
}

int Device(std::string_view arguments, std::string& result) {
  const std::string name = TypedFileName(TrimBlanks(arguments));
  result = !name.empty() && (IsClipboard(name) || DeviceName(name)) ? "1" : "0";
  return 0;
}

int DiskFree(std::string_view arguments, std::string& result) {
  return DiskSpace(arguments, Space::Free, result);
}
int DiskTotal(std::string_view arguments, std::string& result) {
  return DiskSpace(arguments, Space::Total, result);
}
int DiskUsed(std::string_view arguments, std::string& result) {
  return DiskSpace(arguments, Space::Used, result);
}

int DosMem(std::string_view arguments, std::string& result) {
  uint64_t unit = 1;
  bool grouped = false;
  if (!ParseSizeUnit(TrimBlanks(arguments), unit, grouped)) return kInvalid;
  uint64_t bytes = 0;
  if (!platform::AvailableMemory(bytes)) bytes = 0;
  result = FormatCount(bytes / unit, grouped, gCountry.thousands);
  return 0;
}

int FsType(std::string_view arguments, std::string& result) {
  std::string path;
  if (!DrivePath(arguments, path)) return platform::kErrorInvalidDrive;
  platform::MountFacts facts;
  if (const int error = platform::QueryMount(path, facts); error != 0)
    return platform::Os2ErrorFromErrno(error);
  result = facts.type;
  return 0;
}

int Label(std::string_view arguments, std::string& result) {
  std::string path;
  platform::VolumeInfo volume;
  if (DrivePath(arguments, path) && platform::QueryVolume(path, volume) == 0)
    result = volume.label.empty() ? "unlabeled" : volume.label;
  return 0;
}

int Clip(std::string_view arguments, std::string& result) {
  int64_t wanted = 0;
  if (!ScanInteger(arguments, wanted) || wanted < 0) return kInvalid;
  std::string text;
  switch (ReadClipboardText(text)) {
    case ClipboardRead::Unavailable: return kMsgClipboardInUse;
    case ClipboardRead::Empty: result = kEndOfClipboard; return 0;
    case ClipboardRead::Text: break;
  }
  // Line `wanted` (a final line end starts no further line).
  size_t start = 0;
  for (int64_t line = 0; line < wanted && start < text.size(); ++line) {
    const size_t newline = text.find('\n', start);
    start = newline == std::string::npos ? text.size() : newline + 1;
  }
  if (start >= text.size()) {
    result = kEndOfClipboard;
    return 0;
  }
  const size_t end = std::min(text.find('\n', start), text.size());
  result = text.substr(start, end - start);
  if (!result.empty() && result.back() == '\r') result.pop_back();
  result.resize(std::min(result.find('\0'), result.size()));
  return 0;
}

int ReadScr(std::string_view arguments, std::string& result) {
  int cursorRow = 0, cursorColumn = 0;
  ScreenGetXY(cursorRow, cursorColumn);
  int64_t row = 0, column = 0, length = 0;
  if (!ReadScreenPosition(arguments, cursorRow, row) || !ScanComma(arguments) ||
      !ReadScreenPosition(arguments, cursorColumn, column) || !ScanComma(arguments) ||
      !ScanInteger(arguments, length) || length < 0)
    return kInvalid;
  const int rows = ScreenLastVisibleRow() + 1, columns = ScreenWidth();
  if (row < 0 || row >= rows || column < 0 || column >= columns) return kInvalid;
  const int count = static_cast<int>(std::min<int64_t>(length, kReadScreenLimit));
  const int page = CurrentCodePage();
  bool first = true;
  for (const ScreenCell& cell :
       ScreenReadCells(static_cast<int>(row), static_cast<int>(column), count)) {
    // A wide character's second cell adds nothing to the text (the
    // character came with the first), unless the read began on it: then it
    // is a blank, as the first half is not read.
    const bool second = cell.character == kWideContinuation;
    if (second && !first) continue;
    first = false;
    if (second) {
      result += ' ';
    } else if (page == kCodePageUtf8) {
      AppendUtf8(result, cell.character);
    } else {
      const int byte = UnicodeToCodePage(page, cell.character);
      result += static_cast<char>(byte < 0 ? '?' : byte);
    }
  }
  return 0;
}

int Exec(std::string_view arguments, std::string& result) {
  if (gExecNesting >= kExecNestingLimit) return kMsgStackOverflow;
  const ExecDepth depth;
  const int code = ExecuteNestedLine(arguments);
  if (SkipBlanks(arguments).substr(0, 1) != "@") result = std::to_string(code);
  return 0;
}

int ExecStr(std::string_view arguments, std::string& result) {
  if (gExecNesting >= kExecNestingLimit || gOptions->ShellNumber >= kShellChainLimit)
    return kMsgStackOverflow;
  const ExecDepth depth;
  std::string output;
  // The first line is all that is kept: a little more than the longest
  // result is enough to find its end.
  if (CaptureLineOutput(arguments, output, kFunctionResultLimit + 2) != 0) return -2;
  result = output.substr(0, output.find('\n'));
  if (!result.empty() && result.back() == '\r') result.pop_back();
  result.resize(std::min(result.find('\0'), result.size()));
  return 0;
}

int Rexx(std::string_view, std::string&) { return kMsgRexxNotAvailable; }

}  // namespace crvn::sys
