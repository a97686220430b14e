// MOVE: moves files to another name or into another directory. On one file
// system a file is renamed; across file systems it is copied and the source
// removed once the copy is complete. With /S whole trees move, and the
// source directories they leave empty are removed.

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/copy.h"
#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "platform/moving.h"
#include "platform/volumes.h"
#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/prompts.h"
#include "shell/files/copy_engine.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/search_spec.h"
#include "shell/files/target_name.h"
#include "shell/files/tree_index.h"

namespace crvn {

namespace {

constexpr std::string_view kMoveUsage = "[/A:-rhsda /CDEFHMNPQRSTUV] ?[... ?]";

// MOVE's switch bits, in the order of its letters "*CDEFHMNPQRSTUV" (* is
// /A:).
enum MoveSwitch : uint32_t {
  kMoveAttributeSelection = 0x1,  // /A:
  kMoveChanged = 0x2,             // /C: only files present at the target and older there
  kMoveCreateTarget = 0x4,        // /D: ask to create a missing target directory
  kMoveSilent = 0x8,              // /E: no messages for unmatched sources or failed removals
  kMoveForce = 0x10,              // /F: the same as without it (no recovery store on Linux)
  kMoveHidden = 0x20,             // /H: hidden and system files too
  kMoveArchived = 0x40,           // /M: only files with the archive attribute
  kMoveShowOnly = 0x80,           // /N: show what would move
  kMoveAsk = 0x100,               // /P: ask before each file
  kMoveQuiet = 0x200,             // /Q: no lines, no summary
  kMoveAskReplace = 0x400,        // /R: ask before replacing a target
  kMoveTree = 0x800,              // /S: subdirectories too
  kMoveTotalsOnly = 0x1000,       // /T: the summary only
  kMoveUpdate = 0x2000,           // /U: only files missing at the target or newer than it
  kMoveVerify = 0x4000,           // /V: targets flushed to the disk
};

// Where MOVE's data is copied: a new target, read-only kept, and a link at
// the target replaced as a rename would replace it.
constexpr uint32_t kMoveCopyMode = kCopyCreate | kCopyKeepReadOnly | kCopyTargetItself;

// One MOVE command: its switches (a prompt answered with R changes them)
// and what it has done so far.
struct MoveRun {
  uint32_t switches = 0;
  uint32_t findFlags = 0;
  uint64_t count = 0;
  std::string currentDirectory;
  // The names this command has moved files to: a found file that is one of
  // them was moved here by the command and is not moved again, and a second
  // file is never moved onto the name of the first.
  std::unordered_set<std::string> made;
};

// Puts VERIFY's state back when MOVE ends, a break included.
struct VerifyRestorer {
  bool saved = gVerifyWrites;
  ~VerifyRestorer() { gVerifyWrites = saved; }
};

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string::npos; }

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ChildOf(const std::string& directory, std::string_view name) {
  std::string child = directory;
  JoinPath(child, name);
  return child;
}

// The device of the file system that holds `path`, or would hold it: the
// nearest directory above it that exists decides.
std::optional<uint64_t> FileSystemOf(std::string path) {
  for (;;) {
    platform::FileIdentity identity;
    if (platform::IdentityOf(path, identity)) return identity.device;
    if (path == "/") return std::nullopt;
    path = ParentOf(path);
  }
}

// Reports a failed rename: with the target where the target's side is the
// likely cause, with the source otherwise.
int ReportRenameError(int error, const std::string& source, const std::string& target) {
  switch (error) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EEXIST:
    case EROFS:
    case ENOTEMPTY: return ReportError(platform::Os2ErrorFromErrno(error), target);
    default: return ReportError(platform::Os2ErrorFromErrno(error), source);
  }
}

