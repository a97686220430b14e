#pragma once
// What the fuzz targets that run shell commands share: a scratch directory
// with standard input at /dev/null, no programs, and the commands a fuzzed
// input must not reach switched off.
//
// Nothing outside the scratch directory may be changed: a fuzzed line can
// build any path at run time (%@char[47], %_cwd, %@substr of a variable),
// so no text filter keeps file commands and functions inside it. Where the
// system allows it (as root, or in a user namespace of its own) the target
// runs in a mount namespace in which every file system is read-only but
// the scratch directory, with an empty /dev/shm of its own for the stores;
// everything stays readable, so libFuzzer, the sanitizers and the shell's
// reads work as before. Where it does not, the functions that create or
// change files are off.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/exec/programs.h"
#include "shell/interp/commands.h"
#include "shell/vars/functions.h"

namespace crvn::fuzzing {

inline bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// A mount namespace of this process's own: directly as root, else inside
// a user namespace in which this user is root.
inline bool EnterOwnMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  WriteProcFile("/proc/self/setgroups", "deny");
  return WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Every mount read-only but `scratch` (and `shm`, mounted on /dev/shm).
inline bool MountEverythingReadOnlyBut(const std::string& scratch, const std::string& shm) {
  struct {
    uint64_t attrSet, attrClear, propagation, userNamespace;
  } readOnly = {1 /* MOUNT_ATTR_RDONLY */, 0, 0, 0};
  constexpr int kRecursive = 0x8000;  // AT_RECURSIVE
  return EnterOwnMountNamespace() &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         syscall(SYS_mount_setattr, AT_FDCWD, "/", kRecursive, &readOnly, sizeof readOnly) == 0 &&
         mount(scratch.c_str(), scratch.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(shm.c_str(), "/dev/shm", nullptr, MS_BIND, nullptr) == 0;
}

// Once, from LLVMFuzzerInitialize.
inline void ConfineShell() {
  // A fuzzed input must never start a program, nor set the machine's clock:
  // DATE and TIME set the test clock instead (the fuzz targets run as root).
  gProgramsAllowed = false;
  setenv("CRVN_TEST_CLOCK", "the machine's time, never set", 1);
  const int devnull = open("/dev/null", O_RDWR);
  dup2(devnull, 0);
  char directory[] = "/tmp/crvnfuzzXXXXXX";
  if (!mkdtemp(directory)) std::abort();
  const std::string scratch = std::string(directory) + "/work";
  const std::string shm = std::string(directory) + "/shm";
  if (mkdir(scratch.c_str(), 0700) != 0 || mkdir(shm.c_str(), 01777) != 0) std::abort();
  if (!MountEverythingReadOnlyBut(scratch, shm)) {
    gFunctionsMayChangeFiles = false;
    std::fprintf(stderr,
                 "fuzz: the file systems could not be made read-only; the functions "
                 "that change files are off\n");
  }
  if (chdir(scratch.c_str()) != 0) std::abort();
}

// Before each input: fresh options and command flags. EXIT would end the
// process; EXCEPT writes attributes of any file it is given (".." included);
// DELAY and BEEP only wait.
inline void ResetShell() {
  InitOptions(*gOptions);
  ApplySettings();
  ResetCommandFlags();
  for (const char* name : {"EXIT", "EXCEPT", "DELAY", "BEEP"}) {
    const int row = LookupCommand(name, true);
    SetCommandFlags(row, CommandFlags(row) | kDisabled);
  }
  gShell.BreakState = 0;
  CloseFunctionFiles();
}

// Inputs not to run: SETDOS /I+ could bring the disabled commands back, and
// no path may leave the scratch directory (redirections, TEE and TOUCH create
// files; "..." names the directory two levels up, and TREE of it walks the
// whole file system).
inline bool Refused(std::string_view text) {
  return text.find("i+") != std::string_view::npos || text.find("I+") != std::string_view::npos ||
         text.find_first_of("/\\") != std::string_view::npos ||
         text.find("..") != std::string_view::npos;
}

}  // namespace crvn::fuzzing
