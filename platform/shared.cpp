#include "platform/shared.h"

// How the stores are shared
// -------------------------
// A store is a POSIX shared memory object laid out as a Header followed by
// the user area. The header holds a ready magic, the process-shared robust
// mutex, a "removed" mark and a table of the attached processes.
//
// Creation. The creator opens the name with O_CREAT|O_EXCL (mode 0600), sizes
// the object (ftruncate zeroes it), maps it, records its pid and start time as creator,
// initialises the mutex and the header with itself in the table, and only
// then publishes the ready magic with a release store. Whoever finds the
// name taken opens it, checks that this user owns it, that nobody else may
// read it and that it is a regular file, and waits (at most kReadyWaitMs)
// until the object is sized and the magic reads ready (acquire). A store that
// never becomes ready belongs to a creator that died half-way (or that never
// got to record itself): it is removed and the attach starts over. If its
// creator still runs, the attach fails with ETIMEDOUT.
//
// Lifetime. Every attachment takes a row of the table under the mutex;
// detaching clears it. Detaching first prunes the rows of processes that are
// gone (kill(pid, 0) fails with ESRCH, the process is a zombie, or its start
// time differs because the pid was reused); attaching prunes only when it
// finds the table full, so that it costs no look at /proc. The process that finds no live row
// left marks the header "removed" and unlinks the name while it still holds
// the mutex, so nobody can join the dying store: an attacher checks the mark
// under the mutex, and on finding it set unmaps and starts over, creating a
// fresh store. A ready store's name is only unlinked under its own mutex, so
// while that mutex is held and the mark is clear, the name refers to it.
// A shell killed with SIGKILL leaves a row that the next attach or detach
// prunes, and a mutex the next locker recovers (EOWNERDEAD, made consistent).
// The keeper program is an attached process like any other; that is how it
// keeps the stores alive.
//
// Leftovers. A store whose every attached process was killed is removed by
// nobody's detach: a pipe's hand-over block or a child shell's configuration
// block has a name no later shell takes again. A process that has pruned a
// dead row or recovered a dead holder's mutex knows that a process was
// killed; it then sweeps (SweepAbandonedStores): every store of this user and
// runtime directory whose table holds no live process goes as its last
// detach would have removed it, under its mutex, with the removed mark set.
//
// Stores of someone else. /dev/shm is open to every user, so any of them may
// take a store's name first. Such an object is never mapped (AcceptableObject);
// the shell layer then uses a name with a private tag (PrivateStoreTag),
// kept in the user's runtime directory, which nobody else may write.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace crvn::platform {

namespace {

constexpr uint32_t kReadyMagic = 0x4e565243;  // "CRVN"
constexpr int kSlotCount = 128;
constexpr int kReadyWaitMs = 2000;
constexpr int kPollMs = 2;
// Attaching and detaching wait this long for the mutex; the table is never
// changed without it.
constexpr int kTableLockMs = 10000;
// Starting over after finding a store removed or abandoned: bounded, in case
// something keeps recreating it or leaving it unfinished.
constexpr int kAttachAttempts = 64;
constexpr int kAttachLimitMs = 3 * kReadyWaitMs;
constexpr size_t kMaxNameLength = 200;

struct Attachment {
  int32_t pid;
  uint32_t reserved;
  uint64_t startTime;  // clock ticks after boot; 0 when unknown
};

}  // namespace

struct alignas(64) SharedSegment::Header {
  uint32_t magic;       // kReadyMagic once the header is complete
  uint32_t headerSize;  // sizeof(Header): a store of another layout is refused
  int32_t creator;      // pid of the creating process, written after creatorStart
  uint32_t removed;     // set, under the mutex, just before the name is unlinked
  uint64_t creatorStart;
  uint64_t userSize;
  uint32_t ownerDied;  // a holder died since the last Lock()
  uint32_t reserved;
  pthread_mutex_t mutex;
  Attachment slots[kSlotCount];
};

