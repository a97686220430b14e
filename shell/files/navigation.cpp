// CD, CDD, MD, RD, PUSHD, POPD and DIRS, and ChangeDirectory, the one way
// every command changes the current directory.

#include "shell/files/navigation.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.h"
#include "platform/dirwalk.h"
#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/readline.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/console/popup.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/tree_index.h"
#include "shell/stores/environment.h"
#include "shell/stores/history.h"

namespace crvn {

namespace {

constexpr std::string_view kCddUsage = "[/AS] ~";
constexpr std::string_view kMdUsage = "[/NS] ~...";
constexpr std::string_view kRdUsage = "~...";
constexpr std::string_view kPopdUsage = "[*]";

// The directory that was current before the last change that recorded it.
std::string gPreviousDirectory;

// The directory stack of PUSHD: its entries, oldest first, and the bytes
// they take in the designed 512-byte list (each entry with its NUL).
constexpr size_t kStackBytes = 512;
std::vector<std::string> gStack;
size_t gStackUsed = 0;

bool FitsOnStack(const std::string& entry) { return entry.size() + 2 < kStackBytes; }

// Pushes `entry`, dropping the oldest entries until it fits. The caller has
// made sure that it can fit at all (FitsOnStack).
void PushEntry(const std::string& entry) {
  while (!gStack.empty() && gStackUsed + entry.size() + 2 >= kStackBytes) {
    gStackUsed -= gStack.front().size() + 1;
    gStack.erase(gStack.begin());
  }
  gStack.push_back(entry);
  gStackUsed += entry.size() + 1;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?[") != text.npos; }

bool IsRelative(std::string_view path) {
  return path.empty() || (path[0] != '/' && path[0] != '\\');
}

// A name the system refuses by its length: the whole, or one of its parts.
bool TooLongForTheSystem(std::string_view path) {
  if (path.size() > kMaxPathBytes) return true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (end - start > kMaxNameBytes) return true;
    start = end + 1;
  }
  return false;
}

// One attempt to change to `path`: 0 or the errno.
int TryChange(const std::string& path, int mode, const std::string& old) {
  const std::optional<std::string> full = FullPath(path, true);
  // FullPath refuses a name only by its length, or an empty one.
  int error = full ? platform::ChangeDirectory(*full) : path.empty() ? ENOENT : ENAMETOOLONG;
  if (error != 0 && (!full || error == ENAMETOOLONG) && IsRelative(path) && !path.empty() &&
      !TooLongForTheSystem(path)) {
    // The current directory has been removed, or lies deeper than a full
    // path can name: a relative name (such as "..") is still reached from
    // it by the system.
    std::string relative = path;
    ForwardSlashes(relative);
    error = platform::ChangeDirectory(relative);
  }
  // The directory left goes into the directory history (one the change
  // never left is not recorded).
  if (error == 0 && (mode & kChangeRecord) && !old.empty()) {
    gPreviousDirectory = old;
    AddDirectoryHistory(old);
  }
  return error;
}

int Fail(int mode, int os2Error, std::string_view path) {
  if (mode & kChangeQuiet) return 2;
  return ReportError(os2Error, path);
}

// The directories of _CDPATH, or of CDPATH when that one is unset, split at
// ':' and ';'.
std::vector<std::string> CdPathList() {
  std::optional<std::string> value = GetEnvironmentValue("_cdpath");
  if (!value) value = GetEnvironmentValue("cdpath");
  std::vector<std::string> list;
  if (!value) return list;
  size_t start = 0;
  while (start <= value->size()) {
    size_t end = value->find_first_of(":;", start);
    if (end == std::string::npos) end = value->size();
    std::string element = value->substr(start, end - start);
    while (!element.empty() && (element.back() == ' ' || element.back() == '\t'))
      element.pop_back();
    size_t lead = element.find_first_not_of(" \t");
    if (lead != std::string::npos && lead > 0) element.erase(0, lead);
    if (lead != std::string::npos && !element.empty()) list.push_back(std::move(element));
    start = end + 1;
  }
  return list;
}

// Asks which of several matching directories to change to: a popup list
// titled " Change Directory ", placed and sized by the CDDWin options. Esc
// (or no console to ask at) chooses none.
std::optional<std::string> ChooseDirectory(const std::vector<std::string>& candidates) {
  PopupRequest request;
  request.top = static_cast<int>(gOptions->CDDWinTop);
  request.left = static_cast<int>(gOptions->CDDWinLeft);
  request.height = static_cast<int>(gOptions->CDDWinHeight);
  request.width = static_cast<int>(gOptions->CDDWinWidth);
  request.lines = candidates;
  request.title = " Change Directory ";
  return PopupList(std::move(request)).chosen;
}

// Searches the index for `pattern`. `missError` is the OS/2 error reported
// when nothing matches: the reason the name as typed failed, so that an
// index that lacks a name never hides why the name itself was refused.
int SearchIndex(std::string pattern, int mode, const std::string& old, int missError) {
  StripQuotes(pattern);
  ForwardSlashes(pattern);
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  const std::string indexPath = TreeIndexPath();
  if (!platform::PathExists(indexPath)) {
    std::vector<std::string> roots;
    if (std::optional<std::string> home = GetEnvironmentValue("HOME"); home && !home->empty())
      roots.push_back(*home);
    else
      roots.push_back("/");
    const int built = BuildTreeIndex(roots);
    if (built == 3) return 3;
  }
  int error = 0;
  std::vector<std::string> found = SearchTreeIndex(pattern, gOptions->FuzzyCD, error);
  if (error) return 0;  // no index to read: nothing changes
  if (found.empty()) return Fail(mode, missError, pattern);
  std::string chosen;
  if (found.size() == 1) {
    chosen = found[0];
  } else {
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() == 1) {
      chosen = found[0];
    } else {
      std::optional<std::string> choice = ChooseDirectory(found);
      if (!choice) return 0;
      chosen = *choice;
    }
  }
  if (const int change = TryChange(chosen, mode, old))
    return Fail(mode, platform::Os2ErrorFromErrno(change), chosen);
  return 0;
}

// The current directory, or nothing after "Can't get directory" (it has been
// removed, or a directory above it cannot be searched).
std::optional<std::string> CurrentOrReport() {
  std::string current = platform::CurrentDirectory();
  if (current.empty()) {
    ReportError(kMsgCantGetDirectory);
    return std::nullopt;
  }
  return current;
}

std::string ArgumentsText() { return std::string(CurrentArgumentText()); }

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string word = GetArgument(text, index, 0, &found);
    if (!found) break;
    words.push_back(std::move(word));
  }
  return words;
}

