// FFIND's search: the names, the trees, the directories and the files, as
// ffind.h describes. The sink shows what is found.

#include "shell/files/ffind.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "platform/dirs.h"
#include "platform/dirwalk.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/textfile.h"
#include "platform/volumes.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/state.h"
#include "shell/console/screen.h"
#include "shell/files/dir_format.h"
#include "shell/files/dir_listing.h"
#include "shell/files/findfile.h"
#include "shell/files/ranges.h"
#include "shell/files/text_search.h"

namespace crvn {

namespace {

// With a text, directories are never searched as files.
constexpr uint32_t kNoDirectories = 0x407;
// The dialog's hidden-files choice.
constexpr uint32_t kHiddenFilesMask = 0x07;
constexpr const char* kInputName = "CON";

// A handle this search opened, closed on every way out (a break included).
class OpenedHandle {
 public:
  explicit OpenedHandle(int fd) : fd_(fd) {}
  ~OpenedHandle() {
    if (fd_ >= 0) platform::CloseHandle(fd_);
  }
  OpenedHandle(const OpenedHandle&) = delete;
  OpenedHandle& operator=(const OpenedHandle&) = delete;

 private:
  int fd_;
};

// A line cut at the limit may end inside a UTF-8 character: the part of it
// is left out.
void CutPartialCharacter(std::string& text) {
  if (CurrentCodePage() != kCodePageUtf8 || text.empty()) return;
  size_t lead = text.size();
  size_t back = 0;
  while (lead > 0 && back < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
    --lead;
    ++back;
  }
  if (lead == 0) return;
  const auto first = static_cast<unsigned char>(text[lead - 1]);
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (length > 1 && back + 1 < length) text.resize(lead - 1);
}

class FfindRun {
 public:
  FfindRun(const FfindRequest& request, FfindSink& sink) : request_(request), sink_(sink) {}
  int Run();

 private:
  bool Flag(uint32_t flag) const { return (request_.flags & flag) != 0; }
  // A break unwinds from here; a stop of the sink's, a refusal or a name
  // that ends the command end the search where it stands.
  bool Ended() {
    PumpMessages(false);
    if (sink_.StopRequested()) stopped_ = true;
    return stopped_ || refused_ || fatal_;
  }
  int SearchName(const std::string& name, bool fromMountPoint);
  int SearchDirectory(const std::string& directory, const std::string& pattern);
  int SearchFile(int directoryFd, std::string_view name, const std::string& shown);
  int SearchInput();
  int SearchHandle(int fd, bool seekable, const std::string& shown);
  std::string Shown(std::string name) const {
    return Flag(kFfindUpperCase) ? ListingCase(name, true) : name;
  }
  ListingOptions Options() const;