namespace {

using Header = SharedSegment::Header;
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<int32_t>::is_always_lock_free);

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(int ms) {
  timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) == -1 && errno == EINTR) {
  }
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameLength &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The state letter and start time (field 22) of /proc/<pid>/stat; false when
// it cannot be read.
bool ReadProcessStat(pid_t pid, char* state, uint64_t* startTime) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return false;
  text[length] = '\0';
  // The command name (field 2) is in parentheses and may hold anything.
  const char* field = std::strrchr(text, ')');
  if (!field || field[1] != ' ') return false;
  field += 2;  // field 3, the state
  *state = *field;
  for (int number = 3; number < 22; ++number) {
    field = std::strchr(field, ' ');
    if (!field) return false;
    ++field;
  }
  *startTime = std::strtoull(field, nullptr, 10);
  return true;
}

// This process's row, read from /proc once (again in a forked copy).
Attachment ThisProcess() {
  static Attachment self = {};
  const int32_t pid = static_cast<int32_t>(getpid());
  if (self.pid != pid) {
    self = {pid, 0, 0};
    char state;
    if (!ReadProcessStat(pid, &state, &self.startTime)) self.startTime = 0;
  }
  return self;
}

// Set once a row of a process that is gone, or a mutex whose holder died,
// has been found: a process was killed, and may have left other stores.
bool gAbandonedSeen = false;

bool ProcessGone(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

bool Alive(const Attachment& row) {
  if (row.pid <= 0) return false;
  int saved = errno;
  bool alive = !ProcessGone(row.pid);
  char state;
  uint64_t startTime;
  if (alive && ReadProcessStat(row.pid, &state, &startTime)) {
    if (state == 'Z' || state == 'X')
      alive = false;
    else if (row.startTime != 0 && startTime != row.startTime)
      alive = false;
  }
  errno = saved;
  return alive;
}

// Clears the rows of processes that are gone; returns how many are left.
int PruneTable(Header* header) {
  int live = 0;
  for (Attachment& row : header->slots) {
    if (row.pid == 0) continue;
    if (Alive(row)) {
      ++live;
    } else {
      row = Attachment{};
      gAbandonedSeen = true;
    }
  }
  return live;
}

// Takes the mutex; a holder that died is taken over and noted in the header.
// Returns 0 or the error (ETIMEDOUT, ENOTRECOVERABLE, EDEADLK).
int LockMutex(Header* header, int timeoutMs) {
  int result;
  if (timeoutMs < 0) {
    result = pthread_mutex_lock(&header->mutex);
  } else {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    result = pthread_mutex_clocklock(&header->mutex, CLOCK_MONOTONIC, &deadline);
  }
  if (result == EOWNERDEAD) {
    gAbandonedSeen = true;
    pthread_mutex_consistent(&header->mutex);
    header->ownerDied = 1;
    result = 0;
  }
  return result;
}

bool AcceptableObject(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool SameObject(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the abandoned object open as `fd` if the name still refers to it.
// Removers serialise on flock(): the name cannot be taken by a new object
// before the old one is unlinked, so under the lock the check stays true.
void RemoveAbandoned(int fd, const std::string& object) {
  struct stat mine;
  if (fstat(fd, &mine) != 0 || flock(fd, LOCK_EX) != 0) return;
  int current = shm_open(object.c_str(), O_RDONLY, 0);
  if (current >= 0) {
    struct stat named;
    if (fstat(current, &named) == 0 && SameObject(named, mine)) shm_unlink(object.c_str());
    close(current);
  }
  flock(fd, LOCK_UN);
}

enum class Joined { kAttached, kStartOver, kFailed };

}  // namespace

// The stores belong to the user and to the user's runtime directory: shells
// whose XDG_RUNTIME_DIR is the standard one (or unset) share the plain names;
// shells given a runtime directory of their own (a container, a test) get
// stores of their own, told apart by a hash of that directory.
std::string SharedObjectName(std::string_view name) {
  const std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
  std::string object = "/crvn." + uid + ".";
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && std::string_view(runtime) != "/run/user/" + uid) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char* p = runtime; *p; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    char text[16];
    snprintf(text, sizeof text, "%08x.", hash);
    object += text;
  }
  object.append(name);
  return object;
}

