#include "shell/console/cell_width.h"

#include <algorithm>
#include <iterator>

#include "shell/console/cell_width_table.h"

namespace crvn {

namespace {

bool InRanges(const cells::Range* first, const cells::Range* last, char32_t c) {
  const cells::Range* range = std::upper_bound(
      first, last, c, [](char32_t x, const cells::Range& r) { return x < r.first; });
  return range != first && c <= range[-1].last;
}

}  // namespace

int CharacterCells(char32_t c) {
  if (c < 0x300) return 1;
  if (InRanges(std::begin(cells::kZero), std::end(cells::kZero), c)) return 0;
  return InRanges(std::begin(cells::kWide), std::end(cells::kWide), c) ? 2 : 1;
}

}  // namespace crvn
