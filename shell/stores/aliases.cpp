#include "shell/stores/aliases.h"

#include "shell/stores/stores.h"

namespace crvn {

std::optional<std::string> FindAlias(std::string_view name) {
  const VarList* list = AliasListIfAny();
  if (!list) return std::nullopt;
  return LookupVar(name, *list);
}

}  // namespace crvn
