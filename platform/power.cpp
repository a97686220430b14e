/*
 * Sums up the supply directories under a root in one status record. Each entry's type decides
 * which attributes are read: mains entries settle the AC line, while the first present battery
 * gives charge and state. What that battery implies about the AC line is kept aside until the scan
 * ends, because directory order is arbitrary and a mains entry may come later.
 */
#include "platform/power.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace crvn::platform {

namespace {

// The first line of an attribute file, "" when it cannot be read.
std::string ReadAttribute(const std::string& supply, const char* name) {
  std::ifstream in(supply + "/" + name);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

// Battery status from the level the kernel names, or from the capacity.
int BatteryLevel(const std::string& level, int capacity) {
  // A level the kernel names wins over the percentage; other texts, including an empty one, fall
  // through to the capacity.
  if (level == "Critical") return 2;
  if (level == "Low") return 1;
  if (level == "Normal" || level == "High" || level == "Full") return 0;
  if (capacity < 0) return 255;
  // Both limits are inclusive: 5 gives 2, 25 gives 1 and 26 gives 0.
  return capacity <= 5 ? 2 : capacity <= 25 ? 1 : 0;
}

}  // namespace

bool QueryPowerStatus(PowerStatus& status, const std::string& root) {
  status = PowerStatus{};
  DIR* directory = opendir(root.c_str());
  if (directory == nullptr) return false;
  bool any = false, mainsSeen = false, batterySeen = false;
  int batteryAc = 2;  // what a battery's charging state says of the AC line
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const std::string supply = root + "/" + entry->d_name;
    const std::string type = ReadAttribute(supply, "type");
    if (type == "Mains") {
      any = mainsSeen = true;
      const std::string online = ReadAttribute(supply, "online");
      // A later mains entry reading 0 cannot undo a 1.
      if (online == "1")
        status.acLine = 1;
      else if (online == "0" && status.acLine != 1)
        status.acLine = 0;
    } else if (type == "Battery") {
      if (ReadAttribute(supply, "present") == "0") continue;
      if (batterySeen) continue;  // the first battery counts
      any = batterySeen = true;
      const std::string capacityText = ReadAttribute(supply, "capacity");
      const int capacity = capacityText.empty() ? -1 : std::atoi(capacityText.c_str());
      if (capacity >= 0 && capacity <= 100) status.lifePercent = capacity;
      const std::string state = ReadAttribute(supply, "status");
      if (state == "Charging") {
        status.battery = 3;
        batteryAc = 1;
      } else {
        status.battery = BatteryLevel(ReadAttribute(supply, "capacity_level"), capacity);
        if (state == "Discharging")
          batteryAc = 0;
        else if (state == "Full" || state == "Not charging")
          batteryAc = 1;
      }
    }
  }
  closedir(directory);
  // With no mains entry the battery's hint decides; it is still 2 when its state was none of those
  // tested.
  if (!mainsSeen) status.acLine = batteryAc;
  return any;
}

}  // namespace crvn::platform