  const FfindRequest& request_;
  FfindSink& sink_;
  std::optional<SearchPattern> pattern_;
  std::unique_ptr<TextWindow> window_;
  platform::DirectoryChain chain_;
  uint32_t fileMask_ = 0;
  uint32_t directoryMask_ = 0;
  uint64_t filesFound_ = 0;
  uint64_t linesFound_ = 0;
  // /D without paths: the tree of one file system, never entering another.
  bool stayOnDevice_ = false;
  uint64_t device_ = 0;
  bool stopped_ = false;
  bool refused_ = false;
  bool fatal_ = false;
};

ListingOptions FfindRun::Options() const {
  ListingOptions options;
  options.mask = fileMask_;
  options.noDots = true;
  options.status = request_.sortKeys.find_first_of("dtsz") != std::string::npos;
  options.stamp = kStampWrite;
  options.descriptions = request_.sortKeys.find('i') != std::string::npos;
  return options;
}

int FfindRun::Run() {
  PumpMessages(false);  // a break already pending
  const bool text = Flag(kFfindText);
  fileMask_ = Flag(kFfindHiddenFiles) ? kHiddenFilesMask : request_.searchFlags;
  directoryMask_ = (fileMask_ & 0xFF & ~uint32_t{platform::kAttrDirectory}) |
                   platform::kAttrDirectory | FIND_DIRS_ONLY;
  if (text) {
    SearchOptions options;
    options.matchCase = Flag(kFfindMatchCase);
    options.literal = Flag(kFfindLiteral);
    options.hex = Flag(kFfindHex);
    pattern_ = SearchPattern::Compile(request_.text, options);
    if (!pattern_) {
      sink_.Failed(platform::kErrorInvalidParameter, request_.text);
      return 2;
    }
    window_ = std::make_unique<TextWindow>();
    if (!window_->allocated()) {
      sink_.Failed(platform::kErrorNotEnoughMemory, "");
      return 2;
    }
    window_->SetProgress([this] {
      PumpMessages(false);
      return !sink_.StopRequested();
    });
    fileMask_ &= kNoDirectories;
  }

  int result = 0;
  auto add = [&](int searched) {
    if (searched == kResultCancelled) stopped_ = true;
    if (searched != 0) result = 2;
  };
  if (request_.names.empty()) {
    add(SearchInput());
  } else if (!Flag(kFfindTrees)) {
    for (const std::string& name : request_.names) {
      if (Ended()) break;
      add(SearchName(name, false));
    }
  } else {
    // The tops of the trees: the paths given, or the mount point of the
    // file system that holds the current directory.
    std::vector<std::string> tops;
    bool fromMountPoint = false;
    if (request_.trees.empty()) {
      platform::VolumeInfo volume;
      const std::string here = platform::CurrentDirectory();
      if (const int error = platform::QueryVolume(here, volume); error != 0) {
        sink_.Failed(platform::Os2ErrorFromErrno(error), here);
        return 2;
      }
      tops.push_back(volume.mountPoint);
      fromMountPoint = true;
    } else {
      for (const std::string& tree : request_.trees) {
        const std::optional<std::string> full = FullPath(tree, true);
        if (!full || !platform::IsDirectory(*full)) {
          const bool there = full && platform::PathExists(*full);
          sink_.Failed(platform::Os2ErrorFromErrno(there ? ENOTDIR : ENOENT), tree);
          result = 2;
          continue;
        }
        tops.push_back(*full);
      }
    }
    for (const std::string& typed : request_.names) {
      std::string name = typed;
      StripQuotes(name);
      // A name of its own place is searched once, as given.
      if (name.starts_with('/') || IsConsoleName(name)) {
        if (Ended()) break;
        add(SearchName(name, false));
        continue;
      }
      for (const std::string& top : tops) {
        if (Ended()) break;
        std::string path = top;
        JoinPath(path, name);
        add(SearchName(path, fromMountPoint));
      }
    }
  }
  sink_.Summary(linesFound_, filesFound_);
  if (stopped_) return kResultCancelled;
  if (filesFound_ == 0) return 2;
  return result;
}

int FfindRun::SearchName(const std::string& typed, bool fromMountPoint) {
  std::string name = typed;
  StripQuotes(name);
  if (IsConsoleName(name)) return SearchInput();
  const std::optional<std::string> full = FullPath(name, false);
  if (!full) {
    fatal_ = true;  // the whole command ends, as a name it cannot read
    return 2;
  }
  std::string directory, pattern;
  if (IsDirectory(*full)) {
    directory = *full;
    pattern = "*";
  } else {
    const size_t slash = full->rfind('/');
    directory = full->substr(0, slash + 1);
    pattern = full->substr(slash + 1);
    // "abc" stands for "abc.*": abc itself and abc with any extension.
    if (pattern.find_first_of(".;") == std::string::npos) pattern += ".*";
  }
  if (directory.empty() || directory.back() != '/') directory += '/';
  if (const int error = chain_.Open(directory); error != 0) {
    sink_.Failed(platform::Os2ErrorFromErrno(error), directory);
    return 2;
  }
  stayOnDevice_ = fromMountPoint;
  if (fromMountPoint) {
    platform::FileSystemAt fileSystem;
    if (platform::QueryFileSystemAt(chain_.fd(), fileSystem) == 0) device_ = fileSystem.device;
  }
  return SearchDirectory(chain_.path(), pattern);
}

int FfindRun::SearchDirectory(const std::string& directory, const std::string& pattern) {
  if (Ended()) return stopped_ ? kResultCancelled : 2;
  const std::string spec = directory + pattern;
  sink_.Searching(Shown(spec));
  const int directoryFd = chain_.fd();
  if (directoryFd < 0) {
    sink_.Failed(platform::Os2ErrorFromErrno(errno), directory);
    return 2;
  }
  int result = 0;
  {
    Listing listing;
    const int error = CollectListing(directoryFd, directory, pattern, Options(), listing);
    // An empty directory, or one with nothing that matches, is no failure.
    if (error != 0 && error != platform::kErrorFileNotFound && error != 18) {
      sink_.Failed(error, spec);
      return 2;
    }
    SortListing(listing, request_.sortKeys, true);
    size_t listed = 0;
    for (const Listed& entry : listing.entries) {
      const std::string_view name = listing.Name(entry);
      if (pattern_) {
        if (entry.directory()) continue;
        const int searched = SearchFile(directoryFd, name, Shown(directory + std::string(name)));
        if (searched == kResultCancelled) return kResultCancelled;
        if (searched != 0) result = 2;
      } else {
        if (++listed % 256 == 0 && Ended()) break;
        if (!sink_.FileFound(Shown(directory + std::string(name)))) {
          refused_ = true;
          return 2;
        }
        ++filesFound_;
      }
      if (stopped_) return kResultCancelled;
      if (refused_) return 2;
    }
  }
  if (!Flag(kFfindSubdirectories | kFfindTrees)) return result;

  std::vector<std::string> subdirectories;
  {
    Listing listing;
    ListingOptions options = Options();
    options.mask = directoryMask_;
    // Every subdirectory is walked: a range selects files, not the places
    // they are looked for in.
    options.ranges = false;
    CollectListing(directoryFd, directory, "*", options, listing);
    SortListing(listing, request_.sortKeys, true);
    for (const Listed& entry : listing.entries)
      if (entry.directory() && !entry.link) subdirectories.emplace_back(listing.Name(entry));
  }
  for (const std::string& name : subdirectories) {
    if (const int error = chain_.Enter(name); error != 0) {
      // Gone, or no directory any more (a link now): nothing to go into.
      if (error != ENOENT && error != ENOTDIR && error != ELOOP) {
        sink_.Failed(platform::Os2ErrorFromErrno(error), directory + name);
        result = 2;
      }
      continue;
    }
    // The kernel's own file systems are never searched; /D without paths
    // keeps to the one file system it starts on.
    platform::FileSystemAt fileSystem;
    const int levelFd = chain_.fd();
    if (levelFd >= 0 && platform::QueryFileSystemAt(levelFd, fileSystem) == 0 &&
        (fileSystem.kernel || (stayOnDevice_ && fileSystem.device != device_))) {
      chain_.Leave();
      continue;
    }
    const int below = SearchDirectory(chain_.path(), pattern);
    chain_.Leave();
    if (below == kResultCancelled) return kResultCancelled;
    // A directory that cannot be searched leaves the others to be searched.
    if (below != 0) result = below;
    if (refused_ || fatal_) return 2;
  }
  return result;
}

int FfindRun::SearchFile(int directoryFd, std::string_view name, const std::string& shown) {
  sink_.Searching(shown);
  platform::SearchFile file;
  if (const int error = platform::OpenSearchFile(directoryFd, std::string(name), file);
      error != 0) {
    sink_.Failed(platform::Os2ErrorFromErrno(error), shown);
    return 2;
  }
  // A FIFO, a device or a socket holds no text to search.
  if (file.fd < 0) return 0;
  OpenedHandle handle(file.fd);
  return SearchHandle(file.fd, true, shown);
}

int FfindRun::SearchInput() {
  const std::string shown = kInputName;
  if (!pattern_) {
    if (!sink_.FileFound(shown)) {
      refused_ = true;
      return 2;
    }
    ++filesFound_;
    return 0;
  }
  sink_.Searching(shown);
  if (!Flag(kFfindBackward)) return SearchHandle(kStdIn, false, shown);
  // A pipe cannot go back: it is read to its end into a file of its own.
  int spooled = -1;
  const int error = SpoolStream(kStdIn, spooled, [this] {
    PumpMessages(false);
    return !sink_.StopRequested();
  });
  if (error == EINTR) {
    stopped_ = true;
    return kResultCancelled;
  }
  if (error != 0) {
    sink_.Failed(platform::Os2ErrorFromErrno(error), shown);
    return 2;
  }
  OpenedHandle handle(spooled);
  return SearchHandle(spooled, true, shown);
}

int FfindRun::SearchHandle(int fd, bool seekable, const std::string& shown) {
  TextWindow& window = *window_;
  const bool backward = Flag(kFfindBackward);
  const bool offsets = Flag(kFfindOffsets);
  auto failed = [&]() {
    if (window.stopped()) {
      stopped_ = true;
      return kResultCancelled;
    }
    sink_.Failed(
        window.error() != 0 ? platform::Os2ErrorFromErrno(window.error()) : kMsgErrorReading,
        shown);
    return 2;
  };
  if (window.Open(fd, seekable) != 0 || window.stopped()) return failed();
  int64_t from = 0;
  if (backward) {
    from = window.End();
    if (from < 0) return failed();
  }
  uint64_t matches = 0;
  int result = 0;
  std::string text;
  while (true) {
    TextMatch match;
    const SearchResult found = FindText(window, *pattern_, from, backward, match);
    if (found == SearchResult::NotFound) break;
    if (found != SearchResult::Found) {
      result = failed();
      if (result == kResultCancelled) return result;
      break;
    }
    ++matches;
    if (Flag(kFfindBare)) {
      if (!sink_.FileFound(shown)) refused_ = true;
      break;
    }
    FfindMatch finding;
    finding.file = shown;
    finding.firstInFile = matches == 1;
    int64_t lineStart = match.offset;
    if (offsets) {
      finding.offset = match.offset;
    } else {
      lineStart = window.LineStart(match.offset);
      finding.offset = lineStart;
      if (Flag(kFfindLineNumbers)) finding.line = window.LineNumber(lineStart);
      text.assign(window.LineText(lineStart, kFfindLineLimit));
      CutPartialCharacter(text);
      if (text.find('\0') != std::string::npos) std::replace(text.begin(), text.end(), '\0', ' ');
      finding.text = text;
    }
    if (!sink_.MatchFound(finding)) {
      refused_ = true;
      break;
    }
    if (!Flag(kFfindAllMatches)) break;
    // The next match: before this one's line (or this match, with /X)
    // backwards; after the matched bytes (/X) or on the next line forwards.
    if (backward) {
      from = offsets ? match.offset : lineStart;
      if (from <= 0) break;
    } else if (offsets) {
      from = match.offset + static_cast<int64_t>(std::max<size_t>(match.length, 1));
    } else {
      from = window.NextLineStart(match.offset);
      if (from < 0) {
        if (window.error() != 0 || window.stopped()) result = failed();
        if (result == kResultCancelled) return result;
        break;
      }
    }
  }
  if (matches > 0) {
    linesFound_ += matches;
    ++filesFound_;
  }
  if (refused_) return 2;
  return result;
}

}  // namespace

int RunFfind(const FfindRequest& request, FfindSink& sink) {
  FfindRun run(request, sink);
  return run.Run();
}

}  // namespace crvn
