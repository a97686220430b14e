#include "shell/files/dir_format.h"

#include <algorithm>
#include <iterator>

#include "platform/dirs.h"
#include "shell/base/ascii.h"
#include "shell/base/colors.h"
#include "shell/base/format.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/console/codepage.h"
#include "shell/console/screen.h"
#include "shell/files/dir_cell_widths.h"
#include "shell/files/wildcard.h"

namespace crvn {

namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr int kWhite = 7;

bool InRanges(const cells::Range* first, const cells::Range* last, char32_t c) {
  const cells::Range* range = std::upper_bound(
      first, last, c, [](char32_t x, const cells::Range& r) { return x < r.first; });
  return range != first && c <= range[-1].last;
}

// The cells of the character at text[i] (a byte that is no part of a UTF-8
// character takes one), and i moved past it.
size_t NextCharacterCells(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return 1;
  }
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  char32_t c = lead & (0x7F >> length);
  bool whole = length != 0 && i + length <= text.size();
  for (size_t k = 1; whole && k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    whole = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  if (!whole) {
    ++i;
    return 1;
  }
  i += length;
  if (c < 0x300) return 1;
  if (InRanges(std::begin(cells::kZero), std::end(cells::kZero), c)) return 0;
  return InRanges(std::begin(cells::kWide), std::end(cells::kWide), c) ? 2 : 1;
}

// The words that name an attribute in the colour list, with their bits.
struct AttributeWord {
  std::string_view word;
  uint32_t bit;
};
constexpr AttributeWord kAttributeWords[] = {
    {"dirs", platform::kAttrDirectory},  {"rdonly", platform::kAttrReadOnly},
    {"hidden", platform::kAttrHidden},   {"system", platform::kAttrSystem},
    {"archive", platform::kAttrArchive},
};

}  // namespace

std::string FourColumnSize(uint64_t size) {
  std::string text;
  if (size >= kMegabyte && size < 10 * kMegabyte) {
    FormatText(text, " %u.%uM", static_cast<uint32_t>(size / kMegabyte),
               static_cast<uint32_t>((size % kMegabyte) * 10 / kMegabyte));
    return text;
  }
  static constexpr char kUnits[] = "KMGTPE";
  size_t unit = 0;
  uint64_t value = size / 1024 + (size % 1024 != 0);
  while (value > 999 && unit + 1 < sizeof kUnits - 1) {
    value = value / 1024 + (value % 1024 != 0);
    ++unit;
  }
  FormatText(text, "%4u%c", static_cast<uint32_t>(value), kUnits[unit]);
  return text;
}

std::string AttributeLetters(uint32_t attributes) {
  std::string letters = "_____";
  if (attributes & platform::kAttrReadOnly) letters[0] = 'R';
  if (attributes & platform::kAttrHidden) letters[1] = 'H';
  if (attributes & platform::kAttrSystem) letters[2] = 'S';
  if (attributes & platform::kAttrArchive) letters[3] = 'A';
  if (attributes & platform::kAttrDirectory) letters[4] = 'D';
  return letters;
}

int CompareNameKey(std::string_view a, std::string_view b, bool numericRuns) {
  // The walk reaches both last dots together exactly when the texts before
  // them compare equal; otherwise it ends where the whole names differ.
  const size_t dotA = a.rfind('.'), dotB = b.rfind('.');
  if (dotA != a.npos && dotB != b.npos &&
      CompareListingText(a.substr(0, dotA), b.substr(0, dotB), numericRuns) == 0)
    return 0;
  return CompareListingText(a, b, numericRuns);
}

size_t DisplayWidth(std::string_view text) {
  size_t cells = 0;
  for (size_t i = 0; i < text.size();) cells += NextCharacterCells(text, i);
  return cells;
}

std::string_view FitColumns(std::string_view text, size_t columns) {
  size_t used = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    used += NextCharacterCells(text, i);
    if (used > columns) return text.substr(0, start);
  }
  return text;
}

void AppendPadded(std::string& line, std::string_view text, size_t columns) {
  line += text;
  const size_t width = DisplayWidth(text);
  if (width < columns) line.append(columns - width, ' ');
}

std::string OutputCharacter(char32_t character, char32_t instead) {
  std::string text;
  const int page = CurrentCodePage();
  const bool terminal = IsConsole(kStdOut) && !ActiveFrontEnd().WindowFrontEndActive();
  if (page == kCodePageUtf8 || terminal) {
    AppendUtf8(text, character);
    return text;
  }
  int byte = UnicodeToCodePage(page, character);
  if (byte < 0) byte = UnicodeToCodePage(page, instead);
  if (byte >= 0) text += static_cast<char>(byte);
  return text;
}

std::vector<DirColour> ParseDirColours(std::string_view list) {
  constexpr size_t kPatternLength = 29, kColourLength = 30;
  std::vector<DirColour> colours;
  size_t waiting = 0;  // patterns at the end of `colours` still without a colour
  size_t i = 0;
  while (i < list.size()) {
    const char c = list[i];
    if (c == ' ' || c == '\t' || c == ';') {
      ++i;
      continue;
    }
    if (c == ':') {
      // The colour text runs to the next ';'.
      const size_t end = std::min(list.find(';', i + 1), list.size());
      const std::string_view text = list.substr(i + 1, std::min(end - i - 1, kColourLength));
      const ParsedColor parsed = ParseColor(text);
      int attribute = -1;
      if (parsed.foreground >= 0)
        attribute =
            (parsed.background >= 0 ? parsed.background * 16 : kKeepBackground) + parsed.foreground;
      for (size_t k = colours.size() - waiting; k < colours.size(); ++k)
        colours[k].attribute = attribute;
      waiting = 0;
      i = end;
      continue;
    }
    size_t end = i;
    while (end < list.size() && list[end] != ' ' && list[end] != '\t' && list[end] != ':' &&
           list[end] != ';')
      ++end;
    colours.push_back(
        {std::string(list.substr(i, std::min(end - i, kPatternLength))), kKeepBackground + kWhite});
    ++waiting;
    i = end;
  }
  return colours;
}

int DirColourFor(const std::vector<DirColour>& colours, std::string_view name,
                 uint32_t attributes) {
  const size_t dot = name.rfind('.');
  const std::string_view extension = dot == name.npos ? std::string_view() : name.substr(dot + 1);
  for (const DirColour& colour : colours) {
    if (MatchWildcard(colour.pattern, extension, true) == 0) return colour.attribute;
    if (colour.pattern.size() <= 3) continue;
    for (const AttributeWord& word : kAttributeWords)
      if (EqualsNoCase(colour.pattern, word.word) && (attributes & word.bit))
        return colour.attribute;
  }
  return -1;
}

}  // namespace crvn