// Moves one entry (a file or a link, the link itself) to `target`.
// `replace`: the target existed and is to be replaced; otherwise an
// existing target is never touched. `moved` tells whether the entry is at
// the target now. 0, 2 after a report (the entry may have moved all the
// same when only its source could not be removed), 3 after a break or a
// full disk.
int MoveEntry(MoveRun& run, const std::string& source, const std::string& target, bool replace,
              bool& moved) {
  moved = false;
  // The file system's own move: a rename, which never copies.
  const int renamed = replace ? platform::RenameReplacing(source, target)
                              : platform::RenameNoReplace(source, target);
  if (renamed == 0) {
    moved = true;
    return 0;
  }
  if (renamed != EXDEV) return ReportRenameError(renamed, source, target);

  // Another file system: a copy, then the source's removal, and only once
  // the copy is complete and in place.
  platform::EntryStatus status;
  if (const int error = platform::EntryStatusOf(source, status))
    return ReportError(platform::Os2ErrorFromErrno(error), source);
  if (status.link) {
    // A link moves as a link: what it points to stays where it is.
    if (const int error = platform::CopySymbolicLink(source, target, replace))
      return ReportRenameError(error, source, target);
  } else if (status.regular) {
    uint64_t bytes = 0;
    if (const int copied = CopyFile(target, source, kMoveCopyMode, bytes)) return copied;
    platform::CopyStampsAndOwner(source, target);
  } else {
    // A pipe, a socket or a device node has no data to carry over.
    return ReportError(platform::Os2ErrorFromErrno(EXDEV), source);
  }
  // The target is complete: the file counts as moved, even where its
  // source cannot be removed.
  moved = true;
  const int error = platform::RemoveFile(source);
  if (error == 0) return 0;
  if (run.switches & kMoveSilent) return 2;
  return ReportError(platform::Os2ErrorFromErrno(error), source);
}

enum class Step { Go, Skip, End };

// The question before a file (with /P, or before a replacement with /R):
// R stops asking for the rest of the command, N skips the file, Escape ends
// MOVE.
Step Ask(MoveRun& run, bool replacing) {
  switch (YesNoPrompt(replacing ? " (Replace)" : "", "Y/N/R")) {
    case kEscapeKey: return Step::End;
    case 'N': return Step::Skip;
    case 'R': run.switches &= ~(kMoveAsk | kMoveAskReplace); return Step::Go;
    default: return Step::Go;
  }
}

// Shows the move of `source` to `target` and asks where it must. Go, or
// Skip for a file the user declined, or End after Escape.
Step Announce(MoveRun& run, const std::string& source, const std::string& target, bool replacing) {
  if ((run.switches & (kMoveQuiet | kMoveTotalsOnly)) && !replacing) return Step::Go;
  PrintOut("%s -> %s", source, target);
  if ((run.switches & kMoveAsk) || replacing) return Ask(run, replacing);
  NewLine();
  return Step::Go;
}

// True when the target is to be skipped by /C or /U: /C moves only files
// that exist at the target and are older there, /U only files missing at
// the target or older there.
bool SkippedByDate(const MoveRun& run, const platform::EntryStatus& source,
                   const platform::EntryStatus* target) {
  if (!(run.switches & (kMoveChanged | kMoveUpdate))) return false;
  if (!target) return run.switches & kMoveChanged;
  if (source.writeSeconds != target->writeSeconds)
    return source.writeSeconds < target->writeSeconds;
  return source.writeNanoseconds <= target->writeNanoseconds;
}

int Worker(MoveRun& run, const std::string& directory, const std::string& pattern, bool quoted,
           std::string target, int depth, uint64_t& matched);

// Moves the subdirectories of `directory` (never through a link) below
// `targetDirectory`. 0, 2 or 3.
int MoveSubdirectories(MoveRun& run, const std::string& directory, const std::string& pattern,
                       bool quoted, const std::string& targetDirectory, int depth,
                       uint64_t& matched) {
  FileEntry subdirectory;
  std::string all = SearchSpec(directory, "*", false);
  const uint32_t flags = FIND_DIRS_ONLY | FIND_QUIET | FIND_OWN_HANDLE | FIND_NO_DOTS |
                         platform::kAttrDirectory | (run.findFlags & 0x07);
  int result = 0;
  for (bool found = FindFile(FindMode::First, all, flags, subdirectory); found;
       found = FindFile(FindMode::Next, all, flags, subdirectory)) {
    PumpMessages(false);
    if (subdirectory.IsLink()) continue;
    const std::string below = ChildOf(directory, subdirectory.name);
    // A directory this command made (a target inside the tree) is not
    // walked again.
    if (run.made.count(below)) continue;
    const int moved = Worker(run, below, pattern, quoted,
                             ChildOf(targetDirectory, subdirectory.name), depth + 1, matched);
    if (moved == 3) return 3;
    if (moved != 0) result = moved;
  }
  return result;
}