// A full path for MD and RD, with trailing separators after the root gone.
std::optional<std::string> DirectoryPath(const std::string& typed) {
  std::optional<std::string> full = FullPath(typed, false);
  if (full)
    while (full->size() > 1 && full->back() == '/') full->pop_back();
  return full;
}

}  // namespace

int ChangeDirectory(std::string_view typed, int mode) {
  std::string path(typed);
  StripQuotes(path);
  const std::string old = platform::CurrentDirectory();
  if (mode & kChangeRecord) {
    if (path == "-") {
      if (gPreviousDirectory.empty()) return 0;
      path = gPreviousDirectory;
    }
  }
  if (path.empty()) return Fail(mode, platform::kErrorPathNotFound, typed);
  if (HasWildcard(path)) {
    // '[', '?' and '*' are ordinary in Linux names: a directory that has
    // the name as written is entered before the index is searched.
    if (TryChange(path, mode, old) == 0) return 0;
    if (mode & kChangeNoIndex) return Fail(mode, platform::kErrorFileNotFound, path);
    return SearchIndex(path, mode, old, platform::kErrorFileNotFound);
  }
  const int direct = TryChange(path, mode, old);
  if (direct == 0) return 0;
  // "d:" and "d:\dir" as users of drive letters type them: Linux has no drives.
  if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0]) &&
      (path.size() == 2 || path[2] == '/' || path[2] == '\\'))
    return Fail(mode, platform::kErrorInvalidDrive, path.substr(0, 2));
  if (IsRelative(path) && direct != ENAMETOOLONG) {
    for (const std::string& element : CdPathList()) {
      std::string joined = element;
      if (JoinPath(joined, path) != 0) continue;
      if (TryChange(joined, mode, old) == 0) return 0;
    }
  }
  // The error of the name as typed is the one reported: a directory of the
  // CDPATH list that lacks the name must not hide why the name failed.
  const int reason = platform::Os2ErrorFromErrno(direct);
  // A name too long for the system names no directory, in the index either.
  if (gOptions->FuzzyCD == 0 || (mode & kChangeNoIndex) || direct == ENAMETOOLONG)
    return Fail(mode, reason, path);
  return SearchIndex(path, mode, old, reason);
}

size_t DirectoryStackDepth() { return gStack.size(); }

int CmdCd(int argc, char** argv) {
  if (argc < 2) {
    const std::optional<std::string> current = CurrentOrReport();
    if (!current) return 2;
    PutText(*current + "\n");  // whole, however deep
    return 0;
  }
  return ChangeDirectory(argv[1], kChangeRecord);
}

int CmdChangeToDirectory(int argc, char** argv) {
  if (argc < 2) return 0;
  return ChangeDirectory(argv[1], kChangeDrive | kChangeRecord | kChangeNoIndex);
}

