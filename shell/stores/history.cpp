#include "shell/stores/history.h"

namespace crvn {

// Lines are not kept until the shared history store exists.
void AddToHistory(std::string_view) {}

}  // namespace crvn
