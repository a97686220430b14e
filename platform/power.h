#pragma once
// The power supply's state, read from /sys/class/power_supply, in the terms
// the shell reports it: AC line, battery status and remaining life.

#include <string>

namespace crvn::platform {

struct PowerStatus {
  int acLine = 2;         // 0 off-line, 1 on-line, 2 unknown
  int battery = 255;      // 0 high, 1 low, 2 critical, 3 charging, 255 unknown / none
  int lifePercent = 255;  // 0 to 100, 255 unknown / none
};

// False when the system reports no power supply at all (`root` holds one
// directory per supply).
bool QueryPowerStatus(PowerStatus& status, const std::string& root = "/sys/class/power_supply");

}  // namespace crvn::platform
