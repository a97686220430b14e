/*
 * Keeps the nesting state that IFF and GOTO work on, and packs it into one word so that GOSUB can
 * hold it in a local variable while the subroutine starts from a cleared state.
 */
#include "shell/batch/blocks.h"

namespace crvn {

BlockState gBlocks;

namespace {
// Packing: the IFF skip byte in the top byte, the 4-bit fields from bit 0 up.
constexpr int kIffDepthShift = 0, kIffNestShift = 4, kDoDepthShift = 8, kDoNestShift = 12,
              kDoLeaveShift = 16, kIffSkipShift = 24;
}  // namespace

void ResetBlockState() { gBlocks = BlockState{}; }

uint32_t SaveBlockState() {
  // Widened before the shift, as 0x80 << 24 would overflow an int; iffSkip 0x80 with iffDepth 2
  // packs to 0x80000002.
  return static_cast<uint32_t>(gBlocks.iffSkip) << kIffSkipShift |
         static_cast<uint32_t>(gBlocks.iffDepth & 15) << kIffDepthShift |
         static_cast<uint32_t>(gBlocks.iffSkipNesting & 15) << kIffNestShift |
         static_cast<uint32_t>(gBlocks.doDepth & 15) << kDoDepthShift |
         static_cast<uint32_t>(gBlocks.doSkipNesting & 15) << kDoNestShift |
         static_cast<uint32_t>(gBlocks.doLeave & 15) << kDoLeaveShift;
}

// Overwrites all the fields, so no reset is needed first.
void RestoreBlockState(uint32_t state) {
  gBlocks.iffSkip = static_cast<uint8_t>(state >> kIffSkipShift);
  gBlocks.iffDepth = static_cast<uint8_t>((state >> kIffDepthShift) & 15);
  gBlocks.iffSkipNesting = static_cast<uint8_t>((state >> kIffNestShift) & 15);
  gBlocks.doDepth = static_cast<uint8_t>((state >> kDoDepthShift) & 15);
  gBlocks.doSkipNesting = static_cast<uint8_t>((state >> kDoNestShift) & 15);
  gBlocks.doLeave = static_cast<uint8_t>((state >> kDoLeaveShift) & 15);
}

// GOTO must ask this before ResetBlockState, which zeroes doDepth.
bool DoLoopActive() { return gBlocks.doDepth != 0; }

}  // namespace crvn
