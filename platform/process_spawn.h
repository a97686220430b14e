#pragma once
// Programs that outlive the shell: starting one detached, and a program
// detaching itself from the terminal it was started at.

#include <string>
#include <vector>

namespace crvn::platform {

// Starts `program` (a path; argv[0] is `program`, then `args`) detached from
// this process: in a new session, with standard handles on /dev/null and no
// other handle inherited, default signal actions and an empty signal mask.
// It is started through a short-lived intermediate process, so it is not a
// child of this one: never left as a zombie, never seen by a wait for any
// child. Does not wait for the program. false with errno when it cannot be
// started (the exec's error: ENOENT, EACCES, ENOEXEC, ...).
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args);

// The same with more said: argv (argv[0] included), the environment, and
// whether standard output and error stay the caller's (standard input is
// always /dev/null: a detached program never reads the terminal). `pid`
// receives the started program's process id.
struct DetachedStart {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  bool keepOutput = false;
};
bool SpawnDetached(const DetachedStart& start, int* pid);

// Ignores SIGINT and SIGHUP, so that a break or a closing terminal does not
// end the process.
void IgnoreTerminalSignals();
// Leaves the terminal: a new session (when the process does not lead one
// already), standard handles on /dev/null, the root directory as the current
// one (so that no file system is kept busy).
void DetachFromTerminal();

}  // namespace crvn::platform