// The description file of `directory` loses the lines of entries that are
// gone.
void CleanDescriptions(const std::string& directory) {
  std::string pattern = directory;
  JoinPath(pattern, "*");
  DescriptionOp(pattern, pattern, kDescriptionClean);
}

// A moved entry's description goes with it (one kept in the entry's own
// attribute has gone with the entry already).
void CarryDescription(const std::string& from, const std::string& to) {
  if (DescriptionsInAttributes()) return;
  std::string target = to;
  DescriptionOp(from, target, kDescriptionRead | kDescriptionWrite);
}

// Removes a source directory that /S emptied; one that still holds
// entries stays. The current directory stays too (and stays in the tree
// index, since it is still there).
int RemoveEmptiedDirectory(const MoveRun& run, const std::string& directory) {
  if (directory == "/" || directory == run.currentDirectory) return 0;
  platform::EntryStatus status;
  // A link that stood for the directory is never removed in its place.
  if (platform::EntryStatusOf(directory, status) != 0 || !status.directory) return 0;
  const int error = platform::RemoveDirectory(directory);
  if (error == 0) {
    IndexRemoveDirectory(directory);
    CleanDescriptions(ParentOf(directory));
    return 0;
  }
  if (error == ENOTEMPTY || error == EEXIST || (run.switches & kMoveSilent)) return 0;
  return ReportError(platform::Os2ErrorFromErrno(error), directory);
}

// Moves the files that `pattern` matches in `directory` to `target` (a
// directory, or a name that the target-name edit applies to each file),
// and with /S the subdirectories below. `matched` counts the files found.
// 0, 2 after a report, or 3 after Escape, a break or a full disk.
int Worker(MoveRun& run, const std::string& directory, const std::string& pattern, bool quoted,
           std::string target, int depth, uint64_t& matched) {
  const bool tree = run.switches & kMoveTree;
  const bool showOnly = run.switches & kMoveShowOnly;
  std::string targetSpec;
  if (platform::IsDirectory(target)) {
    targetSpec = ChildOf(target, "*");
  } else if (tree || (run.switches & kMoveCreateTarget)) {
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (!showOnly) {
      std::vector<std::string> made;
      if (MakeTargetDirectories(target, &made) != 0)
        return ReportError(platform::kErrorPathNotFound, target);
      run.made.insert(made.begin(), made.end());
    }
    targetSpec = ChildOf(target, "*");
  } else {
    targetSpec = target;
  }
  const bool oneTarget = !HasWildcard(platform::FileNameOf(targetSpec));

  FileEntry entry;
  entry.ranges = gSharedRanges;
  std::string spec = SearchSpec(directory, pattern, quoted);
  // Directories are listed so that a link to one moves as the link; a
  // directory itself moves only with /S, through its files.
  uint32_t flags = run.findFlags | FIND_NO_DOTS | platform::kAttrDirectory;
  if (tree || depth > 0) flags |= FIND_QUIET;
  int result = 0;
  bool first = true;
  const uint64_t countBefore = run.count;
  std::string path;
  for (const std::string* found = FindFile(FindMode::First, spec, flags, entry, &path); found;
       found = FindFile(FindMode::Next, spec, flags, entry, &path)) {
    PumpMessages(false);
    if (entry.IsDirectory() && !entry.IsLink()) continue;
    if (run.made.count(path)) continue;
    ++matched;
    if (!first && oneTarget) return ReportError(kMsgCantCreate, targetSpec);
    first = false;
    if ((run.switches & kMoveArchived) && !(entry.Attributes() & platform::kAttrArchive)) continue;

    const std::string targetPath = EditTargetName(targetSpec, path);
    platform::EntryStatus source, existing;
    if (const int error = platform::EntryStatusOf(path, source)) {
      result = ReportError(platform::Os2ErrorFromErrno(error), path);
      continue;
    }
    const bool exists = platform::EntryStatusOf(targetPath, existing) == 0;
    if (SkippedByDate(run, source, exists ? &existing : nullptr)) continue;
    const bool replacing = exists && (run.switches & kMoveAskReplace);
    if (path == targetPath || platform::SameFile(path, targetPath)) {
      result = ReportError(kMsgCopyToItself, targetPath);
      continue;
    }
    if (run.made.count(targetPath)) {
      // Another file of this command went to that name already.
      result = ReportError(kMsgCantCreate, targetPath);
      continue;
    }
    // Every Linux file system keeps long names: no short name is made for
    // the target and no long name recorded.

    const Step step = Announce(run, path, targetPath, replacing);
    if (step == Step::End) return 3;
    if (step == Step::Skip || showOnly) continue;
    if (exists && existing.regular && !(existing.mode & 0200)) {
      // A read-only target is never replaced.
      result = ReportError(platform::kErrorAccessDenied, targetPath);
      continue;
    }
    bool moved = false;
    const int done = MoveEntry(run, path, targetPath, exists, moved);
    if (done == 3) return 3;
    if (done != 0) result = done;
    if (moved) {
      ++run.count;
      run.made.insert(targetPath);
      CarryDescription(path, targetPath);
    }
  }
  if (!showOnly && (run.count != countBefore || tree)) CleanDescriptions(directory);

  if (!tree) return result;
  if (const int below = MoveSubdirectories(run, directory, pattern, quoted, ParentOf(targetSpec),
                                           depth, matched)) {
    if (below == 3) return 3;
    result = below;
  }
  if (!showOnly)
    if (const int removed = RemoveEmptiedDirectory(run, directory)) result = removed;
  return result;
}

