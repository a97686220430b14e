// DEL and ERASE: delete files, with a question for whole directories, a
// question per file, wiping, whole trees and the removal of the directories
// they leave empty; the summary tells how many files went and how much room
// came free.
//
// On Linux there is no store that keeps deleted files for recovery: a delete
// unlinks the name, with /F as without it. A symbolic link is deleted
// itself, never what it points to, and a walk through subdirectories never
// goes through a link.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "platform/volumes.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/prompts.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/search_spec.h"
#include "shell/files/tree_index.h"

namespace crvn {

namespace {

constexpr std::string_view kDelUsage = "[/A:-rhsda /DEFNPQSTWXYZ] ?...";

// DEL's switch bits, in the order of its letters "*DEFNPQSTWXYZ" (* is /A:).
enum DelSwitch : uint32_t {
  kDelAttributes = 1u << 0,   // /A:
  kDelDirectories = 1u << 1,  // /D: every name must be a directory
  kDelSilent = 1u << 2,       // /E
  kDelForce = 1u << 3,        // /F: the same as a plain delete on Linux
  kDelShowOnly = 1u << 4,     // /N
  kDelAsk = 1u << 5,          // /P
  kDelQuiet = 1u << 6,        // /Q
  kDelTree = 1u << 7,         // /S
  kDelSummary = 1u << 8,      // /T
  kDelWipe = 1u << 9,         // /W
  kDelRemoveDirs = 1u << 10,  // /X
  kDelNoQuestion = 1u << 11,  // /Y
  kDelEverything = 1u << 12,  // /Z
};

struct DelRun {
  uint32_t switches = 0;
  uint64_t deleted = 0;  // files deleted by the command
  uint64_t matched = 0;  // files the current name matched
  bool Has(uint32_t bits) const { return (switches & bits) != 0; }
};

// Where a question goes: where YesNoPrompt puts it.
int QuestionHandle() { return (!IsConsole(kStdOut) && IsConsole(kStdIn)) ? kStdErr : kStdOut; }

// Deletes one found file (or link). 0, or the error number to report.
int DeleteOne(const std::string& path, bool link, uint32_t attributes, const DelRun& run,
              FileEntry& entry) {
  const bool readOnly = !link && (attributes & platform::kAttrReadOnly);
  // A read-only file is protected from deletion: only /Z deletes it.
  if (readOnly && !run.Has(kDelEverything)) return platform::kErrorAccessDenied;
  // A link is deleted itself: its target's data is not the link's to wipe.
  if (run.Has(kDelWipe) && !link) {
    if (readOnly)
      if (const int error =
              platform::SetFileAttributes(path, attributes & ~platform::kAttrReadOnly))
        return platform::Os2ErrorFromErrno(error);
    if (const int error = platform::WipeFile(path))
      return error == EMLINK ? kMsgWipeOtherNames : platform::Os2ErrorFromErrno(error);
  }
  // Whether a name can be removed depends on its directory alone on Linux,
  // never on the file's attributes: there is nothing to clear and try again.
  const int error = entry.DirectoryHandle() >= 0
                        ? platform::RemoveFileAt(entry.DirectoryHandle(), entry.name)
                        : platform::RemoveFile(path);
  return error == 0 ? 0 : platform::Os2ErrorFromErrno(error);
}

// Drops the lines of the entries that are gone from the description file of
// `directory`.
void CleanDescriptions(const std::string& directory) {
  std::string pattern = directory;
  JoinPath(pattern, "*");
  DescriptionOp(pattern, pattern, kDescriptionClean);
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Deletes the files that `pattern` matches in `directory`, and with /S those
// of every directory below it; with /X removes the directories it leaves
// empty. `searchError` receives the error that ended the first search when
// it found nothing. 0, 2 after a failure, or 3 when an answer ended the
// command.
int DelWorker(const std::string& directory, const std::string& pattern, bool quoted, DelRun& run,
              int* searchError) {
  FileEntry entry;
  entry.ranges = gSharedRanges;
  std::string spec = SearchSpec(directory, pattern, quoted);
  const bool everything = run.Has(kDelAttributes | kDelEverything);
  // Directories are asked for so that links to them are found: a link is
  // deleted like a file.
  const uint32_t flags = FIND_OWN_HANDLE | FIND_QUIET | FIND_RANGES | FIND_ATTR_FILTER |
                         FIND_NO_DOTS | platform::kAttrDirectory | (everything ? 0x07u : 0u);
  int result = 0;
  bool deletedHere = false;
  std::string path;
  const std::string* found = FindFile(FindMode::First, spec, flags, entry, &path);
  if (!found && searchError) *searchError = entry.error;
  for (; found; found = FindFile(FindMode::Next, spec, flags, entry, &path)) {
    PumpMessages(false);
    const bool link = entry.IsLink();
    if (entry.IsDirectory() && !link) continue;
    ++run.matched;
    if (run.Has(kDelAsk)) {
      PrintTo(QuestionHandle(), "Delete ");
      const int key = YesNoPrompt(path, "Y/N/R");
      if (key == kEscapeKey) return 3;
      if (key == 'N') continue;
      if (key == 'R') run.switches &= ~kDelAsk;
    } else if (!run.Has(kDelQuiet | kDelSummary)) {
      PrintOut("Deleting %s\n", path);
    }
    if (run.Has(kDelShowOnly)) continue;
    if (const int error = DeleteOne(path, link, entry.Attributes(), run, entry)) {
      if (!run.Has(kDelSilent)) ReportError(error, path);
      result = 2;
      continue;
    }
    ++run.deleted;
    deletedHere = true;
  }
  entry.CloseSearch();

  if (!run.Has(kDelShowOnly) && (deletedHere || run.Has(kDelRemoveDirs)))
    CleanDescriptions(directory);

  if (run.Has(kDelTree)) {
    FileEntry subdirectory;
    std::string all = SearchSpec(directory, "*", false);
    const uint32_t subdirectoryFlags = FIND_DIRS_ONLY | FIND_QUIET | FIND_OWN_HANDLE |
                                       platform::kAttrDirectory | (everything ? 0x07u : 0u);
    for (bool more = FindFile(FindMode::First, all, subdirectoryFlags, subdirectory); more;
         more = FindFile(FindMode::Next, all, subdirectoryFlags, subdirectory)) {
      PumpMessages(false);
      if (subdirectory.IsLink()) continue;
      std::string below = directory;
      JoinPath(below, subdirectory.name);
      const int walked = DelWorker(below, pattern, quoted, run, nullptr);
      if (walked == 3) return 3;
      if (walked != 0) result = 2;
    }
  }

  if (run.Has(kDelRemoveDirs) && !run.Has(kDelShowOnly) && directory != "/" &&
      !platform::SameFile(directory, ".")) {
    if (run.Has(kDelEverything) || (gRequiredAttributes & platform::kAttrReadOnly))
      platform::SetFileAttributes(directory, 0);
    const int error = platform::RemoveDirectory(directory);
    if (error == 0) {
      IndexRemoveDirectory(directory);
      CleanDescriptions(ParentOf(directory));
    } else if (error != ENOTEMPTY && error != EEXIST) {
      // A directory that still holds files was not emptied: it stays without
      // a word.
      if (!run.Has(kDelSilent)) ReportError(platform::Os2ErrorFromErrno(error), directory);
      result = 2;
    }
  }
  return result;
}

// A name part of nothing but wildcards: the whole directory.
bool NamesEverything(std::string_view name) {
  return !name.empty() && name.find_first_not_of("?*.;") == std::string_view::npos;
}

// Where the room a delete frees is measured: the free space of the file
// system that holds `directory`, when it is local.
std::optional<uint64_t> FreeSpace(const std::string& directory) {
  platform::VolumeInfo volume;
  if (platform::QueryVolume(directory, volume) != 0 || volume.network) return std::nullopt;
  return volume.freeBytes;
}

}  // namespace

int CmdDel(int, char**) {
  const IndexBatch indexChanges;  // the directory index is written once, at the end
  std::string text(CurrentArgumentText());
  if (ParseRanges(text, gSharedRanges, false) != 0) return 2;
  DelRun run;
  if (ParseSwitches(text, "*DEFNPQSTWXYZ", run.switches, false) != 0) return ShowUsage(kDelUsage);
  if (run.Has(kDelAsk)) run.switches &= ~(kDelQuiet | kDelSummary);

  std::vector<std::string> names;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    names.push_back(std::move(argument));
  }
  if (names.empty()) return ShowUsage(kDelUsage);

