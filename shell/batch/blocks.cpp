#include "shell/batch/blocks.h"

namespace crvn {

// No IFF or DO block can be open until those commands exist, so nothing is
// ever skipped and there is no nesting state to reset.
int IffSkipTest(const char*) { return 0; }
int DoSkipTest(const char*) { return 0; }
void ResetBlockState() {}

}  // namespace crvn
