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
  // The screen's write path asks for every character beyond ASCII: the
  // ideographs and the Hangul syllables, most of East Asian text, are
  // answered without a search, and below U+1100 nothing is wide.
  if ((c >= 0x4E00 && c <= 0xA4C6) || (c >= 0xAC00 && c <= 0xD7A3)) return 2;
  if (InRanges(std::begin(cells::kZero), std::end(cells::kZero), c)) return 0;
  if (c < 0x1100) return 1;
  return InRanges(std::begin(cells::kWide), std::end(cells::kWide), c) ? 2 : 1;
}

}  // namespace crvn
