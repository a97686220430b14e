#include "shell/vars/expand.h"

namespace crvn {

// Variable references are left as they stand until the expansion engine
// (environment, batch parameters, internal variables, functions) exists.
int ExpandVariables(std::string&, int) { return 0; }

}  // namespace crvn
