#pragma once
// Child processes the shell waits for: a pipe's right side now, external
// programs later. Each child gets its own process group, so that a break can
// end it with everything it started; its end is watched through a pidfd, so
// waiting costs no polling.

#include <string>
#include <vector>

namespace crvn::platform {

struct ChildStart {
  std::string program;                   // the file to run (a path)
  std::vector<std::string> arguments;    // argv, argv[0] included
  std::vector<std::string> environment;  // name=value texts
  // Handles the child gets as 0, 1 and 2; -1 keeps the shell's own.
  int standard[3] = {-1, -1, -1};
  // A terminal whose foreground the child takes while it runs (when this
  // process has it), so that it can read keys and receives Ctrl+C itself;
  // -1 for none.
  int terminal = -1;
  // false: the child stays in this process's group (a shell that is itself
  // killed as a group keeps its programs in it).
  bool ownGroup = true;
};

struct Child {
  int pid = -1;
  int pidfd = -1;        // readable once the child has ended; -1 when unavailable
  int terminal = -1;     // the terminal handed to the child, given back at its end
  bool keyMode = false;  // the terminal left key mode for the child: take it again at its end
};

// Starts the child (in a process group of its own unless told not to), with default signal
// actions and an empty signal mask. Handles marked close-on-exec stay
// behind. false with errno when it cannot be started (the exec's error:
// ENOENT, EACCES, ENOEXEC, ...).
bool StartChild(const ChildStart& start, Child& child);

// A descriptor that becomes readable when the child ends (its pidfd), or -1
// when the kernel offers none (then WaitChild polls).
int ChildEndHandle(const Child& child);

// Reaps the child if it has ended: true with its exit code (128 + the
// signal's number for a child that a signal ended).
bool ChildEnded(Child& child, int& exitCode);

// Waits until the child ends and reaps it; returns the exit code. Used after
// the child was killed, or when waiting cannot be interrupted.
int ReapChild(Child& child);

// The number of the signal Ctrl+C sends at a terminal.
inline constexpr int kInterruptSignal = 2;

// Sends SIGKILL to the child's process group.
void KillChildGroup(const Child& child);
// Sends SIGINT to the child's process group (the child alone when it shares
// this process's group).
void InterruptChildGroup(const Child& child);
// Waits at most `milliseconds` for the child's end: true (reaped, with its
// exit code) when it ended in that time.
bool ChildEndedWithin(Child& child, int milliseconds, int& exitCode);

// An anonymous pipe, both ends close-on-exec; false with errno.
bool MakePipe(int& readEnd, int& writeEnd);

// Writes to a pipe whose reader has gone fail with EPIPE instead of ending
// the shell.
void IgnoreBrokenPipeSignal();

// What the program search needs to know of a name: -1 when there is no
// such entry, else whether it is a regular file, a directory, and whether
// this process may execute it (links followed).
struct ProgramFileKind {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  bool executable = false;
};
ProgramFileKind KindOfProgramFile(const std::string& path);

// Finds `name` as an executable file: a name with a '/' as it stands,
// otherwise in each directory of `searchPath` (':'-separated). Empty when
// there is none.
std::string FindExecutable(const std::string& name, const std::string& searchPath);

}  // namespace crvn::platform