SharedSegment::SharedSegment(std::string object, Header* header, size_t mapped, int slot)
    : object_(std::move(object)),
      header_(header),
      mapped_(mapped),
      data_(reinterpret_cast<uint8_t*>(header) + sizeof(Header)),
      size_(static_cast<size_t>(header->userSize)),
      slot_(slot),
      attachedPid_(static_cast<int>(getpid())) {}

namespace {

// Builds a new store in the object just created as `fd` (closed here). On
// failure the name is removed again.
SharedSegment::Header* BuildStore(int fd, const std::string& object, size_t size, size_t* mapped) {
  int failure = 0;
  void* memory = MAP_FAILED;
  *mapped = sizeof(Header) + size;
  if (size > static_cast<size_t>(PTRDIFF_MAX) - sizeof(Header)) failure = EINVAL;
  // The mode given to shm_open passed through the umask: make it exact.
  else if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(*mapped)) != 0)
    failure = errno;
  else if ((memory = mmap(nullptr, *mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)) ==
           MAP_FAILED)
    failure = errno;
  if (failure == 0) {
    auto* header = static_cast<Header*>(memory);
    const Attachment self = ThisProcess();
    header->creatorStart = self.startTime;
    std::atomic_ref<int32_t>(header->creator).store(self.pid, std::memory_order_release);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    failure = pthread_mutex_init(&header->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (failure == 0) {
      header->headerSize = sizeof(Header);
      header->userSize = size;
      header->slots[0] = self;
      std::atomic_ref<uint32_t>(header->magic).store(kReadyMagic, std::memory_order_release);
    } else {
      munmap(memory, *mapped);
    }
  }
  if (failure != 0) shm_unlink(object.c_str());
  close(fd);
  errno = failure;
  return failure == 0 ? static_cast<Header*>(memory) : nullptr;
}

// Joins the existing store open as `fd` (closed here).
Joined JoinStore(int fd, const std::string& object, Header** joined, size_t* mapped, int* slot) {
  const int64_t deadline = NowMs() + kReadyWaitMs;
  struct stat info;
  void* memory = MAP_FAILED;
  Header* header = nullptr;
  auto finish = [&](Joined outcome, int error) {
    if (outcome != Joined::kAttached && memory != MAP_FAILED) munmap(memory, *mapped);
    close(fd);
    errno = error;
    return outcome;
  };
  bool ready = false;
  for (;;) {
    if (fstat(fd, &info) != 0) return finish(Joined::kFailed, errno);
    if (!AcceptableObject(info)) return finish(Joined::kFailed, EACCES);
    // Unlinked while we looked: whoever removed it is done with it.
    if (info.st_nlink == 0) return finish(Joined::kStartOver, 0);
    if (memory == MAP_FAILED && static_cast<size_t>(info.st_size) >= sizeof(Header)) {
      *mapped = static_cast<size_t>(info.st_size);
      memory = mmap(nullptr, *mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (memory == MAP_FAILED) return finish(Joined::kFailed, errno);
      header = static_cast<Header*>(memory);
    }
    if (header &&
        std::atomic_ref<uint32_t>(header->magic).load(std::memory_order_acquire) == kReadyMagic) {
      ready = true;
      break;
    }
    if (NowMs() >= deadline) break;
    SleepMs(kPollMs);
  }
  if (!ready) {
    Attachment creator = {};
    if (header) {
      creator.pid = std::atomic_ref<int32_t>(header->creator).load(std::memory_order_acquire);
      if (creator.pid != 0) creator.startTime = header->creatorStart;
    }
    if (Alive(creator)) return finish(Joined::kFailed, ETIMEDOUT);
    RemoveAbandoned(fd, object);
    return finish(Joined::kStartOver, 0);
  }
  if (header->headerSize != sizeof(Header) || header->userSize != *mapped - sizeof(Header))
    return finish(Joined::kFailed, EPROTO);

  int result = LockMutex(header, kTableLockMs);
  if (result != 0) return finish(Joined::kFailed, result);
  if (header->removed) {
    pthread_mutex_unlock(&header->mutex);
    return finish(Joined::kStartOver, 0);
  }
  // The rows of processes that are gone are pruned only when the table is
  // full: a detach prunes them anyway, and reading /proc for every attached
  // process is what made attaching slow.
  *slot = -1;
  for (int pass = 0; pass < 2 && *slot < 0; ++pass) {
    if (pass == 1) PruneTable(header);
    for (int row = 0; row < kSlotCount; ++row) {
      if (header->slots[row].pid == 0) {
        header->slots[row] = ThisProcess();
        *slot = row;
        break;
      }
    }
  }
  pthread_mutex_unlock(&header->mutex);
  if (*slot < 0) return finish(Joined::kFailed, EUSERS);
  *joined = header;
  return finish(Joined::kAttached, 0);
}

}  // namespace