int CmdCdd(int, char**) {
  std::string text = ArgumentsText();
  uint32_t switches = 0;
  if (ParseSwitches(text, "AS", switches, false) != 0) return ShowUsage(kCddUsage);
  const std::vector<std::string> words = Words(text);
  if (switches & 1) {
    // No drives: the one current directory.
    const std::optional<std::string> current = CurrentOrReport();
    if (!current) return 2;
    PutText(*current + "\n");
    if (!(switches & 2) && words.empty()) return 0;
  }
  if (switches & 2) {
    std::vector<std::string> roots;
    for (const std::string& word : words) {
      const std::optional<std::string> full = DirectoryPath(word);
      if (!full) return 2;
      roots.push_back(*full);
    }
    if (roots.empty()) {
      const std::optional<std::string> home = GetEnvironmentValue("HOME");
      roots.push_back(home && !home->empty() ? *home : std::string("/"));
    }
    return BuildTreeIndex(roots);
  }
  if (words.empty()) return ShowUsage(kCddUsage);
  return ChangeDirectory(words[0], kChangeDrive | kChangeRecord);
}

int CmdPushd(int argc, char** argv) {
  const std::optional<std::string> current = CurrentOrReport();
  if (!current) return 2;
  if (!FitsOnStack(*current)) return ReportError(kMsgStringTooLong, *current);
  if (argc >= 2 && argv[1][0] != '\0') {
    if (ChangeDirectory(argv[1], kChangeDrive | kChangeRecord) != 0) return 2;
  }
  PushEntry(*current);
  return 0;
}

int CmdPopd(int argc, char** argv) {
  if (argc >= 2) {
    if (std::string_view(argv[1]) != "*" || argc > 2) return ShowUsage(kPopdUsage);
    gStack.clear();
    gStackUsed = 0;
    return 0;
  }
  if (gStack.empty()) return ReportError(kMsgDirectoryStackEmpty);
  const std::string entry = gStack.back();
  gStack.pop_back();
  gStackUsed -= entry.size() + 1;
  return ChangeDirectory(entry, kChangeDrive | kChangeRecord);
}

int CmdDirs(int, char**) {
  if (gStack.empty()) return ReportError(kMsgDirectoryStackEmpty);
  for (const std::string& entry : gStack) PrintOut("%s\n", entry);
  return 0;
}

int CmdMd(int, char**) {
  const IndexBatch indexChanges;  // the directory index is written once, at the end
  std::string text = ArgumentsText();
  uint32_t switches = 0;
  if (ParseSwitches(text, "NS", switches, false) != 0) return ShowUsage(kMdUsage);
  const bool index = !(switches & 1);
  const bool parents = (switches & 2) != 0;
  const std::vector<std::string> words = Words(text);
  if (words.empty()) return ShowUsage(kMdUsage);
  int result = 0;
  for (const std::string& word : words) {
    const std::optional<std::string> full = DirectoryPath(word);
    if (!full) {
      result = 2;
      continue;
    }
    if (parents) {
      // Each directory above from the root on; an existing one is passed,
      // any other error ends the making of parents.
      for (size_t slash = full->find('/', 1); slash != std::string::npos;
           slash = full->find('/', slash + 1)) {
        const std::string parent = full->substr(0, slash);
        const int error = platform::MakeDirectory(parent);
        if (error == 0) {
          if (index) IndexAddDirectory(parent);
        } else if (error != EEXIST) {
          break;
        }
      }
    }
    if (const int error = platform::MakeDirectory(*full)) {
      result = ReportError(platform::Os2ErrorFromErrno(error), *full);
      continue;
    }
    if (index) IndexAddDirectory(*full);
  }
  return result;
}

int CmdRd(int, char**) {
  const IndexBatch indexChanges;  // the directory index is written once, at the end
  std::string text = ArgumentsText();
  if (ParseRanges(text, gSharedRanges, false) != 0) return 2;
  const std::vector<std::string> words = Words(text);
  if (words.empty()) return ShowUsage(kRdUsage);
  int result = 0;
  for (const std::string& word : words) {
    std::optional<std::string> full = DirectoryPath(word);
    if (!full) {
      result = 2;
      continue;
    }
    FileEntry entry;
    entry.ranges = gSharedRanges;
    const uint32_t flags = FIND_RANGES | FIND_DIRS_ONLY | FIND_OWN_HANDLE |
                           platform::kAttrDirectory | platform::kAttrHidden | platform::kAttrSystem;
    std::string spec = *full;
    std::string path;
    const std::string* found = FindFile(FindMode::First, spec, flags, entry, &path);
    if (!found) {
      result = 2;
      continue;
    }
    std::vector<std::string> matched;
    for (; found; found = FindFile(FindMode::Next, spec, flags, entry, &path)) {
      PumpMessages(false);
      matched.push_back(path);
    }
    entry.CloseSearch();
    for (const std::string& directory : matched) {
      if (const int error = platform::RemoveDirectory(directory)) {
        result = ReportError(platform::Os2ErrorFromErrno(error), directory);
        continue;
      }
      IndexRemoveDirectory(directory);
    }
    // The description file of the directory that held them loses their lines.
    const size_t slash = full->rfind('/');
    std::string pattern = slash == 0 ? std::string("/") : full->substr(0, slash);
    JoinPath(pattern, "*");
    DescriptionOp(pattern, pattern, kDescriptionClean);
  }
  return result;
}

}  // namespace crvn
