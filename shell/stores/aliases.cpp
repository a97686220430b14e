#include "shell/stores/aliases.h"

namespace crvn {

// The alias list is empty until the shared alias store exists.
std::optional<std::string> FindAlias(std::string_view) { return std::nullopt; }

}  // namespace crvn