std::unique_ptr<SharedSegment> SharedSegment::Attach(std::string_view name, size_t size,
                                                     bool* created) {
  return Open(name, size, true, created);
}

std::unique_ptr<SharedSegment> SharedSegment::OpenExisting(std::string_view name) {
  return Open(name, 0, false, nullptr);
}

std::unique_ptr<SharedSegment> SharedSegment::Open(std::string_view name, size_t size, bool create,
                                                   bool* created) {
  if (created) *created = false;
  if (!ValidName(name)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string object = SharedObjectName(name);
  const int64_t giveUp = NowMs() + kAttachLimitMs;
  for (int attempt = 0; attempt < kAttachAttempts && NowMs() < giveUp; ++attempt) {
    int fd = -1;
    if (create) {
      fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      if (fd >= 0) {
        size_t mapped;
        Header* header = BuildStore(fd, object, size, &mapped);
        if (!header) return nullptr;
        if (created) *created = true;
        return std::unique_ptr<SharedSegment>(
            new SharedSegment(std::move(object), header, mapped, 0));
      }
      if (errno != EEXIST) return nullptr;
    }
    fd = shm_open(object.c_str(), O_RDWR, 0);
    if (fd < 0) {
      if (errno == ENOENT && create) continue;  // removed meanwhile: create it
      return nullptr;
    }
    Header* header = nullptr;
    size_t mapped = 0;
    int slot = -1;
    switch (JoinStore(fd, object, &header, &mapped, &slot)) {
      case Joined::kAttached:
        return std::unique_ptr<SharedSegment>(
            new SharedSegment(std::move(object), header, mapped, slot));
      case Joined::kFailed: return nullptr;
      case Joined::kStartOver: break;
    }
  }
  errno = ETIMEDOUT;
  return nullptr;
}

bool SharedSegment::Exists(std::string_view name) {
  if (!ValidName(name)) return false;
  int saved = errno;
  int fd = shm_open(SharedObjectName(name).c_str(), O_RDONLY, 0);
  bool exists = false;
  if (fd >= 0) {
    struct stat info;
    exists = fstat(fd, &info) == 0 && AcceptableObject(info);
    close(fd);
  }
  errno = saved;
  return exists;
}

StoreProbe SharedSegment::Probe(std::string_view name) {
  if (!ValidName(name)) return StoreProbe::kMissing;
  int saved = errno;
  int fd = shm_open(SharedObjectName(name).c_str(), O_RDONLY, 0);
  StoreProbe probe = StoreProbe::kMissing;
  if (fd >= 0) {
    struct stat info;
    if (fstat(fd, &info) == 0)
      probe = AcceptableObject(info)    ? StoreProbe::kOwn
              : info.st_uid != getuid() ? StoreProbe::kOtherOwner
                                        : StoreProbe::kOpenToOthers;
    close(fd);
  } else if (errno != ENOENT) {
    probe = StoreProbe::kOtherOwner;  // there, but not ours to open
  }
  errno = saved;
  return probe;
}

bool SharedSegment::ReadExisting(std::string_view name, std::vector<uint8_t>& copy) {
  copy.clear();
  if (!ValidName(name)) {
    errno = EINVAL;
    return false;
  }
  int fd = shm_open(SharedObjectName(name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  struct stat info;
  int failure = 0;
  if (fstat(fd, &info) != 0)
    failure = errno;
  else if (!AcceptableObject(info))
    failure = EACCES;
  else if (static_cast<size_t>(info.st_size) < sizeof(Header))
    failure = ENOENT;  // still being made
  void* memory = MAP_FAILED;
  const size_t mapped = failure ? 0 : static_cast<size_t>(info.st_size);
  if (!failure && (memory = mmap(nullptr, mapped, PROT_READ, MAP_SHARED, fd, 0)) == MAP_FAILED)
    failure = errno;
  close(fd);
  if (!failure) {
    const auto* header = static_cast<const Header*>(memory);
    if (std::atomic_ref<const uint32_t>(header->magic).load(std::memory_order_acquire) !=
            kReadyMagic ||
        header->removed)
      failure = ENOENT;
    else if (header->headerSize != sizeof(Header) || header->userSize != mapped - sizeof(Header))
      failure = EPROTO;
    else
      copy.assign(static_cast<const uint8_t*>(memory) + sizeof(Header),
                  static_cast<const uint8_t*>(memory) + mapped);
    munmap(memory, mapped);
  }
  errno = failure;
  return failure == 0;
}

bool AbandonedStoresSeen() { return gAbandonedSeen; }

int SweepAbandonedStores(
    const std::function<void(std::string_view name, const uint8_t* data, size_t size)>& lastWord) {
  gAbandonedSeen = false;
  const std::string prefix = SharedObjectName("").substr(1);
  // Whether the prefix holds a runtime directory's hash: "crvn.<uid>.<8 hex>."
  const std::string plain = "crvn." + std::to_string(static_cast<unsigned long>(getuid())) + ".";
  const bool hashed = prefix.size() != plain.size();
  DIR* listing = opendir("/dev/shm");
  if (!listing) return 0;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(listing)) {
    const std::string_view entryName = entry->d_name;
    if (!entryName.starts_with(prefix) || entryName.size() == prefix.size()) continue;
    const std::string_view rest = entryName.substr(prefix.size());
    if (!hashed && rest.size() > 8 && rest[8] == '.' &&
        rest.substr(0, 8).find_first_not_of("0123456789abcdef") == std::string_view::npos)
      continue;  // another runtime directory's store
    names.emplace_back(rest);
  }
  closedir(listing);

  int removed = 0;
  for (const std::string& name : names) {
    const std::string object = SharedObjectName(name);
    int fd = shm_open(object.c_str(), O_RDWR, 0);
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) != 0 || !AcceptableObject(info) ||
        static_cast<size_t>(info.st_size) < sizeof(Header)) {
      close(fd);
      continue;
    }
    const size_t mapped = static_cast<size_t>(info.st_size);
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      close(fd);
      continue;
    }
    auto* header = static_cast<Header*>(memory);
    if (std::atomic_ref<uint32_t>(header->magic).load(std::memory_order_acquire) != kReadyMagic) {
      // Unfinished: abandoned when its creator is known and gone, or, for a
      // creator killed before it could record itself, when it is older than
      // an attach waits for a store to become ready.
      Attachment creator = {};
      creator.pid = std::atomic_ref<int32_t>(header->creator).load(std::memory_order_acquire);
      creator.startTime = header->creatorStart;
      timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      const bool old = now.tv_sec - info.st_ctim.tv_sec > kReadyWaitMs / 1000;
      if (creator.pid != 0 ? !Alive(creator) : old) {
        RemoveAbandoned(fd, object);
        ++removed;
      }
    } else if (header->headerSize == sizeof(Header) &&
               header->userSize == mapped - sizeof(Header) && LockMutex(header, 200) == 0) {
      if (!header->removed && PruneTable(header) == 0) {
        if (lastWord)
          lastWord(name, reinterpret_cast<uint8_t*>(header) + sizeof(Header),
                   static_cast<size_t>(header->userSize));
        header->removed = 1;
        shm_unlink(object.c_str());
        ++removed;
      }
      pthread_mutex_unlock(&header->mutex);
    }
    munmap(memory, mapped);
    close(fd);
  }
  gAbandonedSeen = false;
  return removed;
}

