// COPY: files to files, directories, devices and the clipboard; several
// sources joined with '+' (or listed before one target file) into one
// target; whole trees with /S.

#include "platform/copy.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "platform/moving.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/prompts.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/text.h"
#include "shell/exec/clipboard.h"
#include "shell/files/copy_engine.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/target_name.h"
#include "shell/files/tree_index.h"

namespace crvn {

namespace {

constexpr std::string_view kCopyUsage = "[/A:-rhsda /CEHKMNPQRSTUVWXZ] ?...[/AB] ?[/AB]";

enum CopySwitch : uint32_t {
  kChanged = 1u << 0,             // /C
  kNoErrors = 1u << 1,            // /E
  kHidden = 1u << 2,              // /H
  kArchiveOnly = 1u << 3,         // /M
  kNothing = 1u << 4,             // /N
  kAsk = 1u << 5,                 // /P
  kQuiet = 1u << 6,               // /Q
  kAskReplace = 1u << 7,          // /R, /-Y
  kSubdirectories = 1u << 8,      // /S
  kTotalOnly = 1u << 9,           // /T
  kUpdate = 1u << 10,             // /U
  kVerify = 1u << 11,             // /V
  kClearArchive = 1u << 12,       // /X
  kOverwriteReadOnly = 1u << 13,  // /Z
  kAttributeSwitch = 1u << 14,    // /A:
};

// One source argument, with the mode a following /A or /B gave it.
struct Source {
  std::string name;
  uint32_t mode = 0;
};

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }

std::string_view NamePart(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string DirectoryPart(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool IsFifo(const std::string& path) {
  platform::CopyStatus status;
  return platform::CopyStatusOf(path, status) == 0 && status.fifo;
}

// Blanks around every '+' outside double quotes go: "a + b" is "a+b".
std::string JoinPlusSigns(std::string_view text) {
  std::string joined;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '+') {
      while (!joined.empty() && IsBlank(joined.back())) joined.pop_back();
      joined += '+';
      while (i + 1 < text.size() && IsBlank(text[i + 1])) ++i;
      continue;
    }
    joined += c;
  }
  return joined;
}

class CopyCommand {
 public:
  int Run(std::string text);

 private:
  int ReadSwitch(std::string_view word, bool afterName, bool afterTarget, uint32_t& nameMode);
  int CopySource(const Source& source, size_t sourceIndex);
  int Worker(const std::string& sourceSpec, const std::string& namePattern, std::string targetSpec,
             size_t sourceIndex, uint32_t sourceMode);
  int CopyOne(const std::string& found, const std::string& targetPath, size_t sourceIndex,
              uint32_t sourceMode, uint32_t sourceAttributes, bool& stop);
  bool Skipped(const std::string& found, const std::string& targetPath, bool& armed);
  enum class Step { Go, Skip, End };
  // Shows a copy's line and asks where /P or an armed /R asks.
  Step Announce(const std::string& line, bool armed);
  int CopyLink(const std::string& found, const std::string& targetPath, bool& stop);
  int FinishAppend();
  // Whether the directory of `source` or of `target` has a description file
  // (asked once per directory: a tree copy asks for every file).
  bool DescribedDirectory(const std::string& source, const std::string& target);
  std::string askedSource_, askedTarget_;
  bool sourceDescribed_ = false, targetDescribed_ = false;
  bool SingleTarget() const {
    return !HasWildcards(NamePart(target_)) && !(mode_ & (kCopyTargetDevice | kCopyTargetPipe)) &&
           !targetClipboard_ && !(switches_ & kSubdirectories);
  }

