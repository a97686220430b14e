// TREE: the directories (and with /F the files) below a directory, drawn
// with box characters, or as full path names.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/text.h"
#include "shell/console/pager.h"
#include "shell/console/screen.h"
#include "shell/files/dir_format.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/vars/dates.h"

namespace crvn {

namespace {

constexpr const char* kTreeUsage = "[/ABFHPS /T[acw]] dir...";

// Which stamp /T shows.
enum class TreeStamp { Write, Access, Creation };

struct TreeOptions {
  bool ascii = false;      // /A
  bool fullPaths = false;  // /B and /C
  bool files = false;      // /F
  bool hidden = false;     // /H
  bool paged = false;      // /P
  bool sizes = false;      // /S
  bool times = false;      // /T
  TreeStamp stamp = TreeStamp::Write;
};

// The box characters of code page 437 that the drawing uses, in the form
// the output shows them (dir_format.h).
struct BoxCharacters {
  std::string vertical = OutputCharacter(U'\u2502', U'|');
  std::string corner = OutputCharacter(U'\u2514', U'\\');
  std::string tee = OutputCharacter(U'\u251C', U'+');
  std::string horizontal = OutputCharacter(U'\u2500', U'-');
};

// Reads TREE's switch words out of the arguments; the other words are the
// directories. 0, or the usage result after an unknown letter.
int ReadTreeSwitches(const std::string& text, TreeOptions& options,
                     std::vector<std::string>& directories) {
  for (int index = 0;; ++index) {
    bool found = false;
    std::string word = GetArgument(text, index, 0, &found);
    if (!found) return 0;
    if (!IsSwitchWord(word)) {
      StripQuotes(word);
      directories.push_back(std::move(word));
      continue;
    }
    const std::string_view body = std::string_view(word).substr(1);
    for (size_t i = 0; i < body.size(); ++i) {
      switch (AsciiUpper(body[i])) {
        case 'A': options.ascii = true; break;
        case 'B':
        case 'C': options.fullPaths = true; break;
        case 'F': options.files = true; break;
        case 'H': options.hidden = true; break;
        case 'P': options.paged = true; break;
        case 'S': options.sizes = true; break;
        case 'T': {
          // /T, /T:a, /Tc ...: the letter chooses the stamp and ends the word.
          options.times = true;
          size_t at = i + 1;
          if (at < body.size() && body[at] == ':') ++at;
          if (at < body.size()) {
            switch (AsciiUpper(body[at])) {
              case 'A': options.stamp = TreeStamp::Access; break;
              case 'C': options.stamp = TreeStamp::Creation; break;
              case 'W': options.stamp = TreeStamp::Write; break;
              default:
                ReportError(platform::kErrorInvalidParameter, body);
                return ShowUsage(kTreeUsage);
            }
          }
          i = body.size();
          break;
        }
        default: ReportError(platform::kErrorInvalidParameter, body); return ShowUsage(kTreeUsage);
      }
    }
  }
}

// What a line of the tree shows of one entry, taken before the search moves
// on to the next one.
struct TreeEntry {
  std::string name;
  std::string fullPath;
  bool directory = false;
  bool link = false;
  uint64_t size = 0;
  uint16_t date = 0, time = 0;
};

// `directory` ends in '/'.
TreeEntry TakeEntry(FileEntry& entry, const std::string& directory, const TreeOptions& options) {
  TreeEntry taken;
  taken.name = entry.name;
  taken.fullPath = directory + entry.name;
  taken.directory = entry.IsDirectory();
  taken.link = entry.IsLink();
  if (options.sizes && !taken.directory) taken.size = entry.Size();
  if (options.times) {
    const FileStamps& stamps = entry.Stamps();
    switch (options.stamp) {
      case TreeStamp::Write:
        taken.date = stamps.writeDate;
        taken.time = stamps.writeTime;
        break;
      case TreeStamp::Access:
        taken.date = stamps.accessDate;
        taken.time = stamps.accessTime;
        break;
      case TreeStamp::Creation:
        taken.date = stamps.creationDate;
        taken.time = stamps.creationTime;
        break;
    }
  }
  return taken;
}

// The size and stamp columns of a line (with /S and /T).
void AppendColumns(std::string& line, const TreeEntry& entry, const TreeOptions& options) {
  std::string piece;  // FormatText replaces what it is given
  if (options.sizes) {
    if (entry.directory) {
      line += " <DIR>   ";
    } else {
      FormatText(piece, "%9lu", static_cast<unsigned long>(entry.size));
      line += piece;
    }
    line += "  ";
  }
  if (options.times) {
    const int day = entry.date & 0x1F, month = (entry.date >> 5) & 0x0F;
    const int year = 1980 + (entry.date >> 9);
    const int minute = (entry.time >> 5) & 0x3F;
    int hour = entry.time >> 11;
    line += FormatDate(month, day, year);
    line += ' ';
    if (gCountry.twelveHour) {
      const char marker = hour < 12 ? 'a' : 'p';
      if (hour > 12) hour -= 12;
      if (hour == 0) hour = 12;
      FormatText(piece, "%2u%c%02u%c  ", hour, gCountry.timeSeparator, minute, marker);
    } else {
      FormatText(piece, "%2u%c%02u  ", hour, gCountry.timeSeparator, minute);
    }
    line += piece;
  }
}

// One tree: the levels are reached each from the one above (the chain), so
// that a deep tree costs no more per level than a shallow one.
class TreeWalk {
 public:
  explicit TreeWalk(const TreeOptions& options) : options_(options) {}

