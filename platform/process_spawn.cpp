/*
 * Starts a program as a grandchild of the caller: a forked middle process spawns it, sends the
 * outcome back through a pipe and exits, and the caller reaps it. The overload with plain
 * arguments only fills a DetachedStart with the current environment and passes it on. The two
 * functions at the end change the calling process itself instead.
 */
#include "platform/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace crvn::platform {

bool SpawnDetached(const DetachedStart& start, int* pid) {
  // Everything the intermediate process needs is prepared here: after fork()
  // it only spawns, reports and exits.
  const auto pointers = [](const std::vector<std::string>& texts) {
    // The pointers borrow the text of the strings in `start`, which must stay unchanged until the
    // spawn; the extra entry is the null pointer that ends argv and envp.
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (const std::string& text : texts) list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(start.arguments);
  std::vector<char*> envp = pointers(start.environment);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!start.keepOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // File actions run in the order they were added, so 0 to 2 are settled before everything from 3
  // up is closed.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored signals stay ignored across exec, so without this a caller that used
  // IgnoreTerminalSignals would pass that on to the program.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The intermediate process reports the spawn's error and the program's id.
  struct Report {
    int error;
    pid_t pid;
  } report{0, -1};
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    report.error = errno;
  } else {
    pid_t middle = fork();
    if (middle == 0) {
      Report told{0, -1};
      // posix_spawn returns its error number instead of setting errno.
      told.error = posix_spawn(&told.pid, start.program.c_str(), &actions, &attributes, argv.data(),
                               envp.data());
      (void)!write(channel[1], &told, sizeof told);
      // _exit runs no exit handlers and flushes no stdio buffers; those are copies of the
      // caller's, and buffered output would appear twice.
      _exit(0);
    }
    if (middle < 0) report.error = errno;
    // Closed before the read: while the caller held a write end, a middle process that died
    // without reporting would leave the read waiting forever.
    close(channel[1]);
    if (middle > 0) {
      ssize_t length;
      while ((length = read(channel[0], &report, sizeof report)) < 0 && errno == EINTR) {
      }
      // End of file without a whole report means the middle process died early.
      if (length != static_cast<ssize_t>(sizeof report)) report.error = ECHILD;
      while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    close(channel[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (pid) *pid = report.pid;
  // Set last, because the cleanup calls above may change errno.
  errno = report.error;
  return report.error == 0;
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  DetachedStart start;
  start.program = program;
  start.arguments.push_back(program);
  start.arguments.insert(start.arguments.end(), args.begin(), args.end());
  for (char** entry = environ; *entry; ++entry) start.environment.emplace_back(*entry);
  return SpawnDetached(start, nullptr);
}

void IgnoreTerminalSignals() {
  signal(SIGINT, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
}

void DetachFromTerminal() {
  setsid();  // fails (EPERM) when this process leads a group or session already
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) {
      // If one of 0 to 2 was closed, open may return that very number: with 0 open and 1 closed,
      // `null` is 1, is copied to 0 and 2, and stays open.
      if (fd != null) dup2(null, fd);
    }
    if (null > 2) close(null);
  }
  (void)!chdir("/");
}

}  // namespace crvn::platform