  uint32_t switches_ = 0;
  uint32_t mode_ = kCopyCreate;
  std::string target_;  // as resolved
  bool targetClipboard_ = false;
  bool targetGiven_ = false;
  int clipboardFd_ = -1;        // the transfer file of a clip: target
  int clipboardSourceFd_ = -1;  // that of the clip: source being copied
  uint64_t bytes_ = 0;
  uint64_t count_ = 0;
  CopyTarget append_;  // the target of a concatenation, put in place at the end
  bool anySourceCopied_ = false;
  bool loop_ = false;  // a tree was to be copied into itself: COPY ends
  // More than one source argument, or a pattern: the sources may be joined
  // into one target file.
  bool severalSources_ = false;
  bool keptTarget_ = false;  // the joined target was the first source, kept as it is
  uint64_t found_ = 0;       // the files offered to CopyOne
};

int CopyCommand::ReadSwitch(std::string_view word, bool afterName, bool afterTarget,
                            uint32_t& nameMode) {
  const std::string_view body = word.substr(1);
  // /A and /B alone are modes: of the name before them, or before the first
  // name of the sources' mode.
  if (body.size() == 1 && (AsciiUpper(body[0]) == 'A' || AsciiUpper(body[0]) == 'B')) {
    const bool ascii = AsciiUpper(body[0]) == 'A';
    if (afterTarget)
      mode_ |= ascii ? kCopyTargetAscii : kCopyTargetBinary;
    else if (afterName)
      nameMode = ascii ? kCopySourceAscii : kCopySourceBinary;
    else
      mode_ |= ascii ? kCopySourceAscii : kCopySourceBinary;
    return 0;
  }
  if (EqualsNoCase(body, "-Y")) {
    switches_ |= kAskReplace;
    return 0;
  }
  for (size_t i = 0; i < body.size(); ++i) {
    switch (AsciiUpper(body[i])) {
      case 'A': {
        const std::string_view rest = body.substr(i + 1);
        if (const size_t stopped = ParseAttributeSwitch(rest); stopped < rest.size()) {
          ReportError(platform::kErrorInvalidParameter, rest.substr(stopped));
          return ShowUsage(kCopyUsage);
        }
        switches_ |= kAttributeSwitch;
        return 0;
      }
      case 'C': switches_ |= kChanged; break;
      case 'E': switches_ |= kNoErrors; break;
      case 'F': mode_ |= kCopyFailOnAttributes; break;
      case 'H': switches_ |= kHidden; break;
      case 'K': mode_ |= kCopyKeepReadOnly; break;
      case 'M': switches_ |= kArchiveOnly; break;
      case 'N': switches_ |= kNothing; break;
      case 'P': switches_ |= kAsk; break;
      case 'Q': switches_ |= kQuiet; break;
      case 'R': switches_ |= kAskReplace; break;
      case 'S': switches_ |= kSubdirectories; break;
      case 'T': switches_ |= kTotalOnly; break;
      case 'U': switches_ |= kUpdate; break;
      case 'V': switches_ |= kVerify; break;
      case 'X': switches_ |= kClearArchive; break;
      case 'Z': switches_ |= kOverwriteReadOnly; break;
      default:
        ReportError(platform::kErrorInvalidParameter, body.substr(i));
        return ShowUsage(kCopyUsage);
    }
  }
  return 0;
}

// The target was found already with /C or /U and is not older: skipped.
// With /R an existing target arms the replace question. The target is the
// file of exactly that name: one whose name differs only in case is another
// file, which the copy neither replaces nor waits for.
bool CopyCommand::Skipped(const std::string& found, const std::string& targetPath, bool& armed) {
  armed = false;
  if (!(switches_ & (kChanged | kUpdate | kAskReplace))) return false;
  platform::CopyStatus target;
  const bool exists = platform::CopyStatusOf(targetPath, target) == 0;
  if (!exists) return (switches_ & kChanged) != 0;
  if (switches_ & (kChanged | kUpdate)) {
    platform::CopyStatus source;
    if (platform::CopyStatusOf(found, source) != 0) return true;
    // Compared as the stamps are shown: date, then time to two seconds.
    const platform::PackedStamp a = platform::PackLocalTime(source.writeSeconds);
    const platform::PackedStamp b = platform::PackLocalTime(target.writeSeconds);
    const uint32_t sourceStamp = (static_cast<uint32_t>(a.date) << 16) | a.time;
    const uint32_t targetStamp = (static_cast<uint32_t>(b.date) << 16) | b.time;
    if (sourceStamp <= targetStamp) return true;
  }
  if (switches_ & kAskReplace) armed = true;
  return false;
}

CopyCommand::Step CopyCommand::Announce(const std::string& line, bool armed) {
  if ((switches_ & (kQuiet | kTotalOnly)) && !armed) return Step::Go;
  PutText(line);
  if (!(switches_ & kAsk) && !armed) {
    NewLine();
    return Step::Go;
  }
  switch (YesNoPrompt(armed ? " (Replace)" : "", "Y/N/R")) {
    case 'N': return Step::Skip;
    case 'R': switches_ &= ~(kAsk | kAskReplace); return Step::Go;
    case kEscapeKey: return Step::End;
    default: return Step::Go;
  }
}

// A tree copy never goes through a link to a directory: it copies the link
// itself, with its text, as MOVE /S moves it. A link of that name at the
// target is replaced; anything else there stays and is reported.
int CopyCommand::CopyLink(const std::string& found, const std::string& targetPath, bool& stop) {
  stop = false;
  switch (Announce(found + " => " + targetPath, false)) {
    case Step::Skip: return 0;
    case Step::End: stop = true; return kResultCancelled;
    case Step::Go: break;
  }
  if (switches_ & kNothing) return 0;
  platform::EntryStatus existing;
  const bool replace = platform::EntryStatusOf(targetPath, existing) == 0 && existing.link;
  if (const int error = platform::CopySymbolicLink(found, targetPath, replace))
    return ReportError(platform::Os2ErrorFromErrno(error), targetPath);
  ++count_;
  return 0;
}

int CopyCommand::CopyOne(const std::string& found, const std::string& targetPath,
                         size_t sourceIndex, uint32_t sourceMode, uint32_t sourceAttributes,
                         bool& stop) {
  stop = false;
  bool armed = false;
  if (Skipped(found, targetPath, armed)) return 0;
  const bool appending = (mode_ & kCopyAppend) && !(mode_ & kCopyCreate);
  const bool deviceTarget = mode_ & (kCopyTargetDevice | kCopyTargetPipe);
  ++found_;
  // The target of a concatenation as its first source ("copy a+b", "copy a
  // b a", "copy *.txt all.txt" finding all.txt first): what it holds is kept
  // and the later sources go after it. Met later, its contents are gone
  // from the joined file by the time it is reached.
  const bool joining = (mode_ & kCopyAppend) || (severalSources_ && SingleTarget());
  const bool same = joining && !deviceTarget &&
                    !(sourceMode & (kCopySourceDevice | kCopySourcePipe)) &&
                    (found == targetPath || platform::SameFile(found, targetPath));
  if (same) {
    if (sourceIndex > 0 || anySourceCopied_) {
      ReportError(kMsgContentsLost, found);
      return 0;
    }
    mode_ &= ~kCopyCreate;
    mode_ |= kCopyAppend;
    anySourceCopied_ = true;
    keptTarget_ = true;
    return 0;
  }

  // Every Linux file system keeps long names: no short name is ever made
  // for a target, and no long name recorded beside it.
  switch (Announce(found + (appending ? " =>> " : " => ") + targetPath, armed)) {
    case Step::Skip: return 0;
    case Step::End: stop = true; return kResultCancelled;
    case Step::Go: break;
  }
  // /N shows what would be copied and copies nothing: the summary counts
  // no file, as MOVE /N and RENAME /N count none.
  if (switches_ & kNothing) return 0;
  // One target file (not a pattern, a device or the clipboard) takes every
  // source in one piece that is put in place at the end.
  CopyTarget* session = SingleTarget() ? &append_ : nullptr;
  // A /A or /B given with this source holds for it in place of the
  // command's source mode (the ASCII mode of a '+', say).
  constexpr uint32_t kSourceModes = kCopySourceAscii | kCopySourceBinary;
  const uint32_t commandMode = (sourceMode & kSourceModes) ? mode_ & ~kSourceModes : mode_;
  const uint32_t mode = commandMode | sourceMode |
                        ((switches_ & kOverwriteReadOnly) ? uint32_t{kCopyReplaceReadOnly} : 0u);
  const CopyHandles handles{(sourceMode & kCopySourceDevice) ? clipboardSourceFd_ : -1,
                            targetClipboard_ ? clipboardFd_ : -1};
  const int result = CopyFile(targetPath, found, mode, bytes_, session, sourceAttributes, handles);
  if (result == kResultCancelled || gDiskFull) {
    stop = true;
    return kResultCancelled;
  }
  if (result != 0) return result;
  ++count_;
  anySourceCopied_ = true;
  // A plain copy of one file to another takes its description along (one
  // kept in the file's own attribute travelled with the file).
  if (!(mode & (kCopyAppend | kCopySourceDevice | kCopySourcePipe | kCopyTargetDevice |
                kCopyTargetPipe)) &&
      !DescriptionsInAttributes() && DescribedDirectory(found, targetPath)) {
    std::string to = targetPath;
    DescriptionOp(found, to, kDescriptionRead | kDescriptionWrite);
  }
  if (switches_ & kClearArchive) {
    FileEntry entry;
    std::string pattern = found;
    if (FindFile(FindMode::First, pattern, 0x17 | FIND_QUIET | FIND_OWN_HANDLE, entry))
      platform::SetFileAttributes(found, entry.Attributes() & ~platform::kAttrArchive);
  }
  return 0;
}

int CopyCommand::Worker(const std::string& sourceSpec, const std::string& namePattern,
                        std::string targetSpec, size_t sourceIndex, uint32_t sourceMode) {
  const bool deviceTarget = mode_ & (kCopyTargetDevice | kCopyTargetPipe);
  // A device or a pipe takes every file of a tree as it is: it has no
  // directories below it.
  if ((switches_ & kSubdirectories) && !deviceTarget) {
    while (targetSpec.size() > 1 && targetSpec.back() == '/') targetSpec.pop_back();
    if (!(switches_ & kNothing)) {
      if (MakeTargetDirectories(targetSpec) != 0)
        return ReportError(platform::kErrorPathNotFound, targetSpec);
    }
    targetSpec += "/*";
  }

  // Into one target file, every later source is appended; a pattern
  // becomes the first target once sources are being joined.
  const auto decideAppend = [&](const std::string& targetPath) {
    if (!anySourceCopied_) return;
    if (!HasWildcards(NamePart(targetSpec)) && !deviceTarget && !targetClipboard_) {
      mode_ |= kCopyAppend;
      mode_ &= ~kCopyCreate;
    } else if (mode_ & kCopyAppend) {
      target_ = targetSpec = targetPath;
      mode_ &= ~kCopyCreate;
    }
  };

  int result = 0;
  if (sourceMode & (kCopySourceDevice | kCopySourcePipe)) {
    bool stop = false;
    // A file made from a device is named after it: "copy con d" writes
    // d/con, "copy clip: d" d/clip.
    std::string name = sourceSpec;
    if (name.size() > 1 && name.back() == ':') name.pop_back();
    const std::string targetPath = EditTargetName(targetSpec, name);
    result = CopyOne(sourceSpec, targetPath, sourceIndex, sourceMode, kUnknownAttributes, stop);
    if (stop) return kResultCancelled;
    decideAppend(targetPath);
  } else {
    uint32_t flags = FIND_OWN_HANDLE | FIND_ATTR_FILTER | FIND_RANGES;
    if (switches_ & (kAttributeSwitch | kHidden)) flags |= 0x07;
    if (switches_ & (kNoErrors | kSubdirectories)) flags |= FIND_QUIET;
    // A tree's links to directories are found with its files.
    if (switches_ & kSubdirectories) flags |= platform::kAttrDirectory | FIND_NO_DOTS;
    FileEntry entry;
    entry.ranges = gSharedRanges;
    std::string pattern = sourceSpec;
    // A name with ';' that is there as it stands is that name, not a list.
    if (pattern.find(';') != std::string::npos && platform::PathExists(pattern))
      pattern = '"' + pattern + '"';
    std::string found;
    for (FindMode step = FindMode::First; FindFile(step, pattern, flags, entry, &found);
         step = FindMode::Next) {
      // The search knows the attribute record (or that the directory keeps
      // none) already.
      const uint32_t attributes = entry.RecordedAttributes();
      if ((switches_ & kArchiveOnly) && !(attributes & platform::kAttrArchive)) continue;
      const std::string full = entry.FullName();
      const std::string targetPath = EditTargetName(targetSpec, full);
      bool stop = false;
      if (entry.IsDirectory()) {
        if (!entry.IsLink()) continue;
        const int link = CopyLink(full, targetPath, stop);
        if (stop) return kResultCancelled;
        if (link != 0) result = link;
        continue;
      }
      const int one = CopyOne(full, targetPath, sourceIndex, sourceMode, attributes, stop);
      if (stop) return kResultCancelled;
      if (one != 0) result = one;
      decideAppend(targetPath);
    }
    if (entry.error != 0 && result == 0 && !(switches_ & kSubdirectories)) result = 2;
  }

  if ((switches_ & kSubdirectories) && !(sourceMode & (kCopySourceDevice | kCopySourcePipe))) {
    const std::string directory = DirectoryPart(sourceSpec);
    std::vector<std::string> subdirectories;
    {
      FileEntry entry;
      std::string pattern = directory + "/*";
      uint32_t flags = FIND_DIRS_ONLY | FIND_NO_DOTS | FIND_QUIET | FIND_OWN_HANDLE | 0x10;
      if (switches_ & (kAttributeSwitch | kHidden)) flags |= 0x07;
      for (FindMode step = FindMode::First; FindFile(step, pattern, flags, entry);
           step = FindMode::Next)
        if (!entry.IsLink()) subdirectories.push_back(entry.name);
    }
    const std::string targetDirectory = DirectoryPart(targetSpec);
    for (const std::string& name : subdirectories) {
      const int below =
          Worker(directory + "/" + name + "/" + namePattern, namePattern,
                 deviceTarget ? targetSpec : targetDirectory + "/" + name, sourceIndex, sourceMode);
      if (below == kResultCancelled) return below;
      if (below != 0) result = below;
    }
  }
  return result;
}

int CopyCommand::CopySource(const Source& source, size_t sourceIndex) {
  uint32_t sourceMode = source.mode;
  std::string spec;
  std::string typed;  // the source as a full path, before a directory's "/*"
  std::string namePattern = "*";
  struct Transfer {
    int fd = -1;
    ~Transfer() {
      if (fd >= 0) platform::CloseHandle(fd);
    }
  } clip;
  if (IsClipboard(source.name)) {
    // The clipboard's text travels through a transfer file, read through
    // its one descriptor.
    clip.fd = OpenClipboardInput();
    if (clip.fd < 0) return 2;
    spec = "clip:";
    sourceMode |= kCopySourceDevice;
  } else if (IsConsoleName(source.name) || EqualsNoCase(source.name, "con")) {
    spec = "con";
    sourceMode |= kCopySourceDevice;
  } else if (const std::optional<std::string> device = DeviceName(source.name)) {
    spec = *device;
    sourceMode |= kCopySourceDevice;
  } else {
    const std::optional<std::string> full = FullPath(source.name, false);
    if (!full) return 2;
    spec = *full;
    typed = *full;
    if (IsFifo(spec)) {
      sourceMode |= kCopySourcePipe;
    } else if (IsDirectory(spec)) {
      spec += spec.back() == '/' ? "*" : "/*";
    }
    namePattern = std::string(NamePart(spec));
    if ((switches_ & kSubdirectories) && !(mode_ & (kCopyTargetDevice | kCopyTargetPipe)) &&
        InsideTree(target_, DirectoryPart(spec))) {
      ReportError(kMsgInfiniteCopyLoop, typed);
      loop_ = true;
      return 2;
    }
  }
  const std::string targetSpec = target_;
  clipboardSourceFd_ = clip.fd;
  const int result = Worker(spec, namePattern, targetSpec, sourceIndex, sourceMode);
  clipboardSourceFd_ = -1;
  return result;
}

bool CopyCommand::DescribedDirectory(const std::string& source, const std::string& target) {
  const std::string sourceDirectory = DirectoryPart(source);
  const std::string targetDirectory = DirectoryPart(target);
  if (sourceDirectory != askedSource_) {
    askedSource_ = sourceDirectory;
    sourceDescribed_ = HasDescriptionFile(sourceDirectory);
  }
  // The target's file may have been made by the last copy.
  if (targetDirectory != askedTarget_ || sourceDescribed_) {
    askedTarget_ = targetDirectory;
    targetDescribed_ = HasDescriptionFile(targetDirectory);
  }
  return sourceDescribed_ || targetDescribed_;
}

int CopyCommand::FinishAppend() {
  if (!append_.active()) return 0;
  const std::string target = append_.path();
  if (const int error = append_.Commit())
    return ReportError(platform::Os2ErrorFromErrno(error), target);
  return 0;
}

int CopyCommand::Run(std::string text) {
  gDiskFull = false;
  text = JoinPlusSigns(text);
  if (ParseRanges(text, gSharedRanges, false) != 0) return 2;
  gRequiredAttributes = gExcludedAttributes = 0;

  // The words: switches where they stand, the file names with the /A or /B
  // that follows each.
  std::vector<std::string> words;
  size_t lastName = std::string::npos, names = 0;
  bool lastNameJoined = false;  // the last name goes on with "/A+" or "/B+": no target
  for (int index = 0;; ++index) {
    bool found = false;
    std::string word = GetArgument(text, index, 0, &found);
    if (!found) break;
    // "a /b + b" (joined to "a /b+b"): the mode of a, then the rest of the
    // join, which goes on from a's name.
    if (names > 0 && word.size() > 2 && word[0] == '/' && word[2] == '+' &&
        (AsciiUpper(word[1]) == 'A' || AsciiUpper(word[1]) == 'B')) {
      words.push_back(word.substr(0, 2));
      words.push_back(word.substr(2));
      lastNameJoined = true;
      continue;
    }
    if (!IsSwitchWord(word)) {
      lastName = words.size();
      ++names;
      lastNameJoined = false;
    }
    words.push_back(std::move(word));
  }
  if (names == 0) return ShowUsage(kCopyUsage);
  const bool hasTarget = names > 1 && !lastNameJoined;
  std::vector<Source> sources;
  std::string targetName;
  bool seenName = false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (IsSwitchWord(words[i])) {
      uint32_t nameMode = 0;
      const bool afterTarget = hasTarget && i > lastName;
      if (const int refused = ReadSwitch(words[i], seenName, afterTarget, nameMode)) return refused;
      if (nameMode && !sources.empty() && !(hasTarget && i > lastName))
        sources.back().mode = nameMode;
      continue;
    }
    seenName = true;
    std::string name = words[i];
    if (hasTarget && i == lastName) {
      StripQuotes(name);
      targetName = name;
      continue;
    }
    // "a+b+c": each part a source, joined into the target.
    bool quoted = false;
    size_t start = 0;
    for (size_t k = 0; k <= name.size(); ++k) {
      if (k < name.size() && name[k] == '"') quoted = !quoted;
      if (k < name.size() && (quoted || name[k] != '+')) continue;
      std::string part = name.substr(start, k - start);
      StripQuotes(part);
      if (!part.empty()) sources.push_back({part, 0});
      if (k < name.size()) {
        if (!(mode_ & kCopySourceBinary)) mode_ |= kCopySourceAscii;
        mode_ |= kCopyAppend;
      }
      start = k + 1;
    }
  }
  if (sources.empty()) return ShowUsage(kCopyUsage);
  severalSources_ = sources.size() > 1 || HasWildcards(sources.front().name);
  if (switches_ & kAsk) switches_ &= ~(kQuiet | kTotalOnly);

