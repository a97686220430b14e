#include "platform/dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/extattr.h"
#include "platform/files.h"

namespace crvn::platform {

namespace {

constexpr char kRecordName[] = "user.crvn.attrib";
constexpr char kMarkerName[] = "user.crvn.attrdir";
constexpr std::string_view kUserPrefix = "user.";

DIR* Stream(void* stream) { return static_cast<DIR*>(stream); }

bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// A name that starts with a dot is hidden ("." and ".." are not: they are the
// directory and its parent, which every listing shows).
bool DotHidden(std::string_view name) {
  return !name.empty() && name[0] == '.' && !IsDotOrDotDot(name);
}

void FillFrom(const struct statx& x, FileStatus& status) {
  status.size = x.stx_size;
  status.allocated = x.stx_blocks * 512;
  status.writeTime = x.stx_mtime.tv_sec;
  status.accessTime = x.stx_atime.tv_sec;
  status.creationTime = (x.stx_mask & STATX_BTIME) ? x.stx_btime.tv_sec : x.stx_mtime.tv_sec;
  status.mode = x.stx_mode;
  status.device = (static_cast<uint64_t>(x.stx_dev_major) << 32) | x.stx_dev_minor;
  status.inode = x.stx_ino;
  status.directory = S_ISDIR(x.stx_mode);
}

// The record's letters; false when the file has none (or it cannot be read).
bool ReadRecord(const std::string& path, std::string& letters) {
  char buffer[32];
  const ssize_t length = getxattr(path.c_str(), kRecordName, buffer, sizeof buffer);
  if (length < 0) return false;
  letters.assign(buffer, static_cast<size_t>(length));
  return true;
}

// -1 with errno ENOSYS when the kernel lacks the call.
ssize_t ReadRecordAt(int directoryFd, const char* name, char* buffer, size_t size) {
  // The names of the file's extended attributes first: a cheaper call than
  // reading one that is not there (no read-permission check, no error path),
  // and most files carry no record. A file that carries one costs a second
  // call, and so does a list too long for the buffer.
  {
    char list[256];
    const ssize_t listed = ListExtendedAttributesAt(directoryFd, name, list, sizeof list);
    if (listed >= 0) {
      bool has = false;
      for (long at = 0; at < listed && !has;) {
        const size_t length = strnlen(list + at, static_cast<size_t>(listed - at));
        has = std::string_view(list + at, length) == kRecordName;
        at += static_cast<long>(length) + 1;
      }
      if (!has) {
        errno = ENODATA;
        return -1;
      }
    } else if (errno != ERANGE && errno != ENOSYS) {
      return -1;
    }
  }
  return GetExtendedAttributeAt(directoryFd, name, kRecordName, buffer, size);
}

// The directory that `path` names its file in, as the path reads ("." for
// a bare name); trailing slashes belong to the last component.
std::string ParentOf(std::string_view path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end - 1);
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// The last component of `path`, trailing slashes left out.
std::string_view LastComponent(std::string_view path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end - 1);
  const size_t start = slash == std::string_view::npos || end == 1 ? 0 : slash + 1;
  return path.substr(start, end - start);
}

uint32_t LettersToBits(std::string_view letters) {
  uint32_t bits = 0;
  for (char c : letters) {
    switch (c | 0x20) {
      case 'h': bits |= kAttrHidden; break;
      case 's': bits |= kAttrSystem; break;
      case 'a': bits |= kAttrArchive; break;
      default: break;
    }
  }
  return bits;
}

}  // namespace

int DirectoryListing::Open(const std::string& directory) {
  Close();
  error_ = 0;
  DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
  if (!stream) return error_ = errno;
  stream_ = stream;
  return 0;
}

int DirectoryListing::OpenAt(int directoryFd) {
  Close();
  error_ = 0;
  const int fd = openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error_ = errno;
  DIR* stream = fdopendir(fd);
  if (!stream) {
    error_ = errno;
    close(fd);
    return error_;
  }
  stream_ = stream;
  return 0;
}

void DirectoryListing::Close() {
  if (stream_) closedir(Stream(stream_));
  stream_ = nullptr;
}

void DirectoryListing::Rewind() {
  if (stream_) rewinddir(Stream(stream_));
  error_ = 0;
}

bool DirectoryListing::Next(const char*& name, EntryType& type) {
  if (!stream_) return false;
  errno = 0;
  const struct dirent* entry = readdir(Stream(stream_));
  if (!entry) {
    error_ = errno;
    return false;
  }
  name = entry->d_name;
  switch (entry->d_type) {
    case DT_DIR: type = EntryType::Directory; break;
    case DT_LNK: type = EntryType::Link; break;
    case DT_UNKNOWN: type = EntryType::Unknown; break;
    default: type = EntryType::Other; break;
  }
  return true;
}

