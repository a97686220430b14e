#pragma once
// The file-selection engine: every command that works on files selects them
// through FindFile.
//
// A caller fills a FileEntry's ranges (when it filters by them), calls
// FindFile with FindMode::First once and then with FindMode::Next until it
// returns nothing,
// reading each found file from the entry. The pattern is a path followed by
// one or more names separated by ';' ("src/*.c;*.h;make*", possibly in double
// quotes); the names may hold the wildcards and sets of wildcard.h. The
// engine lists the directory (one entry per call, no list is kept), keeps the
// names its matcher accepts and applies the filters that the flags ask for,
// in this order: no dots, directories only, the attribute mask, the /A:
// attribute bytes, the ranges, the name test. A name without wildcards is
// looked up directly; when it is not there exactly, the first name of the
// directory (in byte order) that differs only in case is taken.
//
// A file's status is read only when a filter or the caller asks for it: the
// name and the directory test come from the listing itself. Attribute
// records are read only in a directory that carries the marker
// (platform/dirs.h), which a search asks once per directory; in any other
// the attributes come from the names alone.
//
// Names are returned as stored: every Linux file system keeps the case of
// names, so the engine never changes it (FIND_KEEP_CASE is accepted and has
// nothing to do).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dirs.h"
#include "shell/files/ranges.h"

namespace crvn {

// A search's first step starts it; the next steps go on with it.
enum class FindMode { First, Next };

// Search flags. The low byte is the attribute mask: which entries beyond
// normal files may be returned (hidden 0x02, system 0x04, directories 0x10;
// read-only 0x01 and archive 0x20 never keep a file out).
constexpr uint32_t kFindAttributeMask = 0x00FF;
constexpr uint32_t FIND_QUIET = 0x0100;        // no report when a search fails
constexpr uint32_t FIND_DIRS_ONLY = 0x0200;    // only directories, never . or ..
constexpr uint32_t FIND_ATTR_FILTER = 0x0400;  // apply the /A: attribute bytes
constexpr uint32_t FIND_RANGES = 0x0800;       // apply the entry's FileRanges
constexpr uint32_t FIND_OWN_HANDLE = 0x1000;   // a listing of its own (nested searches)
constexpr uint32_t FIND_KEEP_CASE = 0x4000;    // never change the case of names
constexpr uint32_t FIND_NO_DOTS = 0x8000;      // never . or ..

// The packed dates and times of a file's three stamps.
struct FileStamps {
  uint16_t creationDate = 0, creationTime = 0;
  uint16_t accessDate = 0, accessTime = 0;
  uint16_t writeDate = 0, writeTime = 0;
};

class FileSearch;

// One search and the file it found last. The caller owns it for the whole
// search. Without FIND_OWN_HANDLE every such search shares one listing: a
// later search started that way ends the earlier one, so only searches that
// never overlap may do without it. Destroying the entry (or CloseSearch)
// ends a search that is abandoned early.
class FileEntry {
 public:
  FileEntry();
  ~FileEntry();
  FileEntry(const FileEntry&) = delete;
  FileEntry& operator=(const FileEntry&) = delete;

  // The range filter applied with FIND_RANGES; set it before the first call.
  FileRanges ranges;
  // Makes the searches started from now on list the directory open as
  // `directoryFd` (kept open by the caller while it searches) in place of
  // the pattern's path part: the pattern then holds names alone, and
  // `shownDirectory` (ending in '/') is what the found names are joined to
  // and what a failing search reports. A tree walk reaches each level so,
  // by its name from the level above, never by a path the system has to
  // resolve again; FullName is then `shownDirectory` and the name.
  void SearchIn(int directoryFd, std::string shownDirectory) {
    baseFd_ = directoryFd;
    baseDirectory_ = std::move(shownDirectory);
  }
  // The found name as stored.
  std::string name;
  // The error that ended the last element of the search when FindFile
  // reports it (0 when there was nothing to report): a caller that passes
  // FIND_QUIET can report it in its own words.
  int error = 0;

  // True for a directory and for a link to one.
  bool IsDirectory();
  // The name is a symbolic link (whatever it points to). Tree walks list a
  // link to a directory but never descend into it.
  bool IsLink();
  // kAttr* bits of platform/dirs.h.
  uint32_t Attributes();
  // The open directory the found entry lies in (FIND_OWN_HANDLE searches),
  // for acting on the entry by its name alone; -1 when there is none.
  int DirectoryHandle() const { return directoryFd_; }
  // Only H, S and A, from the attribute record (the name alone in a
  // directory that keeps no records): no status read.
  uint32_t RecordedAttributes() { return RecordBits(); }
  const FileStamps& Stamps();
  // One of the three stamps (kStampWrite, kStampAccess, kStampCreation),
  // without packing the other two.
  platform::PackedStamp PackedStampOf(int which);
  uint64_t Size();
  uint64_t AllocatedSize();
  uint32_t ExtendedAttributeSize();
  // The device and inode number: the file's identity.
  uint64_t Device();
  uint64_t Inode();

  // The found file's full name, links in its directory resolved: it names
  // the same file after the current directory changed.
  std::string FullName();

  // Ends the search; the found file's data stays readable.
  void CloseSearch();

 private:
  friend const std::string* FindFile(FindMode mode, std::string& pattern, uint32_t flags,
                                     FileEntry& entry, std::string* outPath);
  friend class FileSearch;

  // Whether the directory of the entries carries the marker.
  enum class Marker : uint8_t { Unknown, Marked, Unmarked };

  // A new found entry: what the listing said of it; nothing read yet.
  void Reset(std::string_view foundName, platform::EntryType type);
  void LoadStatus();
  uint32_t RecordBits();
  // The resolved directory of the found file, ending in '/'.
  const std::string& Directory();

  std::unique_ptr<FileSearch> search_;
  std::string unresolvedDirectory_;  // absolute, as typed
  std::string directory_;            // resolved when first needed, ending in '/'
  int directoryFd_ = -1;             // the open listing, while the search owns one
  int baseFd_ = -1;                  // SearchIn's directory
  std::string baseDirectory_;
  platform::EntryType type_ = platform::EntryType::Unknown;
  Marker marker_ = Marker::Unknown;  // asked once per element of a search
  bool haveStatus_ = false;
  bool haveRecord_ = false;
  bool haveStamps_ = false;
  bool haveEaSize_ = false;
  platform::FileStatus status_;
  uint32_t record_ = 0;  // H, S, A from the attribute record and the dot rule
  FileStamps stamps_;
  uint32_t eaSize_ = 0;
};

// Runs one step of a search: the first (which starts it) or a further one. The engine may rewrite
// `pattern` (a later name of a list takes the place of the first), so callers pass a copy they can
// give up. Returns nothing when the search is over; otherwise the found file: with `outPath`, the
// pattern's path part followed by the found name, written to *outPath; without it, the entry's
// name.
const std::string* FindFile(FindMode mode, std::string& pattern, uint32_t flags, FileEntry& entry,
                            std::string* outPath = nullptr);

}  // namespace crvn
