// HISTORY and DIRHISTORY.

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/io.h"
#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/console/pager.h"
#include "shell/stores/history.h"
#include "shell/vars/handlers.h"

namespace crvn {

namespace {

constexpr size_t kReadLineLimit = 1023;
constexpr const char* kUsage = "[/AFP /R ?]";

enum : uint32_t { kAdd = 1, kFree = 2, kPause = 4, kRead = 8 };

void AddTo(HistoryKind kind, std::string_view text) {
  if (kind == HistoryKind::Commands)
    AddHistoryLine(text);
  else
    AddDirectoryHistory(SkipBlanks(text));
}

// /R: each line of the file (a line ending in the escape character goes on
// with the next one, which keeps the escape character) is added unless it is
// empty or a label.
int ReadHistoryFile(HistoryKind kind, std::string_view name) {
  const std::string path = platform::AbsolutePath(name);
  // A directory opens for reading on Linux but yields no lines: its reason
  // is reported as for any file that cannot be read.
  const int fd =
      platform::IsDirectory(path) ? (errno = EISDIR, -1) : platform::OpenForReading(path);
  if (fd < 0) return ReportError(platform::Os2ErrorFromErrno(errno), path);
  RecordOpenHandle(fd);
  ResetRecallPosition();
  const char escape = static_cast<char>(gOptions->EscapeChar);
  std::string line, more;
  while (ReadLine(fd, line, kReadLineLimit) > 0) {
    while (!line.empty() && line.back() == escape && line.size() < kReadLineLimit &&
           ReadLine(fd, more, kReadLineLimit - line.size()) > 0)
      line += more;
    const std::string_view text = SkipBlanks(line);
    if (text.empty() || text[0] == ':') continue;
    AddTo(kind, text);
  }
  platform::CloseHandle(fd);
  ForgetOpenHandle();
  return 0;
}

}  // namespace

int CmdHistory(int, char** argv) {
  const HistoryKind kind =
      (argv[0][0] == 'D' || argv[0][0] == 'd') ? HistoryKind::Directories : HistoryKind::Commands;
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  // Switches come first: the text of /A may hold slashes of its own.
  if (ParseSwitches(text, "AFPR", bits, true) != 0) return ShowUsage(kUsage);
  const std::string_view argument = TrimBlanks(text);
  if (bits & kFree) {
    ClearList(kind);
    return 0;
  }
  if (bits & kAdd) {
    ResetRecallPosition();
    if (!argument.empty()) AddTo(kind, argument);
    return 0;
  }
  if (bits & kRead) {
    if (argument.empty()) return ShowUsage(kUsage);
    std::string name(argument);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    return ReadHistoryFile(kind, name);
  }
  if (!argument.empty()) return ShowUsage(kUsage);
  const std::vector<std::string> lines = HistoryLines(kind);
  if (!(bits & kPause)) {
    std::string out;
    for (const std::string& line : lines) out += line + '\n';
    PutText(out);
    return 0;
  }
  ScreenPager pager(true);
  for (const std::string& line : lines)
    if (!PrintPaged(line)) break;
  return 0;
}

}  // namespace crvn
