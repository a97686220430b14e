/*
 * Looks up one alias and returns its value as a copy.
 */
#include "shell/stores/aliases.h"

#include "shell/stores/stores.h"

namespace crvn {

std::optional<std::string> FindAlias(std::string_view name) { return LookupVar(name, AliasList()); }

}  // namespace crvn