  int result = 0;
  uint64_t freed = 0;
  for (const std::string& name : names) {
    const std::optional<std::string> full = FullPath(name, run.Has(kDelSilent));
    if (!full) {
      result = 2;
      continue;
    }
    std::string directory, pattern(1, '*');
    bool quoted = name.find('"') != std::string::npos;
    // A directory stands for its files; a link to one is deleted itself.
    if (!platform::IsSymbolicLink(*full) && platform::IsDirectory(*full)) {
      directory = *full;
      quoted = false;
    } else if (run.Has(kDelDirectories)) {
      if (!run.Has(kDelSilent)) ReportError(kMsgNotADirectory, name);
      result = 2;
      continue;
    } else {
      directory = ParentOf(*full);
      pattern = full->substr(full->rfind('/') + 1);
    }

    if (!run.Has(kDelAsk | kDelNoQuestion) && NamesEverything(pattern)) {
      std::string whole = directory;
      JoinPath(whole, pattern);
      PrintTo(QuestionHandle(), "%s : ", whole);
      if (YesNoPrompt("Are you sure", "Y/N") != 'Y') continue;
    }

    const std::optional<uint64_t> before = FreeSpace(directory);
    const uint64_t deletedBefore = run.deleted;
    run.matched = 0;
    int searchError = 0;
    const int worked = DelWorker(directory, pattern, quoted, run, &searchError);
    if (worked == 3) return 3;
    if (worked != 0) result = 2;
    // Room that came free while nothing was deleted is another program's.
    if (run.deleted != deletedBefore) {
      const std::optional<uint64_t> after = FreeSpace(directory);
      if (before && after && *after > *before) freed += *after - *before;
    }
    if (run.matched == 0) {
      if (!run.Has(kDelSilent)) {
        std::string whole = directory;
        JoinPath(whole, pattern);
        ReportError(searchError != 0 ? searchError : platform::kErrorFileNotFound, whole);
      }
      result = 2;
    }
  }

  if (!run.Has(kDelQuiet)) {
    std::string line;
    FormatText(line, "%6Lu %s deleted", static_cast<uint64_t>(run.deleted),
               run.deleted == 1 ? "file" : "files");
    if (freed > 0) {
      std::string piece;
      FormatText(piece, " %15Lq bytes freed", static_cast<int64_t>(freed));
      line += piece;
    }
    PrintOut("%s\n", line);
  }
  return run.deleted == 0 ? 2 : result;
}

}  // namespace crvn
