#pragma once
// Stores shared by all shells of one user (the alias list, the histories, the
// shells' configuration blocks): named shared memory segments, each with a
// process-shared mutex that serialises changes, and the sentinel semaphore
// that tells the keeper program to end.
//
// A store is the POSIX shared memory object "/crvn.<uid>.<name>", mode 0600.
// It lives while a process is attached to it: the last process to detach
// removes it, unless the keeper program is attached too. A process that dies
// without detaching (SIGKILL) neither keeps a store alive nor blocks the
// others. Nothing here throws: failures come back as nullptr or false with
// errno set.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The keeper program is started with SpawnDetached.
#include "platform/process_spawn.h"

namespace crvn::platform {

// The POSIX name of a store of this user: "/crvn.<uid>.<name>".
std::string SharedObjectName(std::string_view name);

// What holds a store's name: nothing, a store of this user, or an object
// that must not be used: another user's, or this user's but open to others.
enum class StoreProbe { kMissing, kOwn, kOtherOwner, kOpenToOthers };

class SharedSegment {
 public:
  // Opens the store `name`, creating it with `size` zeroed bytes of user area
  // when it does not exist; `created` (may be null) tells which. An existing
  // store keeps the size its creator gave it: see size(). nullptr with errno
  // on failure: EINVAL for a name with '/' or an empty one, EACCES for an
  // object of that name that another user owns or others may read,
  // ETIMEDOUT when a creator that still runs never finished the store or
  // another process held the mutex for seconds, EUSERS when too many
  // processes are attached.
  static std::unique_ptr<SharedSegment> Attach(std::string_view name, size_t size, bool* created);
  // Opens an existing store only; nullptr with errno ENOENT when there is none.
  static std::unique_ptr<SharedSegment> OpenExisting(std::string_view name);
  // Whether a store of this user with that name exists.
  static bool Exists(std::string_view name);
  static StoreProbe Probe(std::string_view name);
  // A copy of an existing store's user area, read without joining it (no row
  // in its table, no lock): for a block that its owner no longer changes,
  // such as a parent shell's configuration while its child starts. false
  // with errno (ENOENT, EACCES as for OpenExisting).
  static bool ReadExisting(std::string_view name, std::vector<uint8_t>& copy);

  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  // Detaches (releasing the mutex first if this object holds it); the last
  // attached process removes the store.
  ~SharedSegment();

  // The user area and its size in bytes.
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  // Takes the store's mutex, waiting at most timeoutMs (a negative value waits
  // without limit). false with errno ETIMEDOUT on a time-out; a caller may go
  // on without the mutex then, and its Unlock() does nothing. A holder that
  // died is taken over: Lock() succeeds and OwnerDied() tells the new holder
  // that a change may have been left half done.
  bool Lock(int timeoutMs);
  void Unlock();
  bool OwnerDied() const { return ownerDied_; }

  // A last word: when this process detaches as the last one attached, the
  // hook sees the user area under the store's mutex, just before the store
  // is removed. Processes that detach at the same moment serialise on the
  // mutex, so exactly one of them is the last and runs its hook; nobody can
  // join the store meanwhile. A store kept by another process (the keeper)
  // runs no hook.
  void OnLastDetach(std::function<void(const uint8_t* data, size_t size)> hook) {
    lastDetach_ = std::move(hook);
  }

  struct Header;  // the segment's layout, private to the implementation

 private:
  SharedSegment(std::string object, Header* header, size_t mapped, int slot);
  static std::unique_ptr<SharedSegment> Open(std::string_view name, size_t size, bool create,
                                             bool* created);

  std::string object_;  // the POSIX name
  Header* header_;
  size_t mapped_;
  uint8_t* data_;
  size_t size_;
  int slot_;         // this attachment's row in the table of attached processes
  int attachedPid_;  // a forked copy of this object only unmaps
  bool holding_ = false;
  bool ownerDied_ = false;
  std::function<void(const uint8_t*, size_t)> lastDetach_;
};

// Whether this process has found a row of a process that is gone, or taken
// over the mutex of a holder that died: some process was killed and may have
// left stores that nobody will ever detach from.
bool AbandonedStoresSeen();
// Removes every store of this user and runtime directory that no live
// process is attached to (and every unfinished one whose creator is gone),
// as the last detach would: `lastWord` first sees the user area of each,
// under its mutex, with the store's name. Returns how many went.
int SweepAbandonedStores(
    const std::function<void(std::string_view name, const uint8_t* data, size_t size)>& lastWord);

// A tag for store names that nobody else can have taken: random, and kept in
// the file crvnos2-stores.tag of the user's runtime directory so that all of
// the user's shells use the same one. With `renew` a new tag replaces the
// recorded one (its names were taken after all). Where the runtime directory
// is missing or others may write it, the tag is this process's own and
// `recorded` is false.
std::string PrivateStoreTag(bool renew, bool* recorded);

// The keeper's sentinel: the named semaphore "/crvn.<uid>.<tag>". While it
// exists a keeper runs; posting it tells the keeper to end.
inline constexpr std::string_view kSentinelTag = "sentinel";

bool SentinelExists(std::string_view tag = kSentinelTag);
// Posts the sentinel and removes its name, so that a new keeper may start at
// once (and a sentinel left by a keeper that was killed is cleared). false
// with errno ENOENT when there is none.
bool PostSentinel(std::string_view tag = kSentinelTag);
// Polls until the sentinel exists (a keeper just started creates it), at most
// timeoutMs.
bool WaitForSentinel(int timeoutMs, std::string_view tag = kSentinelTag);

// The keeper's side of the sentinel.
class KeeperSentinel {
 public:
  // Creates the sentinel (O_CREAT|O_EXCL, mode 0600) and from then on takes
  // SIGTERM as a post. nullptr with errno EEXIST when one exists already,
  // that is, when a keeper runs.
  static std::unique_ptr<KeeperSentinel> Create(std::string_view tag = kSentinelTag);
  KeeperSentinel(const KeeperSentinel&) = delete;
  KeeperSentinel& operator=(const KeeperSentinel&) = delete;
  // Closes the semaphore and gives SIGTERM its default action back.
  ~KeeperSentinel();

  // Blocks until the sentinel is posted or SIGTERM arrives. A poster has
  // removed the name already; after SIGTERM Wait() removes it itself.
  void Wait();

 private:
  KeeperSentinel(std::string object, void* semaphore);
  std::string object_;
  void* semaphore_;  // sem_t*
};

}  // namespace crvn::platform