  // Draws the tree below `top`. False when the pager stopped it; result()
  // is 2 when a level could not be read.
  bool Draw(const std::string& top) {
    if (const int error = chain_.Open(top); error != 0) {
      result_ = ReportError(platform::Os2ErrorFromErrno(error), top);
      return true;
    }
    std::string prefix;
    return DrawLevel(prefix);
  }
  int result() const { return result_; }

 private:
  bool DrawLevel(std::string& prefix);

  const TreeOptions& options_;
  const BoxCharacters box_;
  platform::DirectoryChain chain_;
  int result_ = 0;
};

// Draws the level the chain stands in; `prefix` is the drawing of the
// levels above. False when the pager stopped the listing.
bool TreeWalk::DrawLevel(std::string& prefix) {
  const int directoryFd = chain_.fd();
  if (directoryFd < 0) {
    result_ = ReportError(platform::Os2ErrorFromErrno(errno), chain_.path());
    return true;
  }
  FileEntry entry;
  entry.SearchIn(directoryFd, chain_.path());
  std::string pattern = "*";
  const uint32_t flags = FIND_NO_DOTS | FIND_OWN_HANDLE | FIND_QUIET |
                         (options_.hidden ? 0x17u : 0x10u) | (options_.files ? 0u : FIND_DIRS_ONLY);
  // A level is read whole and drawn in name order (ignoring case, as the
  // file systems this shell comes from return names), not in the hash order
  // of Linux directories; the last entry is drawn with the corner.
  std::vector<TreeEntry> level;
  for (FindMode mode = FindMode::First; FindFile(mode, pattern, flags, entry);
       mode = FindMode::Next) {
    level.push_back(TakeEntry(entry, chain_.path(), options_));
    PumpMessages(false);
  }
  // A level that cannot be read is reported, and the drawing goes on (an
  // empty one only has nothing to find).
  if (entry.error != 0 && entry.error != platform::kErrorFileNotFound) {
    std::string shown = chain_.path();
    if (shown.size() > 1) shown.pop_back();
    result_ = ReportError(entry.error, shown);
  }
  std::sort(level.begin(), level.end(), [](const TreeEntry& a, const TreeEntry& b) {
    const int folded = CompareNoCase(a.name, b.name);
    return folded != 0 ? folded < 0 : a.name < b.name;
  });
  for (size_t i = 0; i < level.size(); ++i) {
    PumpMessages(false);
    const TreeEntry& current = level[i];
    const bool last = i + 1 == level.size();

    std::string line;
    AppendColumns(line, current, options_);
    if (options_.fullPaths) {
      line += current.fullPath;
    } else if (options_.ascii) {
      line += prefix;
      line += last ? "\\--" : "+--";
      line += current.name;
    } else {
      line += prefix;
      line += last ? box_.corner : box_.tee;
      line += box_.horizontal;
      line += box_.horizontal;
      line += current.name;
    }
    if (!PrintPaged(line)) return false;

    // A link to a directory is drawn but never descended into.
    if (!current.directory || current.link) continue;
    if (const int error = chain_.Enter(current.name); error != 0) {
      // Gone, or a link now: nothing to go into. Any other failure, a path
      // too long for the system among them, is reported, and the drawing
      // goes on with the next entry.
      if (error != ENOENT && error != ENOTDIR && error != ELOOP)
        result_ = ReportError(platform::Os2ErrorFromErrno(error), current.fullPath);
      continue;
    }
    const size_t kept = prefix.size();
    prefix += last ? "   " : (options_.ascii ? "|  " : box_.vertical + "  ");
    const bool going = DrawLevel(prefix);
    prefix.resize(kept);
    chain_.Leave();
    if (!going) return false;
  }
  return true;
}

}  // namespace

int CmdTree(int, char**) {
  const std::string text(CurrentArgumentText());
  TreeOptions options;
  std::vector<std::string> directories;
  if (const int refused = ReadTreeSwitches(text, options, directories); refused != 0)
    return refused;
  if (directories.empty()) directories.push_back(".");

  // /P clears the window first, as DIR /P does.
  std::optional<ScreenPager> pager;
  if (options.paged) pager.emplace(true);
  int result = 0;
  for (const std::string& argument : directories) {
    // A name that is no directory is not a path (error 3, "Not a
    // directory"); one that is not there at all is reported as not found,
    // the plainer answer on Linux.
    const std::optional<std::string> full = FullPath(argument, true);
    if (!full || !IsDirectory(*full)) {
      const bool exists = full && platform::PathExists(*full);
      result = ReportError(exists ? platform::kErrorPathNotFound : platform::kErrorFileNotFound,
                           argument);
      continue;
    }
    PutText("\n");
    if (!PrintPaged(*full)) return 0;
    TreeWalk walk(options);
    if (!walk.Draw(*full)) return 0;
    if (walk.result() != 0) result = walk.result();
  }
  return result;
}

}  // namespace crvn
