// RENAME and REN: give files and directories new names, by a wildcard
// pattern, or move them into another directory of the same file system.
//
// A rename never replaces an existing file: Linux rename(2) would, so every
// rename asks the system to refuse instead, and a refusal leaves both files
// as they were. Names that differ only in case are different files on
// Linux: "ren a A" renames the one file, and refuses when both exist.

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/prompts.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/search_spec.h"
#include "shell/files/target_name.h"
#include "shell/files/tree_index.h"

namespace crvn {

namespace {

constexpr std::string_view kRenameUsage = "[/A:-rhsda /ENPQST] ?... ?";

// RENAME's switch bits, in the order of its letters "*ENPQST" (* is /A:).
enum RenameSwitch : uint32_t {
  kRenAttributes = 1u << 0,   // /A:
  kRenSilent = 1u << 1,       // /E
  kRenShowOnly = 1u << 2,     // /N
  kRenAsk = 1u << 3,          // /P
  kRenQuiet = 1u << 4,        // /Q
  kRenDirectories = 1u << 5,  // /S
  kRenSummary = 1u << 6,      // /T
};

struct Match {
  std::string path;
  bool directory = false;  // a directory itself, not a link to one
};

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != name.npos; }

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Errors that concern the new name rather than the old one.
bool ConcernsNewName(int error) {
  return error == platform::kErrorAccessDenied || error == platform::kErrorNotSameDevice ||
         error == platform::kErrorPathNotFound || error == platform::kErrorFileExists ||
         error == platform::kErrorDirNotEmpty;
}

}  // namespace

int CmdRename(int, char**) {
  const IndexBatch indexChanges;  // the directory index is written once, at the end
  std::string text(CurrentArgumentText());
  FileRanges ranges;
  if (ParseRanges(text, ranges, false) != 0) return 2;
  uint32_t switches = 0;
  if (ParseSwitches(text, "*ENPQST", switches, false) != 0) return ShowUsage(kRenameUsage);
  if (switches & kRenAsk) switches &= ~(kRenQuiet | kRenSummary);
  const bool silent = switches & kRenSilent;

  std::vector<std::string> names;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    names.push_back(std::move(argument));
  }
  if (names.size() < 2) return ShowUsage(kRenameUsage);
  std::string target = names.back();
  names.pop_back();
  StripQuotes(target);
  ForwardSlashes(target);
  const bool targetIsDirectory = !target.empty() && target.back() == '/';
  const std::string targetName = NameOf("/" + target);

  uint32_t flags = FIND_NO_DOTS | FIND_OWN_HANDLE | FIND_RANGES | FIND_ATTR_FILTER;
  if (switches & kRenAttributes) flags |= 0x07;
  if ((switches & kRenDirectories) || !HasWildcard(targetName)) flags |= platform::kAttrDirectory;
  if (silent) flags |= FIND_QUIET;

  uint64_t renamed = 0;
  int result = 0;
  for (const std::string& name : names) {
    const std::optional<std::string> full = FullPath(name, silent);
    if (!full) return 2;
    const std::string directory = DirectoryOf(*full);
    const bool quoted = name.find('"') != std::string::npos;

    // The matches are gathered first: a name given while the directory is
    // still being read could be found again under its new name.
    std::vector<Match> matches;
    {
      FileEntry entry;
      entry.ranges = ranges;
      std::string spec = SearchSpec(directory, NameOf(*full), quoted);
      std::string path;
      for (const std::string* found = FindFile(FindMode::First, spec, flags, entry, &path); found;
           found = FindFile(FindMode::Next, spec, flags, entry, &path)) {
        PumpMessages(false);
        matches.push_back({path, entry.IsDirectory() && !entry.IsLink()});
      }
      if (matches.empty()) result = 2;
    }

    bool renamedHere = false;
    for (const Match& match : matches) {
      PumpMessages(false);
      std::string newName = EditTargetName(target, match.path);
      if (newName.find('/') == std::string::npos) newName = DirectoryOf(match.path) + "/" + newName;
      const std::optional<std::string> newFull = FullPath(newName, silent);
      if (!newFull) return 2;
      std::string destination = *newFull;
      const bool intoDirectory = platform::IsDirectory(destination);
      if (targetIsDirectory && !intoDirectory) {
        if (!silent) ReportError(platform::kErrorPathNotFound, target);
        result = 2;
        break;
      }
      // Into an existing directory a file keeps its name.
      if (intoDirectory && !match.directory) JoinPath(destination, NameOf(match.path));

      if (!(switches & (kRenQuiet | kRenSummary))) {
        PrintOut("%s -> %s", match.path, destination);
        if (switches & kRenAsk) {
          const int key = YesNoPrompt("", "Y/N/R");
          if (key == kEscapeKey) break;
          if (key == 'N') continue;
          if (key == 'R') switches &= ~kRenAsk;
        } else {
          PrintOut("\n");
        }
      }
      if (switches & kRenShowOnly) continue;

      if (const int error = platform::RenameNoReplace(match.path, destination)) {
        int code = platform::Os2ErrorFromErrno(error);
        // A name that is not there while the old one still is: the new
        // name's directory is missing.
        if (error == ENOENT &&
            (platform::PathExists(match.path) || platform::IsSymbolicLink(match.path)))
          code = platform::kErrorPathNotFound;
        if (!silent) ReportError(code, ConcernsNewName(code) ? destination : match.path);
        result = 2;
        continue;
      }
      ++renamed;
      renamedHere = true;
      // A description in the file's own attribute has gone with it.
      if (!DescriptionsInAttributes()) {
        std::string moved = destination;
        DescriptionOp(match.path, moved, kDescriptionRead | kDescriptionWrite);
      }
      if (match.directory) {
        IndexRenameDirectory(match.path, destination);
      }
    }
    if (renamedHere) {
      std::string pattern = directory;
      JoinPath(pattern, "*");
      DescriptionOp(pattern, pattern, kDescriptionClean);
    }
  }

  if (!(switches & kRenQuiet))
    PrintOut("%6Lu %s renamed\n", static_cast<uint64_t>(renamed), renamed == 1 ? "file" : "files");
  return renamed == 0 ? 2 : result;
}

}  // namespace crvn
