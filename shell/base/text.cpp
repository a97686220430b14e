#include "shell/base/colors.h"
#include "shell/base/text.h"

#include <algorithm>

#include "platform/clock.h"
#include "shell/base/settings.h"
#include "shell/base/brk.h"
#include "shell/base/arguments.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/country.h"

namespace crvn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Beep lengths are counted in clock ticks of 54 ms.
constexpr unsigned kMillisecondsPerTick = 54;

constexpr int kTabWidth = 8;

uint32_t gRandomState = 1;
bool gRandomSeeded = false;

}  // namespace

bool (*gPagerCountLine)() = nullptr;

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void UpperText(std::string& text) {
  for (char& c : text) c = UpperChar(c);
}

bool IsDelimiter(char c) { return c == '\0' || c == ' ' || c == '\t' || c == ','; }

void StripLeading(std::string& text, std::string_view set) {
  text.erase(0, std::min(text.find_first_not_of(set), text.size()));
}

void StripTrailing(std::string& text, std::string_view set) {
  const size_t last = text.find_last_not_of(set);
  text.resize(last == std::string::npos ? 0 : last + 1);
}

void InsertText(std::string& text, std::string_view prefix) { text.insert(0, prefix); }

size_t FindText(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return std::string_view::npos;
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (EqualsNoCase(text.substr(i, part.size()), part)) return i;
  return std::string_view::npos;
}

char LastChar(std::string_view text) { return text.empty() ? '\0' : text.back(); }

std::string FirstWord(std::string_view text) { return GetArgument(text, 0, 0); }

void DropWords(std::string& text, int count) {
  if (count <= 0) return;
  bool found = false;
  size_t start = 0;
  GetArgument(text, count, 0, &found, &start);
  if (found) {
    text.erase(0, start);
  } else {
    text.clear();
  }
}

std::string LastArgument(std::string_view text, int* count) {
  std::string last;
  int index = 0;
  for (;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    last = std::move(argument);
  }
  if (count) *count = index;
  return last;
}

void CollapseBlanks(std::string& text, std::string_view set) {
  std::string result;
  result.reserve(text.size());
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted || c == '"' || set.find(c) == std::string_view::npos) {
      result += c;
      continue;
    }
    while (!result.empty() && IsBlank(result.back())) result.pop_back();
    result += c;
    while (i + 1 < text.size() && IsBlank(text[i + 1])) ++i;
  }
  text = std::move(result);
}

bool IsNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  bool digits = false, decimal = false;
  for (char c : text) {
    if (IsDigit(c)) {
      digits = true;
    } else if (c == gCountry.decimal && !decimal) {
      decimal = true;
    } else {
      return false;
    }
  }
  return digits;
}

bool AllDigits(std::string_view text) {
  text = text.substr(0, text.find_first_of(",@]"));
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

void GroupThousands(std::string& text) {
  if (gCountry.thousands == '\0') return;
  const size_t begin = text.find_first_of("0123456789");
  if (begin == std::string::npos) return;
  size_t end = begin;
  while (end < text.size() && IsDigit(text[end])) ++end;
  while (end > begin + 3) {
    end -= 3;
    text.insert(end, 1, gCountry.thousands);
  }
}

bool IsShortName(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  if (name.find_first_of(" \t,|=<>") != std::string_view::npos) return false;
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name.size() <= 8;
  if (name.find('.', dot + 1) != std::string_view::npos) return false;
  return dot <= 8 && name.size() - dot - 1 <= 3;
}

int ParseOnOff(std::string_view text) {
  text = TrimBlanks(text);
  if (EqualsNoCase(text, "ON")) return 1;
  if (EqualsNoCase(text, "OFF")) return 0;
  return -1;
}

int ColourAttribute(std::string& text) {
  const ParsedColor colour = ParseColor(text);
  if (colour.foreground < 0 || colour.background < 0) return -1;
  text = std::string(colour.rest);
  return colour.background * 16 + colour.foreground;
}

bool PrintPaged(std::string_view text) {
  if (!IsConsole(kStdOut)) {
    PutText(text);
    NewLine();
    return true;
  }
  const int width = std::max(ConsoleWidth(), 1);
  size_t start = 0;
  // Prints text[start, end) (with the final line end when `lineEnd`) and lets
  // the pager count it.
  auto part = [&](size_t end, bool lineEnd) {
    std::string line(text.substr(start, end - start));
    if (lineEnd) line += '\n';
    PutText(line);
    start = end;
    return gPagerCountLine == nullptr || gPagerCountLine();
  };

  int column = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c == '\n') {
      column = 0;
      if (!part(i, i == text.size())) return false;
      continue;
    }
    if (c == '\t') {
      column += kTabWidth - column % kTabWidth;
    } else if (c == '\r') {
      column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;  // a UTF-8 continuation byte takes no column of its own
    }
    if (column < width) continue;
    column = 0;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    const bool lineFeed = i < text.size() && text[i] == '\n';
    if (lineFeed) ++i;
    if (!part(i, lineFeed && i == text.size())) return false;
  }
  if (start < text.size() || text.empty()) return part(text.size(), true);
  return true;
}

void Beep() {
  PumpMessages(false);
  FrontEnd& frontEnd = ActiveFrontEnd();
  if (IsConsole(kStdIn)) frontEnd.DiscardTypeAhead();
  frontEnd.Sound(Settings().beepFrequency, Settings().beepLength * kMillisecondsPerTick);
}

void SeedRandom(uint32_t state) {
  gRandomState = state;
  gRandomSeeded = true;
}

int64_t RandomBetween(int64_t low, int64_t high) {
  if (!gRandomSeeded) {
    const platform::LocalTime now = platform::Now();
    SeedRandom(gRandomState * static_cast<uint32_t>(now.hundredths * now.second));
  }
  const uint32_t next = gRandomState * 214013u + 2531011u;
  gRandomState = (next << 16) | (next >> 16);
  const uint32_t range =
      static_cast<uint32_t>(static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1);
  return low + (range == 0 ? gRandomState : gRandomState % range);
}

}  // namespace crvn
