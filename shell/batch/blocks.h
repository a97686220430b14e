#pragma once
// The skipping tests of the block commands: whether the command about to run
// lies in an IFF branch or a DO body that is being skipped.

#include <cstdint>

namespace crvn {

// Non-zero to skip the command; AbandonLine to end the line.
int IffSkipTest(const char* command);
int DoSkipTest(const char* command);
// The packed IFF/DO/SWITCH nesting state: CALL and GOSUB save and clear it
// around the lines they run, GOTO and a cancelled batch file clear it.
void ResetBlockState();
uint32_t SaveBlockState();
void RestoreBlockState(uint32_t state);
// A DO loop is running (GOTO out of it abandons the line).
bool DoLoopActive();

}  // namespace crvn
