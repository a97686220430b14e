#include "shell/batch/blocks.h"

namespace crvn {

namespace {
uint32_t gBlockState = 0;
}  // namespace

// No IFF or DO block can be open until those commands exist, so nothing is
// ever skipped.
int IffSkipTest(const char*) { return 0; }
int DoSkipTest(const char*) { return 0; }

void ResetBlockState() { gBlockState = 0; }
uint32_t SaveBlockState() { return gBlockState; }
void RestoreBlockState(uint32_t state) { gBlockState = state; }
bool DoLoopActive() { return false; }

}  // namespace crvn
