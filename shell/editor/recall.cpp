#include "shell/editor/recall.h"

#include "shell/base/ascii.h"

namespace crvn {

namespace {

// A history whose walk never comes back (a damaged list) still ends.
constexpr size_t kStepLimit = 1 << 20;

}  // namespace

std::optional<size_t> FindHistoryMatch(const HistoryWalk& walk, std::optional<size_t> from,
                                       std::string_view prefix, bool backwards) {
  const auto step = backwards ? walk.previous : walk.next;
  const std::optional<size_t> first = step(from);
  // At the end of a history that does not wrap the walk does not move.
  if (first && from && *first == *from) return std::nullopt;
  std::optional<size_t> at = first;
  for (size_t steps = 0; at && steps < kStepLimit; ++steps) {
    if (StartsWithNoCase(walk.lineAt(*at), prefix)) return at;
    const std::optional<size_t> following = step(at);
    if (!following || *following == *at || following == first) return std::nullopt;
    at = following;
  }
  return std::nullopt;
}

std::string_view RecallPrefix(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

}  // namespace crvn
