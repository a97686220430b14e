#pragma once
// KEYBD, REBOOT and VER. REBOOT asks the login manager through one call,
// which a test program replaces by a function of its own: the questions and
// refusals are tested without a system bus, and no test can restart the
// machine it runs on.

#include "platform/logind.h"

namespace crvn {

// The login manager's calls; platform::CallLoginManager unless a test put
// its own in place.
extern platform::LoginManagerCall gLoginManagerCall;

}  // namespace crvn
