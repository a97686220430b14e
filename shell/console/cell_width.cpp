#include "shell/console/cell_width.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "shell/console/cell_width_table.h"
#include "shell/console/compose_table.h"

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

char32_t ComposedCharacter(char32_t base, char32_t mark) {
  // Hangul by its formula: 19 leading consonants by 21 vowels by 28
  // finals (the first "final" is none).
  constexpr char32_t kSyllables = 0xAC00, kLeading = 0x1100, kVowels = 0x1161, kFinals = 0x11A7;
  constexpr char32_t kVowelCount = 21, kFinalCount = 28;
  if (base >= kLeading && base < kLeading + 19 && mark >= kVowels && mark < kVowels + kVowelCount)
    return kSyllables + ((base - kLeading) * kVowelCount + (mark - kVowels)) * kFinalCount;
  if (base >= kSyllables && base < kSyllables + 11172 && (base - kSyllables) % kFinalCount == 0 &&
      mark > kFinals && mark < kFinals + kFinalCount)
    return base + (mark - kFinals);
  const cells::Composition* found = std::lower_bound(
      std::begin(cells::kCompositions), std::end(cells::kCompositions), std::pair{base, mark},
      [](const cells::Composition& c, const std::pair<char32_t, char32_t>& key) {
        return c.base != key.first ? c.base < key.first : c.mark < key.second;
      });
  if (found == std::end(cells::kCompositions) || found->base != base || found->mark != mark)
    return 0;
  return found->composed;
}

}  // namespace crvn