namespace {

bool TrustedDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && path[0] == '/' && lstat(path.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 022) == 0;
}

std::string RandomTag() {
  uint8_t bytes[12];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No entropy source: the clock and the pid still make a name nobody
      // can take ahead of time reliably enough for one shell.
      timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32);
      std::memcpy(bytes, &mix, sizeof mix);
      break;
    }
    got += static_cast<size_t>(n);
  }
  std::string tag = "t";
  char hex[3];
  for (uint8_t byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    tag += hex;
  }
  return tag;
}

bool ValidTag(std::string_view tag) {
  return tag.size() == 25 && tag[0] == 't' &&
         tag.substr(1).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The tag recorded in `file`, or "" (a file that is not this user's, or that
// others may write, counts as none).
std::string ReadTag(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info;
  char text[64] = {};
  ssize_t length = -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid() &&
      (info.st_mode & 022) == 0)
    length = read(fd, text, sizeof text - 1);
  close(fd);
  std::string tag(text, length > 0 ? static_cast<size_t>(length) : 0);
  while (!tag.empty() && (tag.back() == '\n' || tag.back() == '\r')) tag.pop_back();
  return ValidTag(tag) ? tag : std::string();
}

}  // namespace

std::string PrivateStoreTag(bool renew, bool* recorded) {
  if (recorded) *recorded = false;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  const std::string directory = runtime ? runtime : "";
  if (!TrustedDirectory(directory)) return RandomTag();
  const std::string file = directory + "/crvnos2-stores.tag";
  if (!renew) {
    std::string tag = ReadTag(file);
    if (!tag.empty()) {
      if (recorded) *recorded = true;
      return tag;
    }
  }
  // A new tag goes into a file of its own first, which then takes the name
  // whole: link() keeps a tag another shell recorded meanwhile, rename()
  // replaces one that turned out to be taken.
  const std::string tag = RandomTag();
  std::string temporary = file + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return tag;
  const std::string line = tag + "\n";
  const bool written = fchmod(fd, 0600) == 0 &&
                       write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  std::string result = tag;
  if (written) {
    if (renew) {
      if (rename(temporary.c_str(), file.c_str()) == 0 && recorded) *recorded = true;
    } else if (link(temporary.c_str(), file.c_str()) == 0) {
      if (recorded) *recorded = true;
    } else if (errno == EEXIST) {
      std::string theirs = ReadTag(file);
      if (!theirs.empty()) {
        result = theirs;
        if (recorded) *recorded = true;
      } else if (rename(temporary.c_str(), file.c_str()) == 0 && recorded) {
        *recorded = true;  // what was there was no tag of ours
      }
    }
  }
  unlink(temporary.c_str());
  return result;
}

