// TYPE, Y and TEE: copying files and standard input to standard output (and,
// for TEE, to files at once).

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/text.h"
#include "shell/console/pager.h"
#include "shell/exec/clipboard.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"

namespace crvn {

namespace {

constexpr const char* kTypeUsage = "[/A:-rhsda /LP] ?...";
constexpr const char* kTeeUsage = "[/A] ?...";
constexpr size_t kTypeLineLimit = 1023;
constexpr size_t kYLineLimit = 512;
constexpr size_t kTeeLineLimit = 2048;
constexpr int kTeeMaxFiles = 19;
constexpr char kCtrlZ = '\x1a';

// TYPE's switch bits, in the order of its letters "*LP" (* is /A:).
constexpr uint32_t kTypeNumbered = 2;  // /L
constexpr uint32_t kTypePaged = 4;     // /P

// A handle the command opened, closed when it goes (also during a break).
class OwnedHandle {
 public:
  explicit OwnedHandle(int fd) : fd_(fd) {}
  ~OwnedHandle() {
    if (fd_ >= 0) platform::CloseHandle(fd_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reports an open or read failure of `name` (errno) and returns 2.
int ReportFileError(int errnoValue, std::string_view name) {
  return ReportError(platform::Os2ErrorFromErrno(errnoValue), name);
}

// Copies the file as text: carriage returns are dropped and a Ctrl+Z ends
// it. Blocks small enough to stay in the cache between the read and the two
// scans, written as they are when they hold neither.
int CopyAsText(int fd, std::string_view name) {
  std::vector<char> block(1 << 17);
  std::string out;
  while (true) {
    PumpMessages(false);
    const ssize_t got = platform::ReadSome(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return ReportFileError(errno, name);
    }
    if (got == 0) return 0;
    std::string_view data(block.data(), static_cast<size_t>(got));
    const size_t end = data.find(kCtrlZ);
    const bool last = end != std::string_view::npos;
    if (last) data = data.substr(0, end);
    if (data.find('\r') == std::string_view::npos) {
      if (!WriteHandle(kStdOut, data)) return 2;
    } else {
      out.clear();
      for (char c : data)
        if (c != '\r') out += c;
      if (!WriteHandle(kStdOut, out)) return 2;
    }
    if (last) return 0;
  }
}

// Copies the file line by line through the pager: numbered with /L, the
// lines wrapped at the window width and counted for the page prompt.
int CopyByLines(int fd, bool numbered) {
  std::string line, text;
  for (unsigned long number = 1;; ++number) {
    PumpMessages(false);
    if (ReadLine(fd, line, kTypeLineLimit, LineEnds::TextFile) == 0) return 0;
    text.clear();
    if (numbered) FormatText(text, "%4lu : ", number);
    text += line;
    if (!PrintPaged(text)) return 0;
  }
}

int TypeHandle(int fd, std::string_view name, uint32_t switches) {
  if (switches & (kTypeNumbered | kTypePaged))
    return CopyByLines(fd, (switches & kTypeNumbered) != 0);
  return CopyAsText(fd, name);
}

// Types one argument: the clipboard, a device, or the files it matches.
int TypeArgument(std::string argument, uint32_t switches, const FileRanges& ranges) {
  if (IsClipboard(argument)) {
    const int fd = OpenClipboardInput();
    if (fd < 0) return 2;
    OwnedHandle handle(fd);
    return TypeHandle(fd, argument, switches);
  }
  if (const std::optional<std::string> device = DeviceName(argument)) {
    if (*device == "/dev/null") return 0;
    return ReportError(platform::kErrorAccessDenied, argument);
  }
  // A directory is there, but holds no text: not "not found".
  std::string bare = argument;
  StripQuotes(bare);
  if (platform::IsDirectory(bare)) return ReportError(platform::kErrorAccessDenied, bare);
  FileEntry entry;
  entry.ranges = ranges;
  constexpr uint32_t kFlags = 0x07 | FIND_ATTR_FILTER | FIND_RANGES | FIND_OWN_HANDLE;
  int result = 0;
  std::string path;
  for (FindMode mode = FindMode::First;; mode = FindMode::Next) {
    const std::string* found = FindFile(mode, argument, kFlags, entry, &path);
    if (!found) return mode == FindMode::First ? 2 : result;
    const int fd = platform::OpenForReading(*found);
    if (fd < 0) {
      const int error = errno;  // before FullName's calls can change it
      result = ReportFileError(error, entry.FullName());
      continue;
    }
    OwnedHandle handle(fd);
    // "type * > all.txt" matches all.txt: typing it would feed on itself.
    platform::FileVersion input, output;
    if (platform::VersionOf(fd, input) && platform::VersionOf(kStdOut, output) &&
        input.device == output.device && input.inode == output.inode) {
      result = ReportError(kMsgInputIsOutput, entry.FullName());
      continue;
    }
    if (const int typed = TypeHandle(fd, *found, switches); typed != 0) result = typed;
  }
}

// The arguments of `text` from its start, quotes kept.
std::vector<std::string> Arguments(const std::string& text) {
  std::vector<std::string> arguments;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) return arguments;
    arguments.push_back(std::move(argument));
  }
}

// Reads standard input line by line (a line that begins with Ctrl+Z, or the
// end, ends it; a Ctrl+Z inside a line cuts it) and hands each line, its
// line end added, to `write`.
template <class Write>
void CopyInputLines(size_t limit, Write write) {
  std::string line;
  while (true) {
    PumpMessages(false);
    bool cut = false;
    if (ReadLine(kStdIn, line, limit, LineEnds::JoinRepeatedLf, &cut) == 0) return;
    // A Ctrl+Z cuts its line, which is the last, and adds no line end (one
    // typed at the console arrives inside the line).
    const size_t stop = line.find(kCtrlZ);
    if (stop == 0) return;
    if (stop != std::string::npos) line.resize(stop);
    if (cut || stop != std::string::npos) {
      write(line);
      return;
    }
    line += '\n';
    write(line);
  }
}

// One target of TEE: its handle and whether it is the clipboard's transfer
// file.
struct TeeTarget {
  int fd = -1;
  bool clipboard = false;
  std::string createdPath;  // a file this TEE made, removed if TEE never starts
};

// TEE's targets, closed from the last to the first; the clipboard's text is
// handed over before its file closes.
class TeeTargets {
 public:
  ~TeeTargets() { CloseAll(false); }
  std::vector<TeeTarget> targets;
  // Every target opened: the files TEE made stay from now on.
  bool started = false;