  // The target.
  if (hasTarget && IsClipboard(targetName)) {
    targetClipboard_ = true;
    // The sources follow one another in the transfer file, which replaces
    // the clipboard's text: a device target is never appended to.
    clipboardFd_ = OpenClipboardOutput(false);
    if (clipboardFd_ < 0) return 2;
    target_ = "clip:";
    mode_ |= kCopyTargetDevice;
    mode_ &= ~kCopyAppend;
    switches_ &= ~(kAskReplace | kUpdate);
  } else if (hasTarget && (IsConsoleName(targetName) || EqualsNoCase(targetName, "con"))) {
    target_ = "con";
    mode_ |= kCopyTargetDevice;
  } else if (const std::optional<std::string> device =
                 hasTarget ? DeviceName(targetName) : std::nullopt) {
    target_ = *device;
    mode_ |= kCopyTargetDevice;
  } else {
    const std::optional<std::string> full =
        FullPath(hasTarget ? std::string_view(targetName) : std::string_view("."), false);
    if (!full) return 2;
    target_ = *full;
    if (IsFifo(target_)) {
      mode_ |= kCopyTargetPipe;
    } else if (!(switches_ & kSubdirectories)) {
      if (IsDirectory(target_)) {
        target_ += target_.back() == '/' ? "*" : "/*";
      } else if (hasTarget && (targetName.back() == '/' || targetName.back() == '\\')) {
        return ReportError(platform::kErrorPathNotFound, targetName);
      }
    }
  }
  if (mode_ & (kCopyTargetDevice | kCopyTargetPipe)) {
    mode_ &= ~kCopyAppend;
    switches_ &= ~(kAskReplace | kUpdate);
  }

