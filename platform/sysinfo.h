#pragma once
// What MEMORY tells of the machine: its memory (/proc/meminfo) and its swap
// areas (/proc/swaps).

#include <cstdint>
#include <string>
#include <vector>

namespace crvn::platform {

struct MemoryInfo {
  uint64_t totalBytes = 0;      // the physical memory the kernel manages
  uint64_t availableBytes = 0;  // what programs can still have without swapping
  uint64_t freeBytes = 0;       // not in use at all
};
// false when /proc/meminfo cannot be read.
bool QueryMemory(MemoryInfo& info);

struct SwapArea {
  std::string name;  // the file or the partition
  uint64_t sizeBytes = 0;
  uint64_t usedBytes = 0;
};
std::vector<SwapArea> SwapAreas();

}  // namespace crvn::platform