// A directory renamed in place (its target a new name in the same
// directory). 0, 2 or 3.
int RenameDirectory(MoveRun& run, const std::string& source, const std::string& target) {
  const Step step = Announce(run, source, target, false);
  if (step == Step::End) return 3;
  if (step == Step::Skip || (run.switches & kMoveShowOnly)) return 0;
  if (const int error = platform::RenameNoReplace(source, target))
    return ReportRenameError(error, source, target);
  IndexRenameDirectory(source, target);
  CarryDescription(source, target);
  CleanDescriptions(ParentOf(source));
  run.made.insert(target);
  ++run.count;
  return 0;
}

// Moves what one source argument names. `end` is set when MOVE must end.
int MoveArgument(MoveRun& run, const std::string& argument, const std::string& target,
                 uint64_t& freed, bool& end) {
  const std::optional<std::string> full = FullPath(argument, false);
  if (!full) {
    end = true;
    return 2;
  }
  // A name with ';' that is there as it stands is that name, not a list.
  const bool quoted = argument.find('"') != std::string::npos ||
                      (full->find(';') != std::string::npos && platform::PathExists(*full));
  platform::EntryStatus status;
  const bool isDirectory =
      IsDirectory(*full) && !(platform::EntryStatusOf(*full, status) == 0 && status.link);
  if (isDirectory && ParentOf(target) == ParentOf(*full) && !HasWildcard(target)) {
    platform::EntryStatus existing;
    if (platform::EntryStatusOf(target, existing) == ENOENT)
      return RenameDirectory(run, *full, target);
  }
  const std::string directory = isDirectory ? *full : ParentOf(*full);
  const std::string pattern = isDirectory ? "*" : platform::FileNameOf(*full);
  if ((run.switches & kMoveTree) && InsideTree(target, directory)) {
    ReportError(kMsgInfiniteCopyLoop, *full);
    end = true;
    return 2;
  }

  // Across file systems the source's free space is measured before and
  // after: what the move gave back.
  const std::optional<uint64_t> from = FileSystemOf(directory), to = FileSystemOf(target);
  const bool across = from && to && *from != *to;
  platform::VolumeInfo before;
  const bool measured = across && platform::QueryVolume(directory, before) == 0;

  uint64_t matched = 0;
  const int result = Worker(run, directory, pattern, quoted, target, 0, matched);
  if (result == 3) {
    end = true;
    return 3;
  }
  if (platform::VolumeInfo after; measured && platform::QueryVolume(directory, after) == 0 &&
                                  after.freeBytes > before.freeBytes)
    freed += after.freeBytes - before.freeBytes;
  // A tree search is quiet at each level; an argument that matched nothing
  // anywhere is reported once.
  if ((run.switches & kMoveTree) && matched == 0 && !(run.switches & kMoveSilent))
    return ReportError(platform::kErrorFileNotFound, *full);
  return result;
}

