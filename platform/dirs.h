#pragma once
// Directory listings, file status and the shell's file attributes on Linux.
//
// The file-selection engine (shell/files) lists a directory entry by entry
// with DirectoryListing and applies its own matcher to the names; it asks for
// a file's status (StatAt) or its attributes only when a filter or its caller
// needs them, because most names of a large directory are rejected by the
// name test alone and a stat per entry would cost more than the listing.
//
// The shell's attributes on Linux: R is a clear owner write bit;
// D a directory; H a name that starts with a dot, or the attribute record; S
// and A the attribute record, the extended attribute `user.crvn.attrib`
// holding letters such as "HSA". A file without a record counts as A alone.
// Symbolic links are followed; a dangling link is described by the link itself.
//
// The directory marker: a directory in which any entry carries a record also
// carries the extended attribute `user.crvn.attrdir`. Records are read only
// in marked directories; in any other every entry counts as unrecorded (H for
// a dot name, A), so a listing of an ordinary directory costs no call per
// entry. SetFileAttributes marks the directory before it writes a record, and
// writes none where the marker cannot be set. A record that another program
// wrote into an unmarked directory is not seen. A marker whose records are
// all gone only costs the reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::platform {

enum FileAttribute : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// What the directory itself says about an entry, without a stat.
enum class EntryType : uint8_t { Unknown, Directory, Link, Other };

class DirectoryListing {
 public:
  DirectoryListing() = default;
  ~DirectoryListing() { Close(); }
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // Opens `directory` ("" is the current directory). Returns 0 or the errno.
  int Open(const std::string& directory);
  // Opens the directory that `directoryFd` stands for, with a descriptor of
  // its own. Returns 0 or the errno.
  int OpenAt(int directoryFd);
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }
  // Starts again from the first entry.
  void Rewind();
  // The next entry ("." and ".." included); the name stays valid until the
  // next call. False at the end, or after a read error (error() says which).
  bool Next(const char*& name, EntryType& type);
  int error() const { return error_; }
  // The open directory, for StatAt.
  int fd() const;

 private:
  void* stream_ = nullptr;  // DIR*
  int error_ = 0;
};

// The longest path the system resolves, in bytes.
constexpr size_t kMaxPathLength = 4095;

// The directories a tree walk stands in, from its top down to the level it
// reads. Each level is opened from the one above by its name alone, so the
// system never resolves a level's whole path again (a walk of n levels
// would cost n * n steps, and a path past kMaxPathLength cannot be
// resolved at all). The descriptors stay few however deep the tree: the
// top, every kCheckpoint-th level and the kWindow levels just above the
// current one stay open (at most about 40 for a tree as deep as a path can
// name); one closed on the way down is opened again from the nearest open
// level above it when the walk comes back to it.
class DirectoryChain {
 public:
  DirectoryChain() = default;
  ~DirectoryChain() { Clear(); }
  DirectoryChain(const DirectoryChain&) = delete;
  DirectoryChain& operator=(const DirectoryChain&) = delete;

  // Starts at `top` (an absolute path). Returns 0 or the errno.
  int Open(const std::string& top);
  // Goes down into `name`, a directory of the current level (never through
  // a link). Returns 0 or the errno: ENAMETOOLONG when the level's full
  // path would pass kMaxPathLength, ENOTDIR or ELOOP for a link or a file.
  int Enter(std::string_view name);
  // Back to the level above (never above the top).
  void Leave();
  // The current level's descriptor (for listing it, or for looking up
  // names in it); -1 with errno set when it cannot be opened again.
  int fd();
  // The current level's full path, ending in '/'.
  const std::string& path() const { return path_; }

  static constexpr size_t kCheckpoint = 64;
  static constexpr size_t kWindow = 8;

 private:
  struct Level {
    std::string name;
    size_t pathLength = 0;  // of path_ while this level is the current one
    int fd = -1;
  };
  void Clear();
  std::vector<Level> levels_;
  std::string path_;
};

struct FileStatus {
  uint64_t size = 0;
  uint64_t allocated = 0;
  int64_t writeTime = 0;  // seconds since the epoch
  int64_t accessTime = 0;
  int64_t creationTime = 0;  // the birth time, or the write time where there is none
  uint32_t mode = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool directory = false;
  bool link = false;  // the name itself is a symbolic link
};

