#pragma once
// The command history as the command loop and the editor feed it.

#include <string_view>

namespace crvn {

// Adds a typed line to the command history.
void AddToHistory(std::string_view line);

}  // namespace crvn
