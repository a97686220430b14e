/*
 * Starts programs with posix_spawn, waits for or signals them, and finds executable files.
 * StartChild fills a Child with the pid, the pidfd and what was lent to the program: the
 * terminal's foreground and its modes. ChildEnded and ReapChild collect the exit status, then
 * Finish takes the loans back and resets the Child. A started Child must therefore reach one of
 * these two, directly or through ChildEndedWithin.
 */
#include "platform/child.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/terminal.h"

namespace crvn::platform {

namespace {

// The pointers borrow the strings' storage, so `texts` must stay alive and unchanged while they
// are used. The closing null marks the end of the array for exec.
std::vector<char*> PointersOf(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A program that exits with 3 gives 3; one ended by SIGKILL (9) gives 128 + 9 = 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// tcsetpgrp from a process that may not be in the foreground raises SIGTTOU:
// block it meanwhile.
void ShieldedSetForeground(int terminal, pid_t group) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(terminal, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The child has ended: the terminal comes back to the shell.
void Finish(Child& child) {
  if (child.pidfd >= 0) close(child.pidfd);
  // The foreground returns before key mode resumes, so the shell owns the terminal again when its
  // modes change.
  if (child.terminal >= 0) ShieldedSetForeground(child.terminal, getpgrp());
  if (child.keyMode) ResumeKeyMode();
  // With pid back at -1, later calls on this Child neither wait for nor signal a process.
  child = Child{};
}

}  // namespace

bool StartChild(const ChildStart& start, Child& child) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int handle = 0; handle < 3; ++handle) {
    const int from = start.standard[handle];
    if (from < 0) continue;
    if (from == handle) {
      // dup2 onto itself would keep close-on-exec: go through a spare number.
      posix_spawn_file_actions_adddup2(&actions, from, 10);
      posix_spawn_file_actions_adddup2(&actions, 10, handle);
      posix_spawn_file_actions_addclose(&actions, 10);
    } else {
      posix_spawn_file_actions_adddup2(&actions, from, handle);
    }
  }
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals stay ignored across exec, so without this a program would inherit the shell's
  // ignored SIGPIPE.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Group 0 means a new group numbered like the child's pid, which is why the pid also serves as
  // the group below and in the kill functions. It takes effect only with POSIX_SPAWN_SETPGROUP.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, (start.ownGroup ? POSIX_SPAWN_SETPGROUP : 0) |
                                            POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv = PointersOf(start.arguments);
  std::vector<char*> envp = PointersOf(start.environment);
  pid_t pid = -1;
  // The program gets the terminal in the modes the shell found it in.
  const bool keyMode = SuspendKeyMode();
  const int error =
      posix_spawn(&pid, start.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    if (keyMode) ResumeKeyMode();
    // posix_spawn returns its error instead of setting errno; it is stored last so that the
    // cleanup calls cannot overwrite it.
    errno = error;
    return false;
  }
  child.pid = pid;
  child.keyMode = keyMode;
  child.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // The terminal is handed over only if the shell's group holds it now; a shell in the background
  // must not take it from another group.
  if (start.ownGroup && start.terminal >= 0 && tcgetpgrp(start.terminal) == getpgrp()) {
    ShieldedSetForeground(start.terminal, pid);
    child.terminal = start.terminal;
    // A child that read the terminal before it had it was stopped.
    kill(-pid, SIGCONT);
  }
  return true;
}

int ChildEndHandle(const Child& child) { return child.pidfd; }

bool ChildEnded(Child& child, int& exitCode) {
  if (child.pid <= 0) {
    exitCode = 0;
    return true;
  }
  int status = 0;
  pid_t got;
  do {
    got = waitpid(child.pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return false;
  // A failed waitpid, such as when the child was already reaped, counts as ended with code 0, so
  // callers do not wait forever.
  exitCode = got > 0 ? ExitCodeOf(status) : 0;
  Finish(child);
  return true;
}

int ReapChild(Child& child) {
  if (child.pid <= 0) return 0;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(child.pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  Finish(child);
  return got > 0 ? ExitCodeOf(status) : 0;
}

void KillChildGroup(const Child& child) {
  if (child.pid <= 0) return;
  // A child that shares this process's group is killed alone.
  if (getpgid(child.pid) == getpgrp())
    kill(child.pid, SIGKILL);
  else
    kill(-child.pid, SIGKILL);
}

void InterruptChildGroup(const Child& child) {
  if (child.pid <= 0) return;
  if (getpgid(child.pid) == getpgrp())
    kill(child.pid, SIGINT);
  else
    kill(-child.pid, SIGINT);
}

bool ChildEndedWithin(Child& child, int milliseconds, int& exitCode) {
  const int deadline = milliseconds;
  // Time is counted in steps of 10, not measured: with 20 the child is checked at 0, 10 and 20
  // before giving up, and with 0 exactly once. The pidfd cuts a step short when the child ends.
  for (int waited = 0;; waited += 10) {
    if (ChildEnded(child, exitCode)) return true;
    if (waited >= deadline) return false;
    if (child.pidfd >= 0) {
      pollfd ready{child.pidfd, POLLIN, 0};
      poll(&ready, 1, 10);
    } else {
      usleep(10000);
    }
  }
}

bool MakePipe(int& readEnd, int& writeEnd) {
  int ends[2];
  // Setting close-on-exec at creation leaves no moment in which another thread's spawn could
  // inherit the ends.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd = ends[0];
  writeEnd = ends[1];
  return true;
}

void IgnoreBrokenPipeSignal() { signal(SIGPIPE, SIG_IGN); }

ProgramFileKind KindOfProgramFile(const std::string& path) {
  ProgramFileKind kind;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return kind;
  kind.exists = true;
  kind.regular = S_ISREG(st.st_mode);
  kind.directory = S_ISDIR(st.st_mode);
  // Only a file with an execute bit is worth the access call.
  kind.executable = kind.regular && (st.st_mode & 0111) && access(path.c_str(), X_OK) == 0;
  return kind;
}

std::string FindExecutable(const std::string& name, const std::string& searchPath) {
  auto runnable = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  size_t from = 0;
  // `<=` lets an empty last entry count: "/bin:" has size 5, so the pass at 5 tries the current
  // directory. An empty search path does the same once.
  while (from <= searchPath.size()) {
    size_t end = searchPath.find(':', from);
    if (end == std::string::npos) end = searchPath.size();
    std::string directory = searchPath.substr(from, end - from);
    if (directory.empty()) directory = ".";
    std::string candidate = directory + '/' + name;
    if (runnable(candidate)) return candidate;
    from = end + 1;
  }
  return {};
}

}  // namespace crvn::platform
