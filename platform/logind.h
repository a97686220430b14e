#pragma once
// Restarting and shutting down the machine, which only the login manager
// does for the shell: systemd-logind's org.freedesktop.login1.Manager on the
// system bus, which decides through polkit whether the user may (and may
// ask for a password first). The shell never restarts the machine itself:
// no reboot system call, no reboot or shutdown program. libdbus is loaded
// when first asked for; a machine without a system bus or without logind
// (a container, a build machine) is told apart from a refusal.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crvn::platform {

struct LoginManagerReply {
  enum class Status {
    kAnswered,     // the method returned (`value` holds a text it answered with)
    kUnreachable,  // no system bus, no login manager on it, or one without the method
    kFailed,       // the method failed: `error` says why, in the system's words
  };
  Status status = Status::kUnreachable;
  std::string value;
  std::string error;
};

// Calls `method` of org.freedesktop.login1.Manager: with `interactive`, a
// method that takes that one boolean (Reboot, PowerOff: true lets polkit ask
// the user); without, one that takes nothing and answers with a text
// (CanReboot, CanPowerOff: "yes", "no", "challenge" or "na"). While the
// answer is awaited, which may take as long as the user needs for a password
// dialog, `wait` is called every tenth of a second (it may throw, which
// abandons the call).
LoginManagerReply CallLoginManager(std::string_view method, std::optional<bool> interactive,
                                   const std::function<void()>& wait);

using LoginManagerCall = LoginManagerReply (*)(std::string_view method,
                                               std::optional<bool> interactive,
                                               const std::function<void()>& wait);

}  // namespace crvn::platform