// A target MOVE cannot put files into: a device, the clipboard, a pipe.
bool IsDeviceTarget(const std::string& name) {
  if (IsClipboard(name) || DeviceName(name)) return true;
  platform::CopyStatus status;
  return platform::CopyStatusOf(name, status) == 0 && (status.fifo || status.characterDevice);
}

}  // namespace

int CmdMove(int, char**) {
  const IndexBatch indexChanges;  // the directory index is written once, at the end
  std::string text(CurrentArgumentText());
  if (ParseRanges(text, gSharedRanges, false) != 0) return 2;
  MoveRun run;
  if (ParseSwitches(text, "*CDEFHMNPQRSTUV", run.switches, false) != 0)
    return ShowUsage(kMoveUsage);
  if (run.switches & kMoveAsk) run.switches &= ~(kMoveQuiet | kMoveTotalsOnly);
  std::vector<std::string> arguments;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    arguments.push_back(std::move(argument));
  }
  if (arguments.empty()) return ShowUsage(kMoveUsage);

  // The target: the last argument, or the current directory.
  std::string typedTarget = ".";
  if (arguments.size() > 1) {
    typedTarget = arguments.back();
    arguments.pop_back();
  } else {
    run.switches &= ~kMoveCreateTarget;
  }
  std::string bareTarget = typedTarget;
  StripQuotes(bareTarget);
  if (IsDeviceTarget(bareTarget)) return ReportError(platform::kErrorAccessDenied, bareTarget);
  const std::optional<std::string> target = FullPath(typedTarget, false);
  if (!target) return 2;
  if (const std::optional<std::string> current = CurrentDir(*target, true))
    run.currentDirectory = *current;

  if (!platform::IsDirectory(*target)) {
    if (run.switches & kMoveCreateTarget) {
      if (!(run.switches & kMoveShowOnly)) {
        std::string question;
        FormatText(question, "Create \"%s\"", *target);
        if (YesNoPrompt(question, "Y/N") != 'Y') return 2;
        if (const int error = MakeTargetDirectories(*target))
          return ReportError(platform::Os2ErrorFromErrno(error), *target);
      }
    } else if (arguments.size() > 1 ||
               (!bareTarget.empty() && (bareTarget.back() == '/' || bareTarget.back() == '\\'))) {
      return ReportError(platform::kErrorPathNotFound, *target);
    }
  }

  VerifyRestorer verify;
  if (run.switches & kMoveVerify) gVerifyWrites = true;
  gDiskFull = false;
  run.findFlags = FIND_OWN_HANDLE | FIND_ATTR_FILTER | FIND_RANGES |
                  ((run.switches & (kMoveAttributeSelection | kMoveHidden)) ? 0x07u : 0u) |
                  ((run.switches & kMoveSilent) ? FIND_QUIET : 0u);

  uint64_t freed = 0;
  int result = 0;
  for (const std::string& argument : arguments) {
    bool end = false;
    result = MoveArgument(run, argument, *target, freed, end);
    if (result == 3) return gDiskFull ? 2 : 3;
    if (end) return result;
  }

  if (!(run.switches & kMoveQuiet)) {
    PrintOut("%6Lu %s moved", static_cast<int64_t>(run.count), run.count == 1 ? "file" : "files");
    if (freed > 0 && run.count > 0) PrintOut(" %15Lq bytes freed", static_cast<int64_t>(freed));
    NewLine();
  }
  return run.count == 0 ? 2 : result;
}

}  // namespace crvn