int DirectoryListing::fd() const { return stream_ ? dirfd(Stream(stream_)) : -1; }

namespace {

// A level of a walk: opened for reading where it may be read, else only as
// a place to look up names in (a directory with the search right alone),
// whose listing then reports why it cannot be read. The top of a walk may
// be reached through a link (`follow`); a walk never goes down through one.
int OpenLevel(int parent, const char* name, bool follow = false) {
  const int flags = O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  const int fd = openat(parent, name, O_RDONLY | flags);
  if (fd >= 0 || errno != EACCES) return fd;
  return openat(parent, name, O_PATH | flags);
}

}  // namespace

int DirectoryChain::Open(const std::string& top) {
  Clear();
  const int fd = OpenLevel(AT_FDCWD, top.empty() ? "." : top.c_str(), true);
  if (fd < 0) return errno;
  path_ = top;
  if (path_.empty() || path_.back() != '/') path_ += '/';
  levels_.push_back({std::string(), path_.size(), fd});
  return 0;
}

int DirectoryChain::Enter(std::string_view name) {
  if (levels_.empty()) return EBADF;
  // The level's own path, without the '/' that ends path_ for its entries.
  if (path_.size() + name.size() > kMaxPathLength) return ENAMETOOLONG;
  const int parent = fd();
  if (parent < 0) return errno;
  const std::string child(name);
  const int opened = OpenLevel(parent, child.c_str());
  if (opened < 0) return errno;
  path_ += child;
  path_ += '/';
  levels_.push_back({child, path_.size(), opened});
  // The level that has just left the open window above the current one is
  // closed, unless it is a checkpoint.
  const size_t depth = levels_.size() - 1;
  if (depth > kWindow) {
    const size_t leaving = depth - kWindow;
    Level& level = levels_[leaving];
    if (leaving % kCheckpoint != 0 && level.fd >= 0) {
      close(level.fd);
      level.fd = -1;
    }
  }
  return 0;
}

void DirectoryChain::Leave() {
  if (levels_.size() <= 1) return;
  if (levels_.back().fd >= 0) close(levels_.back().fd);
  levels_.pop_back();
  path_.resize(levels_.back().pathLength);
}

int DirectoryChain::fd() {
  if (levels_.empty()) {
    errno = EBADF;
    return -1;
  }
  if (levels_.back().fd >= 0) return levels_.back().fd;
  // Down again from the nearest open level (a checkpoint at most
  // kCheckpoint levels up); only the window stays open on the way.
  const size_t depth = levels_.size() - 1;
  size_t open = depth;
  while (levels_[open].fd < 0) --open;
  for (size_t at = open + 1; at <= depth; ++at) {
    levels_[at].fd = OpenLevel(levels_[at - 1].fd, levels_[at].name.c_str());
    if (levels_[at].fd < 0) return -1;
    const size_t above = at - 1;
    if (above + kWindow < depth && above % kCheckpoint != 0) {
      close(levels_[above].fd);
      levels_[above].fd = -1;
    }
  }
  return levels_.back().fd;
}

void DirectoryChain::Clear() {
  for (Level& level : levels_)
    if (level.fd >= 0) close(level.fd);
  levels_.clear();
  path_.clear();
}

int StatAt(int directoryFd, const char* name, FileStatus& status, EntryType known) {
  const int base = directoryFd >= 0 ? directoryFd : AT_FDCWD;
  constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
  struct statx x;
  status = FileStatus{};
  if (known == EntryType::Directory || known == EntryType::Other) {
    // The listing already said it is no link: one call does.
    if (statx(base, name, AT_NO_AUTOMOUNT, kWanted, &x) != 0) return errno;
    FillFrom(x, status);
    return 0;
  }
  // The link itself first: whether the name is a link is part of the answer,
  // and a dangling link is described by it.
  if (statx(base, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &x) != 0) return errno;
  status.link = S_ISLNK(x.stx_mode);
  if (status.link) {
    struct statx target;
    if (statx(base, name, AT_NO_AUTOMOUNT, kWanted, &target) == 0) x = target;
  }
  FillFrom(x, status);
  return 0;
}

bool DirectoryMarked(const std::string& directory) {
  return getxattr(directory.empty() ? "." : directory.c_str(), kMarkerName, nullptr, 0) >= 0;
}

bool DirectoryMarkedAt(int directoryFd) {
  return fgetxattr(directoryFd, kMarkerName, nullptr, 0) >= 0;
}

