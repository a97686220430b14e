// KEYBD, REBOOT and VER: the keyboard's lock keys (through the X display),
// restarting or shutting down the system (through the login manager, which
// alone may), and the versions.

#include "shell/interp/system_commands.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop.h"
#include "platform/process.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/prompts.h"
#include "shell/base/state.h"
#include "shell/interp/handlers.h"
#include "shell/interp/shell.h"

namespace crvn {

platform::LoginManagerCall gLoginManagerCall = platform::CallLoginManager;

namespace {

constexpr std::string_view kKeybdUsage = "[/Cn /Nn /Sn]";
constexpr std::string_view kRebootUsage = "[/SV]";
constexpr std::string_view kVerUsage = "[/R]";

// The shell's revision letter and build number.
constexpr std::string_view kRevision = "A";
constexpr unsigned kBuild = 119;

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

int CmdKeybd(int argc, char** argv) {
  // Every argument is checked before anything changes: /C, /N or /S with a
  // number, whose lowest bit is the new state (as the toggle bit of a key's
  // state).
  struct Change {
    bool given = false;
    bool on = false;
  } caps, num, scroll;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.size() < 3 || !IsSwitchWord(word)) return ShowUsage(kKeybdUsage);
    Change* change = nullptr;
    switch (AsciiUpper(word[1])) {
      case 'C': change = &caps; break;
      case 'N': change = &num; break;
      case 'S': change = &scroll; break;
      default: return ShowUsage(kKeybdUsage);
    }
    uint64_t value = 0;
    for (const char c : word.substr(2)) {
      if (!IsAsciiDigit(c)) return ShowUsage(kKeybdUsage);
      value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFFFF;
    }
    change->given = true;
    change->on = value & 1;
  }

  platform::KeyboardLocks locks;
  platform::DesktopResult result = platform::ReadKeyboardLocks(locks);
  if (result == platform::DesktopResult::kDone && argc > 1) {
    if (caps.given) locks.caps = caps.on;
    if (num.given) locks.num = num.on;
    if (scroll.given) locks.scroll = scroll.on;
    result = platform::WriteKeyboardLocks(locks);
  }
  switch (result) {
    case platform::DesktopResult::kDone: break;
    case platform::DesktopResult::kRefused: return ReportError(kMsgWindowSystemRefused);
    default: return ReportError(kMsgNoXKeyboard);
  }
  if (argc > 1) return 0;
  PrintOut("Caps=%s\n", OnOff(locks.caps));
  PrintOut("Num=%s\n", OnOff(locks.num));
  PrintOut("Scroll=%s\n", OnOff(locks.scroll));
  return 0;
}

int CmdReboot(int, char**) {
  enum : uint32_t { kShutDown = 1, kVerify = 2 };
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  if (ParseSwitches(text, "SV", bits, false) != 0) return ShowUsage(kRebootUsage);
  if ((bits & kVerify) && YesNoPrompt("Confirm system reboot", "Y/N") != 'Y') return 0;

  const bool shutDown = bits & kShutDown;
  // The login manager is asked first whether it is there at all: where it
  // is not (a container, a build machine), nothing happens, not even the
  // exit file.
  const auto wait = [] { PumpMessages(false); };
  const platform::LoginManagerReply can =
      gLoginManagerCall(shutDown ? "CanPowerOff" : "CanReboot", std::nullopt, wait);
  if (can.status != platform::LoginManagerReply::Status::kAnswered)
    return ReportError(kMsgLoginManagerUnreachable, can.error);
  if (can.value == "na") return ReportError(kMsgLoginManagerRefused, "not possible on this system");

  RunStartupFile(gShell.exitFile);
  // The manager decides (polkit may ask the user for a password first); a
  // refusal comes with the system's reason.
  const platform::LoginManagerReply done =
      gLoginManagerCall(shutDown ? "PowerOff" : "Reboot", true, wait);
  switch (done.status) {
    case platform::LoginManagerReply::Status::kAnswered: break;
    case platform::LoginManagerReply::Status::kUnreachable:
      return ReportError(kMsgLoginManagerUnreachable, done.error);
    case platform::LoginManagerReply::Status::kFailed:
      return ReportError(kMsgLoginManagerRefused, done.error);
  }
  // The system is going down: the exit file has run, and an exit of the
  // shell meanwhile does not run it again.
  ++gShell.exitCounter;
  return 0;
}

int CmdVer(int, char**) {
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  if (ParseSwitches(text, "R", bits, false) != 0) return ShowUsage(kVerUsage);
  PrintOut("\n%s   OS/2 Version is %s\n", ProductCaption(), SystemVersionText());
  if (bits & 1)
    PrintOut("Corvane for OS/2 Revision %s (%u)   OS/2 Revision %s\n", kRevision, kBuild,
             platform::KernelRelease());
  return 0;
}

}  // namespace crvn
