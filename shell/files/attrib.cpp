// ATTRIB: shows and changes the read-only, hidden, system and archive
// attributes of files, in one directory or through a whole tree.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/paths.h"
#include "shell/base/text.h"
#include "shell/console/pager.h"
#include "shell/files/dir_format.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/search_spec.h"

namespace crvn {

namespace {

constexpr std::string_view kAttribUsage = "[/A:-rhsda /DEPQS] [+|-AHRS] ?...";

// ATTRIB's switch bits, in the order of its letters "*DEPQS" (* is /A:).
enum AttribSwitch : uint32_t {
  kAttribDirectories = 2,      // /D
  kAttribSilent = 4,           // /E
  kAttribPaged = 8,            // /P
  kAttribQuiet = 16,           // /Q
  kAttribSubdirectories = 32,  // /S
};

// The bits ATTRIB shows (R, H, S, D and A); of them it never writes D.
constexpr uint32_t kShownBits = 0x37;
constexpr uint32_t kWrittenBits = 0x27;

struct AttribRequest {
  uint32_t flags = 0;  // the FindFile flags of the file searches
  // A file's new attributes: (old AND andMask) OR orMask.
  uint32_t andMask = kShownBits;
  uint32_t orMask = 0;
  bool directories = false;  // /D
  bool quiet = false;        // /Q
  bool recurse = false;      // /S

  bool Changes() const { return andMask != kShownBits || orMask != 0; }
};

bool IsChange(std::string_view argument) {
  return !argument.empty() && (argument[0] == '+' || argument[0] == '-');
}

// Reads a "+letters" or "-letters" argument into the masks. 0, or the usage
// result after a character that names no attribute.
int ReadChange(std::string_view argument, AttribRequest& request) {
  const char sign = argument[0];
  for (size_t i = 1; i < argument.size(); ++i) {
    uint32_t bit = 0;
    switch (AsciiUpper(argument[i])) {
      case 'A': bit = platform::kAttrArchive; break;
      case 'H': bit = platform::kAttrHidden; break;
      case 'R': bit = platform::kAttrReadOnly; break;
      case 'S': bit = platform::kAttrSystem; break;
      case '_': continue;
      default:
        if (argument[i] == sign) continue;
        ReportError(platform::kErrorInvalidParameter, argument.substr(i));
        return ShowUsage(kAttribUsage);
    }
    if (sign == '-') {
      request.andMask &= ~bit;
      request.orMask &= ~bit;
    } else {
      request.orMask |= bit;
    }
  }
  return 0;
}

// Shows and changes the attributes of the files that `pattern` matches in
// `directory`, and with /S in every directory below it (never through a
// link). 0, or 2 when a file's attributes could not be written; a break
// unwinds.
int Worker(const std::string& directory, const std::string& pattern, bool quoted,
           const AttribRequest& request) {
  FileEntry entry;
  entry.ranges = gSharedRanges;
  std::string spec = SearchSpec(directory, pattern, quoted);
  const uint32_t flags = request.flags | FIND_NO_DOTS | FIND_RANGES | FIND_ATTR_FILTER;
  int result = 0;
  std::string path;
  for (const std::string* found = FindFile(FindMode::First, spec, flags, entry, &path); found;
       found = FindFile(FindMode::Next, spec, flags, entry, &path)) {
    PumpMessages(false);
    const uint32_t old = entry.Attributes() & kShownBits;
    const uint32_t now = (old & request.andMask) | request.orMask;
    if (!request.quiet) {
      std::string line = AttributeLetters(old);
      if (request.Changes()) line += " -> " + AttributeLetters(now);
      line += "  ";
      line += path;
      PrintPaged(line);
    }
    if (now != old)
      if (const int error = platform::SetFileAttributes(path, now & kWrittenBits))
        result = ReportError(platform::Os2ErrorFromErrno(error), path);
  }
  if (!request.recurse) return result;

  FileEntry subdirectory;
  std::string all = SearchSpec(directory, "*", false);
  constexpr uint32_t kSubdirectoryFlags =
      FIND_DIRS_ONLY | FIND_QUIET | FIND_OWN_HANDLE | platform::kAttrDirectory;
  for (bool found = FindFile(FindMode::First, all, kSubdirectoryFlags, subdirectory); found;
       found = FindFile(FindMode::Next, all, kSubdirectoryFlags, subdirectory)) {
    PumpMessages(false);
    if (subdirectory.IsLink()) continue;
    std::string below = directory;
    JoinPath(below, subdirectory.name);
    // A failure above stays the result whatever the levels below report.
    if (Worker(below, pattern, quoted, request) != 0) result = 2;
  }
  return result;
}

// Processes one name: a directory stands for all of its files (with /D for
// itself). 0, or 2; `end` is set when the name cannot be made absolute,
// which ends ATTRIB.
int ProcessName(const std::string& name, const AttribRequest& request, bool& end) {
  const std::optional<std::string> full = FullPath(name, false);
  if (!full) {
    end = true;
    return 2;
  }
  const bool quoted = name.find('"') != std::string::npos;
  if (!request.directories && IsDirectory(*full)) return Worker(*full, "*", false, request);
  const size_t slash = full->rfind('/');
  const std::string directory = slash == 0 ? "/" : full->substr(0, slash);
  return Worker(directory, full->substr(slash + 1), quoted, request);
}

}  // namespace

int CmdAttrib(int, char**) {
  std::string text(CurrentArgumentText());
  if (ParseRanges(text, gSharedRanges, false) != 0) return 2;
  uint32_t switches = 0;
  if (ParseSwitches(text, "*DEPQS", switches, false) != 0) return ShowUsage(kAttribUsage);

  AttribRequest request;
  request.directories = switches & kAttribDirectories;
  request.quiet = switches & kAttribQuiet;
  request.recurse = switches & kAttribSubdirectories;
  request.flags = FIND_OWN_HANDLE | (request.directories ? 0x17u : 0x07u) |
                  ((switches & kAttribSilent) ? FIND_QUIET : 0u);
  std::optional<ScreenPager> pager;
  if (switches & kAttribPaged) pager.emplace(true);

  std::vector<std::string> arguments;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    arguments.push_back(std::move(argument));
  }
  // A name is processed when the next name comes, with the changes read so
  // far; the last one waits for every change, so "attrib name +r" does what
  // "attrib +r name" does.
  std::string pending = "*";
  int result = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (IsChange(arguments[i])) {
      if (const int usage = ReadChange(arguments[i], request)) return usage;
      continue;
    }
    bool nameFollows = false;
    for (size_t j = i + 1; j < arguments.size() && !nameFollows; ++j)
      nameFollows = !IsChange(arguments[j]);
    if (!nameFollows) {
      pending = arguments[i];
      continue;
    }
    bool end = false;
    if (ProcessName(arguments[i], request, end) != 0) result = 2;
    if (end) return 2;
  }
  bool end = false;
  return ProcessName(pending, request, end) != 0 ? 2 : result;
}

}  // namespace crvn