SharedSegment::~SharedSegment() {
  int saved = errno;
  if (attachedPid_ == static_cast<int>(getpid())) {
    if (holding_) Unlock();
    if (LockMutex(header_, kTableLockMs) == 0) {
      Attachment& row = header_->slots[slot_];
      if (row.pid == attachedPid_) row = Attachment{};
      if (PruneTable(header_) == 0 && !header_->removed) {
        if (lastDetach_) lastDetach_(data_, size_);
        header_->removed = 1;
        shm_unlink(object_.c_str());
      }
      pthread_mutex_unlock(&header_->mutex);
    }
    // Without the mutex the row stays: it is pruned once this process ends.
  }
  munmap(header_, mapped_);
  errno = saved;
}

bool SharedSegment::Lock(int timeoutMs) {
  ownerDied_ = false;
  if (holding_) {
    errno = EDEADLK;
    return false;
  }
  int result = LockMutex(header_, timeoutMs);
  if (result != 0) {
    errno = result;
    return false;
  }
  holding_ = true;
  ownerDied_ = header_->ownerDied != 0;
  header_->ownerDied = 0;
  return true;
}

void SharedSegment::Unlock() {
  if (!holding_) return;
  holding_ = false;
  pthread_mutex_unlock(&header_->mutex);
}

