#pragma once
// The skipping tests of the block commands: whether the command about to run
// lies in an IFF branch or a DO body that is being skipped.

namespace crvn {

// Non-zero to skip the command; AbandonLine to end the line.
int IffSkipTest(const char* command);
int DoSkipTest(const char* command);
// The packed IFF/DO/SWITCH nesting state.
void ResetBlockState();

}  // namespace crvn
