#pragma once
// The alias list as line execution reads it.

#include <optional>
#include <string>
#include <string_view>

namespace crvn {

// The value of the alias `name` (the abbreviation rules of the list apply),
// or nothing when it is not an alias.
std::optional<std::string> FindAlias(std::string_view name);

}  // namespace crvn
