/*
 * Small byte-wise helpers for words, digits and ON/OFF, plus console printing and the beep. The
 * helpers keep no state of their own. PrintPaged cuts its text into screen lines and, after
 * writing each, asks the gPagerCountLine hook whether to go on, so a refusal leaves the rest
 * unprinted.
 */
#include "shell/base/text.h"

#include <algorithm>

#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/settings.h"

namespace crvn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Beep lengths are counted in clock ticks of 54 ms.
constexpr unsigned kMillisecondsPerTick = 54;

constexpr int kTabWidth = 8;

}  // namespace

bool (*gPagerCountLine)() = nullptr;

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string FirstWord(std::string_view text) { return GetArgument(text, 0, 0); }

bool AllDigits(std::string_view text) {
  // Without a delimiter find_first_of gives npos and the whole text is kept. "12,5" is tested as
  // "12"; "@5" leaves nothing and fails.
  text = text.substr(0, text.find_first_of(",@]"));
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

int ParseOnOff(std::string_view text) {
  text = TrimBlanks(text);
  if (EqualsNoCase(text, "ON")) return 1;
  if (EqualsNoCase(text, "OFF")) return 0;
  return -1;
}

bool PrintPaged(std::string_view text) {
  // Redirected output is written whole, and the pager is not asked.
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
      // At column 10 a tab adds 8 - 2 = 6 and lands on 16.
      column += kTabWidth - column % kTabWidth;
    } else if (c == '\r') {
      column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;  // a UTF-8 continuation byte takes no column of its own
    }
    if (column < width) continue;
    // The continuation bytes still to come belong to the character just counted; taking them here
    // keeps a UTF-8 sequence from being split between two parts.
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
  // The default length of 2 ticks gives 108 ms.
  frontEnd.Sound(Settings().beepFrequency, Settings().beepLength * kMillisecondsPerTick);
}

}  // namespace crvn