  // Closes every target; with `deliver` the clipboard target's content goes
  // onto the clipboard first. 0, or 2 when that failed.
  int CloseAll(bool deliver) {
    int result = 0;
    for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
      if (deliver && target->clipboard && ClipboardFromHandle(target->fd) != 0) result = 2;
      platform::CloseHandle(target->fd);
      if (!started && !target->createdPath.empty()) platform::RemoveFile(target->createdPath);
    }
    targets.clear();
    return result;
  }
};

// Opens a TEE target without emptying it (the files are emptied only when
// every one has opened). -1 after a report.
int OpenTeeTarget(const std::string& name, bool append, bool& clipboard, std::string& created) {
  clipboard = IsClipboard(name);
  if (clipboard) return OpenClipboardOutput(append);
  std::string path;
  if (const std::optional<std::string> device = DeviceName(name)) {
    path = *device;
  } else {
    const std::optional<std::string> full = FullPath(name, false);
    if (!full) return -1;
    path = *full;
  }
  int fd = platform::OpenTarget(path, platform::TargetMode::AppendExisting);
  if (fd < 0 && errno == ENOENT) {
    fd = platform::OpenTarget(path, platform::TargetMode::TruncateNew);
    if (fd >= 0) created = path;
  }
  if (fd < 0 && errno == EEXIST) fd = platform::OpenTarget(path, platform::TargetMode::Append);
  if (fd < 0) ReportFileError(errno, path);
  return fd;
}

}  // namespace

int CmdType(int, char**) {
  std::string text(CurrentArgumentText());
  FileRanges ranges;
  if (ParseRanges(text, ranges, false) != 0) return 2;
  uint32_t switches = 0;
  if (ParseSwitches(text, "*LP", switches, false) != 0) return ShowUsage(kTypeUsage);
  const std::vector<std::string> arguments = Arguments(text);
  if (arguments.empty()) return ShowUsage(kTypeUsage);

  std::optional<ScreenPager> pager;
  if (switches & kTypePaged) pager.emplace(true);
  int result = 0;
  for (const std::string& argument : arguments)
    if (const int typed = TypeArgument(argument, switches, ranges); typed != 0) result = typed;
  return result;
}

int CmdY(int argc, char** argv) {
  CopyInputLines(kYLineLimit, [](const std::string& line) { WriteHandle(kStdOut, line); });
  return argc > 1 ? CmdType(argc, argv) : 0;
}

int CmdTee(int, char**) {
  std::string text(CurrentArgumentText());
  uint32_t switches = 0;
  if (ParseSwitches(text, "A", switches, false) != 0) return ShowUsage(kTeeUsage);
  std::vector<std::string> names = Arguments(text);
  if (names.empty()) return ShowUsage(kTeeUsage);
  if (gShell.BreakState) return kResultCancelled;
  if (names.size() > kTeeMaxFiles) names.resize(kTeeMaxFiles);
  const bool append = (switches & 1) != 0;

  // Every target opens before any is emptied: a later one that cannot be
  // opened leaves the earlier ones as they were.
  TeeTargets open;
  for (std::string& name : names) {
    StripQuotes(name);
    bool clipboard = false;
    std::string created;
    const int fd = OpenTeeTarget(name, append, clipboard, created);
    if (fd < 0) return 2;  // the files made so far go again
    open.targets.push_back({fd, clipboard, created});
  }
  open.started = true;
  for (size_t i = 0; i < open.targets.size(); ++i) {
    const TeeTarget& target = open.targets[i];
    if (target.clipboard) continue;  // opened empty, or at its end for /A
    if (append) {
      platform::SeekForAppend(target.fd);
    } else if (!platform::TruncateHandle(target.fd)) {
      return ReportFileError(errno, names[i]);
    }
  }

  int result = 0;
  CopyInputLines(kTeeLineLimit, [&](const std::string& line) {
    WriteHandle(kStdOut, line);
    for (const TeeTarget& target : open.targets)
      if (!platform::WriteAll(target.fd, line) && result == 0)
        result = ReportError(platform::Os2ErrorFromErrno(errno));
  });
  if (const int closed = open.CloseAll(true); closed != 0) result = closed;
  return result;
}

}  // namespace crvn
