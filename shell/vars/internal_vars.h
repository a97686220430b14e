#pragma once
// Internal variables: read-only values computed when a reference to them is
// expanded (%_cwd, %_date, %_batchline, %? ...). Variable expansion asks
// for them last, after the batch parameters and the environment, so an
// environment variable of the same name hides an internal one.

#include <optional>
#include <string>
#include <string_view>

namespace crvn {

// The value of the internal variable `name` (ASCII case ignored), or nothing
// when no internal variable has that name.
std::optional<std::string> QueryInternalVariable(std::string_view name);

}  // namespace crvn
