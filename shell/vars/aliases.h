#pragma once
// Alias expansion: line execution, and variable expansion when a value brings
// a new first word, replace the command at the start of a text by its
// alias's value.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crvn {

// Alias expansion of the command at the start of `text`, in place, from the
// alias list (or `lookup`). Returns 0 or an error code after the error was
// reported.
using AliasLookup = std::function<std::optional<std::string>(std::string_view)>;
int ExpandAliases(std::string& text);
int ExpandAliases(std::string& text, const AliasLookup& lookup);

}  // namespace crvn
