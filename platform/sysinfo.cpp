/*
 * Both queries scan a /proc table line by line, skip lines that do not parse, and turn kilobytes
 * into bytes.
 */
#include "platform/sysinfo.h"

#include <cstdio>
#include <cstring>

namespace crvn::platform {

bool QueryMemory(MemoryInfo& info) {
  std::FILE* file = std::fopen("/proc/meminfo", "re");
  if (!file) return false;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    char name[64];
    unsigned long long kilobytes = 0;
    // The name ends at the colon: "MemTotal: 2048 kB" gives MemTotal and 2048, stored as 2097152
    // bytes.
    if (std::sscanf(line, "%63[^:]: %llu", name, &kilobytes) != 2) continue;
    const uint64_t bytes = static_cast<uint64_t>(kilobytes) * 1024;
    if (std::strcmp(name, "MemTotal") == 0) info.totalBytes = bytes;
    if (std::strcmp(name, "MemAvailable") == 0) info.availableBytes = bytes;
    if (std::strcmp(name, "MemFree") == 0) info.freeBytes = bytes;
  }
  std::fclose(file);
  // A fresh MemoryInfo holds 0, so a table without MemTotal gives false.
  return info.totalBytes != 0;
}

std::vector<SwapArea> SwapAreas() {
  std::vector<SwapArea> areas;
  std::FILE* file = std::fopen("/proc/swaps", "re");
  // An unreadable table gives the same empty list as no swap.
  if (!file) return areas;
  char line[1024];
  bool header = true;
  while (std::fgets(line, sizeof line, file)) {
    if (header) {  // "Filename Type Size Used Priority"
      header = false;
      continue;
    }
    char name[512], type[64];
    unsigned long long size = 0, used = 0;
    if (std::sscanf(line, "%511s %63s %llu %llu", name, type, &size, &used) != 4) continue;
    // The kernel writes a blank in a name as \040.
    std::string decoded;
    for (const char* c = name; *c; ++c) {
      if (c[0] == '\\' && c[1] >= '0' && c[1] <= '7' && c[2] && c[3]) {
        // Three octal digits make one byte: \040 is 0 * 64 + 4 * 8 + 0 = 32.
        decoded += static_cast<char>((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0'));
        // The loop's own ++c then steps past the last digit.
        c += 3;
      } else {
        decoded += *c;
      }
    }
    areas.push_back(
        {decoded, static_cast<uint64_t>(size) * 1024, static_cast<uint64_t>(used) * 1024});
  }
  std::fclose(file);
  return areas;
}

}  // namespace crvn::platform
