#include "shell/files/dir_format.h"

#include <algorithm>
#include <iterator>

#include "platform/dirs.h"
#include "shell/base/ascii.h"
#include "shell/base/colors.h"
#include "shell/base/format.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/console/cell_width.h"
#include "shell/console/codepage.h"
#include "shell/console/screen.h"
#include "shell/files/wildcard.h"

namespace crvn {

namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr int kWhite = 7;

// Reads the UTF-8 character at text[i] into c and moves i past it; false
// (i moved one byte) for a byte that is no part of a well-formed character.
bool DecodeNext(std::string_view text, size_t& i, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF5 ? 0
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC2 ? 2
                                       : 0;
  bool whole = length != 0 && i + length <= text.size();
  c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; whole && k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    whole = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates are no characters either.
  if (whole && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                (length == 4 && (c < 0x10000 || c > 0x10FFFF))))
    whole = false;
  i += whole ? length : 1;
  return whole;
}

// The cells of the character at text[i] (a byte that is no part of a UTF-8
// character takes one), and i moved past it.
size_t NextCharacterCells(std::string_view text, size_t& i) {
  char32_t c;
  if (!DecodeNext(text, i, c)) return 1;
  return static_cast<size_t>(CharacterCells(c));
}

// The lower case of one character, the other way round from the matcher's
// NationalUpper: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
char32_t NationalLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: pairs of upper and lower
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

char32_t ChangeCase(char32_t c, bool upper) { return upper ? NationalUpper(c) : NationalLower(c); }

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

std::string ListingCase(std::string_view text, bool upper) {
  std::string changed;
  changed.reserve(text.size());
  const int page = CurrentCodePage();
  if (page != kCodePageUtf8) {
    // A byte is a character of the page.
    for (const char byte : text) {
      const auto b = static_cast<uint8_t>(byte);
      const int back = UnicodeToCodePage(page, ChangeCase(CodePageToUnicode(page, b), upper));
      changed += static_cast<char>(back >= 0 ? back : b);
    }
    return changed;
  }
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    char32_t c;
    if (DecodeNext(text, i, c))
      AppendUtf8(changed, ChangeCase(c, upper));
    else
      changed += text[start];
  }
  return changed;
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
