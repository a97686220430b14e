/*
 * Checks named shared memory stores across real processes: attaching, locking, removal by the last
 * user, and cleaning up after killed ones. Tests fork children that attach for themselves, report
 * over a pipe and are then killed or left to finish, while the parent looks at what remains of the
 * store. The keeper tests start a separate program that holds stores until its sentinel is posted
 * or it is terminated. Names carry the process id and are cleaned up by a common fixture. The last
 * test checks the detached start that the keeper relies on.
 */
#include "platform/shared.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_spawn.h"

// POSIX leaves the declaration of this variable to the program; StartKeeper passes it on so that
// the keeper gets the test's environment.
extern char** environ;

namespace crvn::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// For effects that happen in another process at a time of its own. The condition is tested before
// the deadline, so it runs at least once even with a limit of 0, and then about every 10 ms.
template <typename Condition>
bool Eventually(Condition condition, milliseconds limit = milliseconds(5000)) {
  const auto deadline = steady_clock::now() + limit;
  while (!condition()) {
    if (steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

// Starts the keeper as a child of the test; -1 on failure.
pid_t StartKeeper(const std::vector<std::string>& args, bool quiet) {
  // The array points into the strings of `args`, which the caller keeps alive during the call. The
  // casts are needed because posix_spawn takes pointers to non-const characters.
  std::vector<char*> argv = {const_cast<char*>(CRVNKEEP_PATH)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Quiet is for starts that are expected to fail, so that the keeper's messages do not clutter
  // the test output.
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // posix_spawn returns its error number instead of setting errno, so the result is what has to be
  // compared with 0.
  int result = posix_spawn(&pid, CRVNKEEP_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return result == 0 ? pid : -1;
}

// The exit code of a child, 128 + the signal when one ended it.
int ExitCode(pid_t pid) {
  // This also reaps the child, so it can be asked once per process. A child ended by SIGKILL,
  // signal 9, gives 128 + 9 = 137.
  int status;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Store and sentinel names unique to this test process; whatever a test
// leaves behind is removed (a keeper still waiting is told to end).
class SharedStoreNames : public ::testing::Test {
 protected:
  // The same word gives the same name again within one process, so tests that reuse one, such as
  // "sentinel", depend on TearDown having removed it.
  std::string Name(const std::string& what) {
    std::string name = "test." + std::to_string(getpid()) + "." + what;
    names_.push_back(name);
    return name;
  }
  void TearDown() override {
    // The list does not tell stores from sentinels, so both removals are tried on each name, and a
    // failure of either is ignored. Posting lets a keeper end by itself before the object is
    // unlinked.
    for (const std::string& name : names_) {
      PostSentinel(name);
      shm_unlink(SharedObjectName(name).c_str());
    }
  }

 private:
  std::vector<std::string> names_;
};

class SharedSegmentTest : public SharedStoreNames {};
class SharedKeeperTest : public SharedStoreNames {};

TEST_F(SharedSegmentTest, AttachmentsShareBytesAndTheLastDetachRemovesTheStore) {
  const std::string name = Name("pair");
  EXPECT_FALSE(SharedSegment::Exists(name));
  // Cleared first, so that the value checked below must come from this call and not from an
  // earlier failure.
  errno = 0;
  EXPECT_EQ(SharedSegment::OpenExisting(name), nullptr);
  EXPECT_EQ(errno, ENOENT);

  // With this mask a plain create with 0600 would end up as 0400, since 0277 takes the owner's
  // write bit away. The old mask returns before the first assertion, so a failing test cannot
  // leave it changed.
  const mode_t savedMask = umask(0277);  // the store is 0600 whatever the umask
  bool created = false;
  auto first = SharedSegment::Attach(name, 100, &created);
  umask(savedMask);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(created);
  ASSERT_EQ(first->size(), 100u);
  EXPECT_TRUE(std::all_of(first->data(), first->data() + 100, [](uint8_t b) { return b == 0; }));
  // Opened past the class to see the mode that the object really has in the system.
  int fd = shm_open(SharedObjectName(name).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  struct stat info;
  ASSERT_EQ(fstat(fd, &info), 0);
  close(fd);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // An existing store keeps the size its creator gave it.
  auto second = SharedSegment::Attach(name, 4096, &created);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(second->size(), 100u);
  // Two attachments in one process have mappings of their own. The addresses differ, so a byte
  // that crosses from one to the other must have gone through the shared object.
  EXPECT_NE(second->data(), first->data());
  first->data()[99] = 0xa5;
  second->data()[0] = 0x5a;
  EXPECT_EQ(second->data()[99], 0xa5);
  EXPECT_EQ(first->data()[0], 0x5a);

  first.reset();
  EXPECT_TRUE(SharedSegment::Exists(name));
  EXPECT_EQ(second->data()[99], 0xa5);
  second.reset();
  EXPECT_FALSE(SharedSegment::Exists(name));

  // The name is free again, so this creates a new store. Byte 99 held 0xa5 before and must now be
  // 0: nothing of the removed store comes back.
  auto fresh = SharedSegment::Attach(name, 100, &created);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(fresh->data()[99], 0);
}

TEST_F(SharedSegmentTest, RefusesBadNamesAndObjectsOthersOwnOrMayRead) {
  for (const char* bad : {"", "a/b"}) {
    errno = 0;
    EXPECT_EQ(SharedSegment::Attach(bad, 16, nullptr), nullptr) << bad;
    EXPECT_EQ(errno, EINVAL) << bad;
  }

  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
  };
  std::vector<Case> cases = {{"readable", 0644, getuid()}};
  // Only root can give an object to another user, so this case is left out otherwise. Its mode is
  // the accepted 0600, which leaves the owner as the only reason to refuse.
  if (getuid() == 0) cases.push_back({"foreign", 0600, 65534});
  for (const Case& c : cases) {
    const std::string name = Name(c.what);
    int fd = shm_open(SharedObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << c.what;
    // Given a size so that it does not look like a store whose creator died early; an empty object
    // is replaced rather than refused.
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    ASSERT_EQ(fchown(fd, c.owner, static_cast<gid_t>(-1)), 0);
    close(fd);
    errno = 0;
    EXPECT_EQ(SharedSegment::Attach(name, 16, nullptr), nullptr) << c.what;
    EXPECT_EQ(errno, EACCES) << c.what;
    errno = 0;
    EXPECT_EQ(SharedSegment::OpenExisting(name), nullptr) << c.what;
    EXPECT_EQ(errno, EACCES) << c.what;
    // The object is there, but one that may not be joined counts as no store.
    EXPECT_FALSE(SharedSegment::Exists(name)) << c.what;
  }
}

TEST_F(SharedSegmentTest, HolderKilledWithTheMutexDoesNotBlockOthers) {
  const std::string name = Name("holder");
  auto store = SharedSegment::Attach(name, 4, nullptr);
  ASSERT_NE(store, nullptr);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // The child attaches for itself instead of using the inherited object, so that it is a user of
    // its own when it is killed.
    auto own = SharedSegment::OpenExisting(name);
    if (!own || !own->Lock(1000)) _exit(1);
    own->data()[0] = 7;  // a change left half done
    (void)!write(ready[1], "x", 1);
    // Waits here with the mutex held. The _exit calls end the child without running destructors or
    // the rest of the test program.
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  close(ready[1]);
  char byte;
  // The parent has closed its write end, so a child that gives up early brings the end of the file
  // and a failed assertion instead of an endless wait.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);

  const auto started = steady_clock::now();
  EXPECT_FALSE(store->Lock(100));
  EXPECT_EQ(errno, ETIMEDOUT);
  // The bound is a little below the 100 ms asked for, to allow for rounding between clocks; it
  // still shows that the call really waited.
  EXPECT_GE(steady_clock::now() - started, milliseconds(90));

  kill(child, SIGKILL);
  EXPECT_EQ(ExitCode(child), 128 + SIGKILL);
  ASSERT_TRUE(store->Lock(1000));
  // This tells about the lock just taken: the mutex was inherited from a dead holder. The bytes
  // are not rolled back, so the 7 is still there and repairing the data is up to the new holder.
  // After an unlock the next lock is an ordinary one.
  EXPECT_TRUE(store->OwnerDied());
  EXPECT_EQ(store->data()[0], 7);
  store->Unlock();
  ASSERT_TRUE(store->Lock(1000));
  EXPECT_FALSE(store->OwnerDied());
  store->Unlock();

  // The killed child never detached, yet it must not count as a user any more, or the store would
  // stay.
  store.reset();
  EXPECT_FALSE(SharedSegment::Exists(name));
}

// A store whose only other user was killed goes when the next user detaches,
// whether the dead process was reaped already or is still a zombie.
TEST_F(SharedSegmentTest, StoreOfAKilledProcessGoesWithTheNextDetach) {
  for (bool reapFirst : {true, false}) {
    SCOPED_TRACE(reapFirst ? "reaped" : "zombie");
    const std::string name = Name(reapFirst ? "reaped" : "zombie");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      bool created = false;
      auto own = SharedSegment::Attach(name, 16, &created);
      if (!own || !created) _exit(1);
      own->data()[0] = 42;
      (void)!write(ready[1], "x", 1);
      pause();
      _exit(0);
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    if (reapFirst) {
      EXPECT_EQ(ExitCode(child), 128 + SIGKILL);
    } else {
      siginfo_t info;
      // WNOWAIT waits for the child to die but does not reap it, so the process id still exists as
      // a zombie during the checks. Without any wait the child might still be running.
      ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    }
    EXPECT_TRUE(SharedSegment::Exists(name));

    // Starts as true so that the false below proves Attach wrote it. The store outlives its killed
    // user and is joined with its contents, here the 42.
    bool created = true;
    auto store = SharedSegment::Attach(name, 16, &created);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(store->data()[0], 42);
    store.reset();
    EXPECT_FALSE(SharedSegment::Exists(name));
    if (!reapFirst) {
      // The zombie was kept on purpose until now and is reaped here.
      EXPECT_EQ(ExitCode(child), 128 + SIGKILL);
    }
  }
}

// A killed process leaves stores that nobody will ever join again (a pipe's
// hand-over block); whoever meets its dead row sweeps them all, and only
// them. The runtime directory is the test's own, so that the sweep sees no
// other test's stores.
TEST_F(SharedSegmentTest, ASweepRemovesWhatOnlyKilledProcessesHeld) {
  char runtime[] = "/tmp/crvn-sweep-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  const char* saved = getenv("XDG_RUNTIME_DIR");
  const std::string previous = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  SweepAbandonedStores({});  // what earlier tests noticed is forgotten
  // Three situations: "met" is held by the child and then joined by this process, "left" only by
  // the child, and "held" by both. After the kill, the first goes with a detach, the second needs
  // the sweep and the third has to stay.
  const std::string met = Name("met"), left = Name("left"), held = Name("held");
  auto kept = SharedSegment::Attach(held, 8, nullptr);
  ASSERT_NE(kept, nullptr);

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    auto first = SharedSegment::Attach(met, 8, nullptr);
    auto second = SharedSegment::Attach(left, 8, nullptr);
    // The child joins this one too, so its table also has a row of a dead process. The sweep must
    // not take that for an abandoned store.
    auto third = SharedSegment::OpenExisting(held);
    if (!first || !second || !third) _exit(1);
    second->data()[0] = 7;
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  EXPECT_EQ(ExitCode(child), 128 + SIGKILL);

  // Joining costs no look at the table: nothing is noticed yet.
  auto store = SharedSegment::OpenExisting(met);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(AbandonedStoresSeen());
  // Finding one dead process here raises the notice that others may have been left behind. Only
  // "met" is removed at this point; "left" waits for the sweep.
  store.reset();  // the detach prunes the dead row
  EXPECT_TRUE(AbandonedStoresSeen());
  EXPECT_FALSE(SharedSegment::Exists(met));
  EXPECT_TRUE(SharedSegment::Exists(left));

  std::vector<std::string> lastWords;
  // The callback sees a store's name and bytes before they are gone, a last chance to act on the
  // contents. It is called for "left" alone, whose first byte is the 7 the child wrote, hence the
  // count of 1.
  const int removed =
      SweepAbandonedStores([&](std::string_view name, const uint8_t* data, size_t size) {
        lastWords.push_back(std::string(name) + ":" + std::to_string(size ? data[0] : -1));
      });
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(lastWords, std::vector<std::string>{left + ":7"});
  EXPECT_FALSE(SharedSegment::Exists(left));
  EXPECT_TRUE(SharedSegment::Exists(held));  // this process still holds it
  // The sweep clears the notice, so it is not asked for again until another dead process is met.
  EXPECT_FALSE(AbandonedStoresSeen());

  kept.reset();
  EXPECT_FALSE(SharedSegment::Exists(held));
  if (previous.empty())
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
  rmdir(runtime);
}

// A creator that died after taking the name but before finishing the store.
TEST_F(SharedSegmentTest, HalfCreatedStoreOfADeadCreatorIsReplaced) {
  const std::string name = Name("abandoned");
  // The bare object has a name but no size and no contents, which is the state a creator leaves
  // when it dies right after taking the name. Attach has to build a new store rather than wait or
  // fail.
  int fd = shm_open(SharedObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  bool created = false;
  auto store = SharedSegment::Attach(name, 8, &created);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(created);
  EXPECT_EQ(store->size(), 8u);
}

// Processes that race to create the store all end up in the same one, and
// changes made under the mutex are never lost.
TEST_F(SharedSegmentTest, ConcurrentProcessesShareOneStoreAndCountExactly) {
  constexpr int kChildren = 4;
  constexpr uint64_t kRounds = 1000;
  const std::string name = Name("counter");
  // Three gates: `start` lets the children attach together, `attached` reports each arrival, and
  // `finish` holds them until the parent has joined as well. Two of them open by closing the write
  // end, which wakes every reader at once.
  int start[2], attached[2], finish[2];
  ASSERT_EQ(pipe(start), 0);
  ASSERT_EQ(pipe(attached), 0);
  ASSERT_EQ(pipe(finish), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    pid_t child = fork();
    if (child == 0) {
      // Each child must close its own copies of the write ends, because a reader sees the end of
      // the file only when no process holds one open.
      close(start[1]);
      close(attached[0]);
      close(finish[1]);
      char byte;
      (void)!read(start[0], &byte, 1);  // end of file: everybody goes
      bool created = false;
      auto store = SharedSegment::Attach(name, sizeof(uint64_t), &created);
      if (!store) _exit(3);
      (void)!write(attached[1], "x", 1);
      close(attached[1]);
      (void)!read(finish[0], &byte, 1);
      auto* counter = reinterpret_cast<uint64_t*>(store->data());
      for (uint64_t round = 0; round < kRounds; ++round) {
        if (!store->Lock(10000)) _exit(4);
        // A plain read, add and write, so two processes doing it together would lose counts. Only
        // the mutex makes the total exact.
        ++*counter;
        store->Unlock();
      }
      store.reset();
      // The exit code carries the result to the parent: 1 for the creator, 0 for one that joined,
      // 3 for a failed attach and 4 for a failed lock.
      _exit(created ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    children.push_back(child);
  }
  close(start[0]);
  close(attached[1]);
  close(finish[0]);
  // Opens the first gate. The parent's copy goes last, after all children have been forked.
  close(start[1]);
  char byte;
  // The loop also ends when the last write end closes, so a child that failed leaves the number
  // short instead of blocking the test.
  int arrived = 0;
  while (arrived < kChildren && read(attached[0], &byte, 1) == 1) ++arrived;
  close(attached[0]);
  EXPECT_EQ(arrived, kChildren);

  bool created = true;
  // Attached before the second gate opens, so the store still has a user when the children have
  // all detached and the counter can be read afterwards.
  auto store = SharedSegment::Attach(name, sizeof(uint64_t), &created);
  close(finish[1]);
  int creators = 0;
  for (pid_t child : children) {
    int code = ExitCode(child);
    EXPECT_TRUE(code == 0 || code == 1) << "child exit " << code;
    creators += code == 1;
  }
  EXPECT_EQ(creators, 1);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(created);
  // Four children with 1000 rounds each must give exactly 4000.
  EXPECT_EQ(*reinterpret_cast<uint64_t*>(store->data()), kChildren * kRounds);
  store.reset();
  EXPECT_FALSE(SharedSegment::Exists(name));
}

TEST_F(SharedKeeperTest, KeepsStoresUntilTheSentinelIsPosted) {
  const std::string name = Name("kept");
  const std::string tag = Name("sentinel");
  {
    auto store = SharedSegment::Attach(name, 4, nullptr);
    ASSERT_NE(store, nullptr);
    store->data()[0] = 9;
    // One of the names has no store behind it. The keeper must pass over it and hold the one that
    // exists.
    ASSERT_TRUE(SpawnDetached(CRVNKEEP_PATH, {"-s", tag, Name("missing"), name}));
    // The sentinel shows that the keeper is ready. Without this wait, the local attachment could
    // be the last one when the block ends, and the store would be removed.
    ASSERT_TRUE(WaitForSentinel(5000, tag));
    pid_t second = StartKeeper({"-s", tag, name}, true);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ExitCode(second), 2);  // a keeper runs already
  }
  EXPECT_TRUE(SharedSegment::Exists(name));
  {
    // Joining and leaving again must not remove the store, since the keeper is still one of its
    // users.
    auto again = SharedSegment::OpenExisting(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->data()[0], 9);
  }
  EXPECT_TRUE(SharedSegment::Exists(name));

  ASSERT_TRUE(PostSentinel(tag));
  // The sentinel is gone as soon as the post returns, but the keeper lets go of the store in its
  // own process and time, so that part is polled.
  EXPECT_FALSE(SentinelExists(tag));
  EXPECT_TRUE(Eventually([&] { return !SharedSegment::Exists(name); }));
  errno = 0;
  EXPECT_FALSE(PostSentinel(tag));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(SharedKeeperTest, SurvivesBreakAndHangUpAndEndsOnTerminate) {
  const std::string name = Name("held");
  const std::string tag = Name("sentinel");
  auto store = SharedSegment::Attach(name, 4, nullptr);
  ASSERT_NE(store, nullptr);
  // Started as a direct child, not detached, because the test needs to signal it and wait for its
  // exit code.
  pid_t keeper = StartKeeper({"-s", tag, name}, false);
  ASSERT_GT(keeper, 0);
  ASSERT_TRUE(WaitForSentinel(5000, tag));
  // From here on the keeper is the only user, so the store's existence shows whether it still
  // holds it.
  store.reset();
  kill(keeper, SIGINT);
  kill(keeper, SIGHUP);
  std::this_thread::sleep_for(milliseconds(100));
  int status;
  // With WNOHANG a result of 0 means the child has not ended. The pause before it gives both
  // signals time to take effect.
  EXPECT_EQ(waitpid(keeper, &status, WNOHANG), 0);
  EXPECT_TRUE(SharedSegment::Exists(name));

  kill(keeper, SIGTERM);
  // A 0 means the keeper handled the signal and ended in order; killed by it, the result would be
  // 128 + 15 = 143. Its sentinel and its store must be gone by then, so no polling is needed.
  EXPECT_EQ(ExitCode(keeper), 0);
  EXPECT_FALSE(SentinelExists(tag));
  EXPECT_FALSE(SharedSegment::Exists(name));
}

TEST_F(SharedKeeperTest, WithoutStoresOrNamesTheKeeperDoesNotStart) {
  const std::string tag = Name("sentinel");
  // From no arguments at all to a full line whose only store does not exist. Each must end with 1,
  // unlike the 2 for a keeper that is already running, and must leave no sentinel behind.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-s"}, {"-s", tag}, {"-s", tag, Name("absent")}};
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args) shown += arg + " ";
    pid_t keeper = StartKeeper(args, true);
    ASSERT_GT(keeper, 0);
    EXPECT_EQ(ExitCode(keeper), 1) << shown;
    EXPECT_FALSE(SentinelExists(tag)) << shown;
  }
}

TEST(SharedSpawnTest, DetachedProgramLeadsItsOwnSessionWithoutOurHandles) {
  const std::string out = "/tmp/crvn-spawn-" + std::to_string(getpid());
  // A descriptor of 50 or above that an ordinary exec would pass on, so finding it closed in the
  // new program shows that the start closed it.
  const int inheritable = fcntl(STDERR_FILENO, F_DUPFD, 50);  // no close-on-exec
  ASSERT_GE(inheritable, 50);
  // The shell looks at itself under /proc. Field 6 of its stat line is the session id, which
  // equals the process id in a session leader. The answer goes to a side file that is then
  // renamed, so the waiting test never reads a half-written line.
  const std::string script =
      "if [ -e /proc/$$/fd/" + std::to_string(inheritable) +
      " ]; then f=inherited; else f=closed; fi\n"
      "i=$(readlink /proc/$$/fd/0)\n"
      "s=$(cut -d' ' -f6 /proc/$$/stat)\n"
      "[ \"$s\" = \"$$\" ] && s=leader\n"
      "printf '%s %s %s\\n' \"$s\" \"$i\" \"$f\" > \"$1.part\" && mv \"$1.part\" \"$1\"\n";
  // After the script, "sh" becomes $0 and the output path becomes $1.
  ASSERT_TRUE(SpawnDetached("/bin/sh", {"-c", script, "sh", out}));
  close(inheritable);
  ASSERT_TRUE(Eventually([&] { return access(out.c_str(), F_OK) == 0; }));
  std::ifstream file(out);
  std::stringstream text;
  text << file.rdbuf();
  std::remove(out.c_str());
  EXPECT_EQ(text.str(), "leader /dev/null closed\n");

  errno = 0;
  // A program that cannot be started has to be reported to the caller with the reason in errno,
  // although the program would run detached from it.
  EXPECT_FALSE(SpawnDetached("/nonexistent/crvn-program", {}));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace crvn::platform