// The sentinel.

namespace {

sem_t* OpenSentinel(const std::string& object) {
  sem_t* semaphore = sem_open(object.c_str(), 0);
  return semaphore == SEM_FAILED ? nullptr : semaphore;
}

// The keeper's semaphore for its SIGTERM handler, and whether SIGTERM came.
sem_t* keeperSemaphore = nullptr;
volatile sig_atomic_t keeperTerminated = 0;

void OnTerminate(int) {
  keeperTerminated = 1;
  if (keeperSemaphore) sem_post(keeperSemaphore);
}

}  // namespace

bool SentinelExists(std::string_view tag) {
  if (!ValidName(tag)) return false;
  int saved = errno;
  sem_t* semaphore = OpenSentinel(SharedObjectName(tag));
  // One that we may not open (another user's) still takes the name.
  bool exists = semaphore != nullptr || errno != ENOENT;
  if (semaphore) sem_close(semaphore);
  errno = saved;
  return exists;
}

bool PostSentinel(std::string_view tag) {
  if (!ValidName(tag)) {
    errno = EINVAL;
    return false;
  }
  std::string object = SharedObjectName(tag);
  sem_t* semaphore = OpenSentinel(object);
  if (!semaphore) return false;
  bool posted = sem_post(semaphore) == 0;
  int saved = errno;
  sem_unlink(object.c_str());
  sem_close(semaphore);
  errno = saved;
  return posted;
}

bool WaitForSentinel(int timeoutMs, std::string_view tag) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    if (SentinelExists(tag)) return true;
    if (NowMs() >= deadline) return false;
    SleepMs(kPollMs * 5);
  }
}

KeeperSentinel::KeeperSentinel(std::string object, void* semaphore)
    : object_(std::move(object)), semaphore_(semaphore) {}

std::unique_ptr<KeeperSentinel> KeeperSentinel::Create(std::string_view tag) {
  if (!ValidName(tag)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string object = SharedObjectName(tag);
  // SIGTERM stays blocked until the handler can post the new semaphore, so
  // that it never ends the keeper with the sentinel left behind.
  sigset_t terminate, previous;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  sigprocmask(SIG_BLOCK, &terminate, &previous);
  sem_t* semaphore = sem_open(object.c_str(), O_CREAT | O_EXCL, 0600, 0);
  int failure = semaphore == SEM_FAILED ? errno : 0;
  if (!failure) {
    keeperSemaphore = semaphore;
    keeperTerminated = 0;
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (failure) {
    errno = failure;
    return nullptr;
  }
  return std::unique_ptr<KeeperSentinel>(new KeeperSentinel(std::move(object), semaphore));
}

void KeeperSentinel::Wait() {
  auto* semaphore = static_cast<sem_t*>(semaphore_);
  while (sem_wait(semaphore) != 0 && errno == EINTR) {
  }
  // A poster removed the name; after SIGTERM nobody did.
  if (keeperTerminated) sem_unlink(object_.c_str());
}

KeeperSentinel::~KeeperSentinel() {
  signal(SIGTERM, SIG_DFL);
  keeperSemaphore = nullptr;
  sem_close(static_cast<sem_t*>(semaphore_));
}

}  // namespace crvn::platform
