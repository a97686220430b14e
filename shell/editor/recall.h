#pragma once
// History recall with a prefix: the walk through the command history that
// Ctrl+Up, Ctrl+Down, Ctrl+E and Ctrl+D make, over any list that can step
// back and forth (the shell's history, or a list of a test's own).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crvn {

struct HistoryWalk {
  // PreviousLine and NextLine of the history (shell/stores/history.h).
  std::function<std::optional<size_t>(std::optional<size_t>)> previous, next;
  // The line that starts at a position.
  std::function<std::string(size_t)> lineAt;
};

// The first line, stepping back (or forth) from `from`, whose first
// prefix.size() bytes equal `prefix` ignoring ASCII case. The walk stops,
// finding nothing, when it comes back to the line it began with or does not
// move (the end of a history that does not wrap).
std::optional<size_t> FindHistoryMatch(const HistoryWalk& walk, std::optional<size_t> from,
                                       std::string_view prefix, bool backwards);

// The prefix a recall searches with: the line from its first character
// that is no blank or tab on.
std::string_view RecallPrefix(std::string_view line);

}  // namespace crvn