// The status of `name` in the directory open as `directoryFd` (-1: `name` is
// a path of its own). Links are followed; a dangling link is described by
// the link. `known` is what the listing said of the entry: a directory or
// another kind that is no link saves the look at the link. Returns 0 or the
// errno.
int StatAt(int directoryFd, const char* name, FileStatus& status,
           EntryType known = EntryType::Unknown);

// The R and D bits that a file's status gives.
uint32_t StatusAttributes(const FileStatus& status);

// Whether a directory carries the marker ("" is the current directory), or
// the one open as directoryFd. A file system without user extended
// attributes has no marked directories.
bool DirectoryMarked(const std::string& directory);
bool DirectoryMarkedAt(int directoryFd);
// The H, S and A bits of a file in an unmarked directory: H for a dot name,
// and A.
uint32_t UnrecordedAttributes(std::string_view name);
// Only the H, S and A bits of the file at `path` (`name` is its last
// component): its attribute record when the directory that `path` names it
// in is marked (A alone without a record), else UnrecordedAttributes.
uint32_t RecordAttributes(const std::string& path, std::string_view name);
// The same for a file whose directory the caller knows to be marked: the
// record is read without a look at the marker.
uint32_t MarkedRecordAttributes(const std::string& path, std::string_view name);
// The same for `name` in the open directory directoryFd, which the caller
// knows to be marked, or kRecordNeedsPath on kernels that cannot read a
// record relative to a directory (the caller reads it with
// MarkedRecordAttributes then).
constexpr uint32_t kRecordNeedsPath = 0x80000000;
uint32_t RecordAttributesAt(int directoryFd, const char* name);

// The attribute records of the names of one marked directory, read on a
// second thread while the caller lists the directory and works through the
// names.
// A record costs the kernel a path lookup per file, about as much as a whole
// pass of a simple batch loop, so a loop over a large directory would
// otherwise take twice as long. The caller adds names as it lists them and
// publishes them now and then; the thread reads the records of published
// names in order. The caller asks for the names in any order: one the
// thread has not reached yet is read by the caller itself, and while the
// thread reads the one asked for, the caller reads a later block of them.
class RecordsAhead {
 public:
  RecordsAhead() = default;
  ~RecordsAhead() { Stop(); }
  RecordsAhead(const RecordsAhead&) = delete;
  RecordsAhead& operator=(const RecordsAhead&) = delete;

  // Starts a thread for the directory open as directoryFd (the thread and
  // the caller each read through a descriptor of their own). False when none
  // was started (one processor only, or no resources): the caller reads
  // records itself then.
  bool Start(int directoryFd);
  bool Running() const { return run_ != nullptr; }
  // Adds the next name (copied); its index is size() before the call. False
  // when the run holds all the names it can: the caller reads the records of
  // that name and the later ones itself.
  bool Add(std::string_view name);
  size_t size() const;
  // Lets the thread see the names added so far.
  void Publish();
  // What RecordAttributesAt gives for name `index`.
  uint32_t Get(size_t index);
  // Ends the thread (it finishes the record it is reading) and waits for it.
  void Stop();

 private:
  struct Run;
  Run* run_ = nullptr;
};
// Makes the R, H, S and A attributes of the file those of `attributes`
// (D is ignored); writes only what differs. A record is written only after
// the directory that holds the file is marked (for a link, the link's and
// the target's directories). The owner may write a file's extended
// attributes only while it has a write bit, so a record goes on before R
// takes the write bits away and after clearing R gives the owner's back; a
// file that stays read-only is lent the owner's write bit for its record.
// Returns 0 or the errno; on an error nothing of the file has changed (the
// record cannot be written where user extended attributes are unsupported,
// or where the marker cannot be set).
int SetFileAttributes(const std::string& path, uint32_t attributes);

// A time as the file system's packed local date and time (date: day in bits
// 0-4, month 5-8, years since 1980 9-15; time: seconds/2 0-4, minutes 5-10,
// hours 11-15). Times before 1980 or after 2107 are clamped.
struct PackedStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};
PackedStamp PackLocalTime(int64_t seconds);

// `path` made absolute with every link resolved, as the system resolves it
// when the path is used; "" when that fails.
std::string RealPath(const std::string& path);

// Makes `path` the current directory. Returns 0 or the errno.
int ChangeDirectory(const std::string& path);
// True when `path` lies on a CD or DVD file system (ISO 9660 or UDF).
bool IsCdromFileSystem(const std::string& path);

}  // namespace crvn::platform
