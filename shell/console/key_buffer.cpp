/*
 * Queues key entries in a ring between the callers of PutKey and those of GetKey. gWrite and gRead
 * are the state all functions share: equal indexes mean empty, so PutKey refuses an entry that
 * would make them equal and one slot stays unused. GetKey pumps messages for as long as the ring
 * is empty.
 */
#include "shell/console/key_buffer.h"

#include <array>

#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/console/key_codes.h"

namespace crvn {

namespace {
constexpr size_t kRingSize = 256;
std::array<uint32_t, kRingSize> gRing{};
size_t gWrite = 0, gRead = 0;
}  // namespace

uint32_t CharacterEntry(char32_t c) { return static_cast<uint32_t>(CharacterKey(c)); }

uint32_t KeyEntry(int keyCode) {
  if (keyCode == kToolBarKey) return kToolBarMarker;
  if (keyCode == kSelectionKey) return kSelectionMarker;
  if (IsExtendedKey(keyCode)) return static_cast<uint32_t>(keyCode - kExtendedKeyBase) << 8;
  const char32_t c = KeyCharacter(keyCode);
  return c != 0 ? CharacterEntry(c) : 0;
}

int PutKey(uint32_t entry) {
  const size_t next = (gWrite + 1) % kRingSize;
  if (next == gRead) {
    ActiveFrontEnd().Sound(440, 2);
    return 2;
  }
  gRing[gWrite] = entry;
  gWrite = next;
  return 0;
}

bool KeyAvailable() { return gRead != gWrite; }

// With gWrite at 2 and gRead at 250, 8 entries wait and 247 more fit.
size_t KeyBufferRoom() { return kRingSize - 1 - (gWrite + kRingSize - gRead) % kRingSize; }

void ClearKeyBuffer() { gRead = gWrite; }

uint32_t GetKey(int mode) {
  while (!KeyAvailable()) PumpMessages(true);
  const uint32_t entry = gRing[gRead];
  if (mode < 0) return entry;
  gRead = (gRead + 1) % kRingSize;
  if (mode == 0) return entry;
  if (entry == kToolBarMarker || entry == kSelectionMarker) return entry;
  // Before the low-byte test: a character's code point may end in 0.
  if (IsUnicodeKey(static_cast<int>(entry))) return entry;
  // F1's entry 0x3B00 becomes 256 + 0x3B = 315.
  if ((entry & 0xFF) == 0) return 256 + ((entry >> 8) & 0xFF);
  if ((entry & 0xFF) == 13) return 10;
  return entry & 0xFF;
}

}  // namespace crvn