  const bool verify = gVerifyWrites;
  if (switches_ & kVerify) gVerifyWrites = true;
  struct Restore {
    bool value;
    CopyCommand* command;
    ~Restore() {
      gVerifyWrites = value;
      if (command->clipboardFd_ >= 0) platform::CloseHandle(command->clipboardFd_);
    }
  } restore{verify, this};

  int result = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const int one = CopySource(sources[i], i);
    if (one == kResultCancelled || gShell.BreakState) {
      append_.Abandon();
      return gDiskFull ? 2 : kResultCancelled;
    }
    if (loop_) {
      append_.Abandon();
      return one;
    }
    if (one != 0) result = one;
  }
  if (const int finished = FinishAppend()) result = finished;
  // A pattern that found only the target itself had nothing to join to it.
  if (keptTarget_ && found_ == 1 && sources.size() == 1)
    result = ReportError(kMsgCopyToItself, target_);
  if (targetClipboard_ && count_ > 0 && ClipboardFromHandle(clipboardFd_) != 0) result = 2;
  if (!(switches_ & kQuiet)) {
    std::string line;
    FormatText(line, "%6Lq %s copied\n", static_cast<int64_t>(count_),
               count_ == 1 ? "file" : "files");
    PutText(line);
  }
  return count_ == 0 ? 2 : result;
}

}  // namespace

int CmdCopy(int, char**) {
  const IndexBatch indexChanges;  // the directory index is written once, at the end
  CopyCommand command;
  return command.Run(std::string(CurrentArgumentText()));
}

}  // namespace crvn
