#pragma once
// Facts about this process and the system it runs on, and the break signal.

#include <string>

namespace crvn::platform {

// Full path of the running executable (/proc/self/exe).
std::string ExecutablePath();
int ProcessId();
int ParentProcessId();
int SessionId();
// The kernel's release numbers (uname).
void KernelVersion(int& major, int& minor);
// The kernel's whole release text, as uname gives it ("6.1.0-25-amd64").
std::string KernelRelease();

// Ctrl+C: SIGINT only sets a flag (no SA_RESTART, so blocking reads return
// EINTR); the shell's pump takes the flag and unwinds.
void InstallBreakHandler();
bool TakeBreakSignal();
// A descriptor that becomes readable when the break signal arrives (-1
// before InstallBreakHandler).
int BreakSignalFd();
// Ctrl+C or a termination signal is waiting.
bool BreakSignalPending();
// SIGHUP or SIGTERM arrived: the shell should end.
bool TerminateSignalPending();

// An environment variable of the process, or nullptr.
const char* ProcessEnv(const char* name);
void UnsetProcessEnv(const char* name);

[[noreturn]] void ExitProcess(int code);

}  // namespace crvn::platform

#include <vector>
namespace crvn::platform {
// The environment the process started with, as name=value texts.
std::vector<std::string> ProcessEnvironment();
}  // namespace crvn::platform