uint32_t UnrecordedAttributes(std::string_view name) {
  return DotHidden(name) ? kAttrHidden | kAttrArchive : kAttrArchive;
}

uint32_t RecordAttributes(const std::string& path, std::string_view name) {
  if (!DirectoryMarked(ParentOf(path))) return UnrecordedAttributes(name);
  return MarkedRecordAttributes(path, name);
}

uint32_t MarkedRecordAttributes(const std::string& path, std::string_view name) {
  std::string letters;
  uint32_t bits = ReadRecord(path, letters) ? LettersToBits(letters) : kAttrArchive;
  if (DotHidden(name)) bits |= kAttrHidden;
  return bits;
}

uint32_t RecordAttributesAt(int directoryFd, const char* name) {
  char buffer[32];
  const ssize_t length = ReadRecordAt(directoryFd, name, buffer, sizeof buffer);
  if (length < 0 && errno == ENOSYS) return kRecordNeedsPath;
  uint32_t bits = length >= 0 ? LettersToBits(std::string_view(buffer, static_cast<size_t>(length)))
                              : kAttrArchive;
  if (DotHidden(name)) bits |= kAttrHidden;
  return bits;
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A record's slot: 0 while nobody reads it, kClaimed while somebody does,
// then kDone with the bits in the upper half. Slots and the names' addresses
// live in chunks that never move, so the thread reads them while the caller
// adds more; `published` hands them over (release, then acquire).
//
// The thread and the caller take blocks of eight records (one cache line of
// slots) in order through `nextBlock`, so that each writes lines of its own
// and they meet on one counter per block, not on every slot; the slot's
// claim still decides who reads a record. Each side reads through a
// directory descriptor of its own: the kernel counts the uses of a shared
// one on every call once the process has a second thread, and that count
// would pass between the processors with every record.
struct RecordsAhead::Run {
  static constexpr uint64_t kClaimed = 1;
  static constexpr uint64_t kDone = 2;
  static constexpr unsigned kChunkBits = 10;
  static constexpr size_t kChunkSize = size_t{1} << kChunkBits;
  static constexpr size_t kMaxChunks = size_t{1} << 14;  // 16 million names
  static constexpr size_t kBlockSize = 64 * 1024;        // the names' bytes
  static constexpr size_t kBlockRecords = 8;
  // `published` once the run is ending.
  static constexpr uint32_t kStopped = UINT32_MAX;

  struct Chunk {
    alignas(64) std::atomic<uint64_t> slots[kChunkSize];
    const char* names[kChunkSize];
  };

  int threadFd = -1;
  int callerFd = -1;
  std::unique_ptr<std::unique_ptr<Chunk>[]> chunks =
      std::make_unique<std::unique_ptr<Chunk>[]>(kMaxChunks);
  // The caller's alone.
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t blockUsed = kBlockSize;
  size_t added = 0;
  // The first block of records nobody has taken.
  alignas(64) std::atomic<uint32_t> nextBlock{0};
  // How many names the thread may read, or kStopped.
  alignas(64) std::atomic<uint32_t> published{0};
  std::thread thread;

  std::atomic<uint64_t>& Slot(size_t index) {
    return chunks[index >> kChunkBits]->slots[index & (kChunkSize - 1)];
  }
  const char* Name(size_t index) const {
    return chunks[index >> kChunkBits]->names[index & (kChunkSize - 1)];
  }

  // Reads record `index` unless somebody else has claimed it.
  void ReadIfFree(size_t index, int fd) {
    std::atomic<uint64_t>& slot = Slot(index);
    uint64_t expected = 0;
    if (!slot.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire)) return;
    const uint32_t bits = RecordAttributesAt(fd, Name(index));
    slot.store(kDone | (uint64_t{bits} << 32), std::memory_order_release);
  }
  // The free records from `first` to the end of its block, of the first
  // `limit` names.
  void ReadRest(size_t first, size_t limit, int fd) {
    const size_t end = std::min((first / kBlockRecords + 1) * kBlockRecords, limit);
    for (size_t index = first; index < end; ++index) ReadIfFree(index, fd);
  }
  // Takes the next block that begins among the first `limit` names.
  bool TakeBlock(size_t limit, size_t& block) {
    uint32_t next = nextBlock.load(std::memory_order_relaxed);
    while (next * kBlockRecords < limit)
      if (nextBlock.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
        block = next;
        return true;
      }
    return false;
  }

  void Work() {
    while (true) {
      const uint32_t ready = published.load(std::memory_order_acquire);
      if (ready == kStopped) return;
      size_t block;
      if (TakeBlock(ready, block))
        ReadRest(block * kBlockRecords, ready, threadFd);
      else
        published.wait(ready, std::memory_order_acquire);
    }
  }
};

