/*
 * Keeps waiting keys in a ring: PutKey advances the write index, GetKey and ClearKeyBuffer move
 * the read index, and equal indexes mean empty.
 */
#include "shell/console/key_buffer.h"

#include <array>

#include "shell/base/brk.h"
#include "shell/base/frontend.h"

namespace crvn {

namespace {
constexpr size_t kRingSize = 256;
std::array<uint32_t, kRingSize> gRing{};
size_t gWrite = 0, gRead = 0;
}  // namespace

int PutKey(uint32_t entry) {
  const size_t next = (gWrite + 1) % kRingSize;
  // One slot stays free, since a full ring would otherwise look empty: 255 entries fit.
  if (next == gRead) {
    ActiveFrontEnd().Sound(440, 2);
    return 2;
  }
  gRing[gWrite] = entry;
  gWrite = next;
  return 0;
}

bool KeyAvailable() { return gRead != gWrite; }

void ClearKeyBuffer() { gRead = gWrite; }

uint32_t GetKey(int mode) {
  while (!KeyAvailable()) PumpMessages(true);
  const uint32_t entry = gRing[gRead];
  if (mode < 0) return entry;
  gRead = (gRead + 1) % kRingSize;
  if (mode == 0) return entry;
  // Tested before the masks below, which would cut 0xFEDC down to 0xDC.
  if (entry == kToolBarMarker) return entry;
  if ((entry & 0xFF) == 0) return 256 + ((entry >> 8) & 0xFF);
  if ((entry & 0xFF) == 13) return 10;
  return entry & 0xFF;
}

}  // namespace crvn
