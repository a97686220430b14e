/*
 * Starts programs that must not depend on this process, and lets a process cut its own ties to a
 * terminal. For a start, the calling process prepares arguments and spawn attributes, forks a
 * middle process that spawns the program, reads the spawn result back through a pipe and reaps the
 * middle one. The program is orphaned when the middle process exits, so the caller never has to
 * wait for it.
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

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  // Everything the intermediate process needs is prepared here: after fork()
  // it only spawns, reports and exits.
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored signals stay ignored across an exec, so they are reset explicitly.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int result = 0;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result = errno;
  } else {
    pid_t middle = fork();
    if (middle == 0) {
      pid_t started;
      int spawned =
          posix_spawn(&started, program.c_str(), &actions, &attributes, argv.data(), environ);
      (void)!write(report[1], &spawned, sizeof spawned);
      _exit(0);
    }
    if (middle < 0) result = errno;
    // Must come before the read: while this copy of the write end is open, a middle process that
    // dies without reporting would never produce end of file.
    close(report[1]);
    if (middle > 0) {
      ssize_t length;
      while ((length = read(report[0], &result, sizeof result)) < 0 && errno == EINTR) {
      }
      if (length != static_cast<ssize_t>(sizeof result)) result = ECHILD;
      while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    close(report[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Set last, because the clean-up calls above may change errno.
  errno = result;
  return result == 0;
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
      // If a standard handle was closed, open() may have returned its number, which then already
      // is /dev/null.
      if (fd != null) dup2(null, fd);
    }
    if (null > 2) close(null);
  }
  (void)!chdir("/");
}

}  // namespace crvn::platform
