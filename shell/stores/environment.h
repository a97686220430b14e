#pragma once
// The shell's environment as the rest of the shell reads it.

#include <optional>
#include <string>
#include <string_view>

namespace crvn {

// The value of an environment variable (names compare without case).
std::optional<std::string> GetEnvironmentValue(std::string_view name);

}  // namespace crvn