namespace {

// A descriptor of the directory open as `fd` with an open file of its own
// (a duplicate would share the one), or a duplicate where it cannot be
// reopened; -1 when neither works.
int OwnDirectoryFd(int fd) {
  const int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return own >= 0 ? own : fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

bool RecordsAhead::Start(int directoryFd) {
  Stop();
  static const unsigned processors = std::thread::hardware_concurrency();
  if (processors < 2) return false;
  auto run = std::make_unique<Run>();
  run->threadFd = OwnDirectoryFd(directoryFd);
  run->callerFd = OwnDirectoryFd(directoryFd);
  const auto closeFds = [&run] {
    if (run->threadFd >= 0) close(run->threadFd);
    if (run->callerFd >= 0) close(run->callerFd);
  };
  if (run->threadFd < 0 || run->callerFd < 0) {
    closeFds();
    return false;
  }
  // The thread takes no signals: a break is the main thread's to see.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    run->thread = std::thread([r = run.get()] {
      pthread_setname_np(pthread_self(), "crvn-records");
      r->Work();
    });
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!started) {
    closeFds();
    return false;
  }
  run_ = run.release();
  return true;
}

bool RecordsAhead::Add(std::string_view name) {
  Run& run = *run_;
  if (run.added == Run::kChunkSize * Run::kMaxChunks) return false;
  const size_t chunk = run.added >> Run::kChunkBits;
  if (!run.chunks[chunk]) run.chunks[chunk] = std::make_unique<Run::Chunk>();
  // A name of a directory is at most a few hundred bytes: it always fits a
  // new block.
  if (run.blockUsed + name.size() + 1 > Run::kBlockSize) {
    run.blocks.push_back(std::make_unique<char[]>(std::max(Run::kBlockSize, name.size() + 1)));
    run.blockUsed = 0;
  }
  char* copy = run.blocks.back().get() + run.blockUsed;
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  run.blockUsed += name.size() + 1;
  run.chunks[chunk]->names[run.added & (Run::kChunkSize - 1)] = copy;
  ++run.added;
  return true;
}

size_t RecordsAhead::size() const { return run_ ? run_->added : 0; }

void RecordsAhead::Publish() {
  Run& run = *run_;
  if (run.published.load(std::memory_order_relaxed) == run.added) return;
  run.published.store(static_cast<uint32_t>(run.added), std::memory_order_release);
  run.published.notify_one();
}

uint32_t RecordsAhead::Get(size_t index) {
  Run& run = *run_;
  std::atomic<uint64_t>& slot = run.Slot(index);
  const size_t block = index / Run::kBlockRecords;
  for (unsigned spins = 0;; ++spins) {
    const uint64_t value = slot.load(std::memory_order_acquire);
    if (value & Run::kDone) return static_cast<uint32_t>(value >> 32);
    if (value == 0) {
      // Nobody has begun it: the caller is ahead of the thread. It takes the
      // blocks up to this one, so that the thread goes on after them, and
      // reads the rest of this one (a record of a block taken earlier is
      // read by whoever asks for it first).
      uint32_t next = run.nextBlock.load(std::memory_order_relaxed);
      while (next <= block &&
             !run.nextBlock.compare_exchange_weak(next, static_cast<uint32_t>(block + 1),
                                                  std::memory_order_relaxed)) {
      }
      run.ReadRest(index, run.added, run.callerFd);
      continue;
    }
    // The thread is reading it: meanwhile the caller reads a block of its
    // own. With none left it waits; a record is a system call's time, worth
    // spinning for.
    size_t other;
    if (run.TakeBlock(run.added, other)) {
      run.ReadRest(other * Run::kBlockRecords, run.added, run.callerFd);
      spins = 0;
    } else if (spins < 4096) {
      CpuRelax();
    } else {
      sched_yield();
    }
  }
}

void RecordsAhead::Stop() {
  if (!run_) return;
  run_->published.store(Run::kStopped, std::memory_order_release);
  run_->published.notify_one();
  run_->thread.join();
  close(run_->threadFd);
  close(run_->callerFd);
  delete run_;
  run_ = nullptr;
}

uint32_t StatusAttributes(const FileStatus& status) {
  uint32_t bits = 0;
  // A dangling link has no mode of its own worth reading.
  if (!(status.mode & S_IWUSR) && !S_ISLNK(status.mode)) bits |= kAttrReadOnly;
  if (status.directory) bits |= kAttrDirectory;
  return bits;
}

namespace {

// Marks `directory` unless it is marked already. 0 or the errno.
int MarkDirectory(const std::string& directory) {
  if (DirectoryMarked(directory)) return 0;
  return setxattr(directory.c_str(), kMarkerName, "", 0, 0) == 0 ? 0 : errno;
}

// Writes the record `letters` of the file at `path`, or with `remove` takes
// it away. The directories that name the file are marked before a record is
// written (its own and, for a link, the target's). 0 or the errno.
int WriteRecord(const std::string& path, const std::string& letters, bool remove) {
  if (remove) {
    // Removing a record needs no marker: an unmarked directory shows the
    // file as unrecorded all the same.
    return removexattr(path.c_str(), kRecordName) == 0 || errno == ENODATA ? 0 : errno;
  }
  if (const int error = MarkDirectory(ParentOf(path))) return error;
  struct stat link;
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // The target's own directory lists it too.
    const std::string target = RealPath(path);
    if (!target.empty())
      if (const int error = MarkDirectory(ParentOf(target))) return error;
  }
  return setxattr(path.c_str(), kRecordName, letters.data(), letters.size(), 0) == 0 ? 0 : errno;
}

}  // namespace

int SetFileAttributes(const std::string& path, uint32_t attributes) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  const std::string_view name = LastComponent(path);
  constexpr uint32_t kRecordBits = kAttrHidden | kAttrSystem | kAttrArchive;
  const bool recordChanges = ((RecordAttributes(path, name) ^ attributes) & kRecordBits) != 0;
  std::string letters;
  // A dot name is hidden by its name; the record need not say so.
  if ((attributes & kAttrHidden) && !DotHidden(name)) letters += 'H';
  if (attributes & kAttrSystem) letters += 'S';
  if (attributes & kAttrArchive) letters += 'A';
  // A alone is what a file without a record has: no record is kept for it,
  // so hiding a file and showing it again leaves no trace.
  const bool remove = letters == "A";

  const mode_t oldMode = st.st_mode & 07777;
  const bool wasReadOnly = !(st.st_mode & S_IWUSR);
  const bool readOnly = (attributes & kAttrReadOnly) != 0;
  // Setting R takes every write bit away; clearing it gives the owner's back.
  const mode_t newMode = readOnly ? (oldMode & ~0222) : (oldMode | S_IWUSR);
  // The owner may write a file's extended attributes only while it has a
  // write bit: the record goes on before R takes them away, and after
  // clearing R gives the owner's back.
  if (readOnly && !wasReadOnly) {
    if (recordChanges)
      if (const int error = WriteRecord(path, letters, remove)) return error;
    return chmod(path.c_str(), newMode) == 0 ? 0 : errno;
  }
  if (!readOnly && wasReadOnly) {
    if (chmod(path.c_str(), newMode) != 0) return errno;
    if (recordChanges)
      if (const int error = WriteRecord(path, letters, remove)) {
        // A failed change changes nothing: the write bit goes again.
        chmod(path.c_str(), oldMode);
        return error;
      }
    return 0;
  }
  if (!recordChanges) return 0;
  int error = WriteRecord(path, letters, remove);
  if (error == EACCES && wasReadOnly && chmod(path.c_str(), oldMode | S_IWUSR) == 0) {
    // A file that stays read-only is lent the owner's write bit for its
    // record.
    error = WriteRecord(path, letters, remove);
    chmod(path.c_str(), oldMode);
  }
  return error;
}

PackedStamp PackLocalTime(int64_t seconds) {
  const time_t value = static_cast<time_t>(seconds);
  struct tm local;
  if (!localtime_r(&value, &local)) return {};
  const int year = local.tm_year + 1900;
  if (year < 1980) return {static_cast<uint16_t>((1 << 5) | 1), 0};
  if (year > 2107)
    return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31),
            static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
  PackedStamp stamp;
  stamp.date =
      static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // A leap second (60) is kept within the 5-bit field.
  const int halfSeconds = (local.tm_sec > 59 ? 59 : local.tm_sec) / 2;
  stamp.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | halfSeconds);
  return stamp;
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!resolved) return {};
  std::string result(resolved);
  free(resolved);
  return result;
}

int ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : errno; }

bool IsCdromFileSystem(const std::string& path) {
  constexpr long kIso9660Magic = 0x9660;
  constexpr long kUdfMagic = 0x15013346;
  struct statfs info;
  if (statfs(path.empty() ? "." : path.c_str(), &info) != 0) return false;
  return info.f_type == kIso9660Magic || info.f_type == kUdfMagic;
}

}  // namespace crvn::platform
