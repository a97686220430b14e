// The tool bar's buttons, the status bar's fields and the pages of a printout.

#include "shell/vars/window_bars.h"

#include <algorithm>
#include <charconv>

#include "platform/sysinfo.h"
#include "shell/base/ascii.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/state.h"
#include "shell/config/inifile.h"
#include "shell/vars/dates.h"

namespace crvn {

namespace {

// The tool bar and status bar measures share the unit of the text widths that callers supply.
constexpr int kToolBarStart = 2;
constexpr int kToolButtonPadding = 10;
constexpr int kToolBarGap = 14;
constexpr int kStatusStart = 9;
constexpr int kStatusPadding = 4;
// One gap fewer than there are fields, as none follows the last.
constexpr int kStatusGaps[kStatusFields - 1] = {9, 18, 18, 9};
constexpr size_t kHeaderTitleLimit = 127;

// The flag is kept apart from the entries so that a file without buttons is not read again on each
// request.
struct LiveButtons {
  bool read = false;
  ToolBarEntries entries;
};
LiveButtons gButtons;

}  // namespace

// Parses mode,label,command with a mode of 0 to 2. The comma after the mode is required, the
// command is optional. Only the first comma after the mode splits, so 1,Copy,copy a,b gives the
// label Copy and the command "copy a,b".
std::optional<ToolBarEntry> ParseToolBarButton(std::string_view value) {
  int mode = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mode);
  if (error != std::errc() || mode < 0 || mode > 2) return std::nullopt;
  std::string_view rest = value.substr(static_cast<size_t>(end - value.data()));
  if (rest.empty() || rest[0] != ',') return std::nullopt;
  rest.remove_prefix(1);
  ToolBarEntry entry;
  entry.mode = mode;
  const size_t comma = rest.find(',');
  // Without a second comma the length is npos, which takes the whole rest as the label.
  entry.label = std::string(rest.substr(0, comma));
  if (comma != std::string_view::npos) entry.command = std::string(rest.substr(comma + 1));
  return entry;
}

ToolBarEntries ReadToolBarButtons(const std::string& iniFile) {
  ToolBarEntries entries;
  if (iniFile.empty()) return entries;
  for (const auto& [key, value] : ReadIniSection(iniFile, "Buttons")) {
    if (key.size() < 2 || (key[0] != 'B' && key[0] != 'b')) continue;
    int number = 0;
    const auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), number);
    // The digits must reach the end of the key: B12 passes this test, B1x is skipped.
    if (error != std::errc() || end != key.data() + key.size()) continue;
    if (number < 1 || number > kToolBarButtons) continue;
    // Keys count from 1, the entries from 0. If a number occurs twice the later one wins, and a
    // value that does not parse leaves the button empty.
    entries[number - 1] = ParseToolBarButton(value);
  }
  return entries;
}

// Reads the ini file on the first call only. The reference is to the shared entries, so a later
// SetCurrentToolBarButtons shows through it.
const ToolBarEntries& CurrentToolBarButtons() {
  if (!gButtons.read) {
    gButtons.entries = ReadToolBarButtons(gShell.iniFileName);
    gButtons.read = true;
  }
  return gButtons.entries;
}

void SetCurrentToolBarButtons(const ToolBarEntries& entries) {
  gButtons.entries = entries;
  // Keeps a first read of the ini file from replacing the entries just set.
  gButtons.read = true;
}

// Empty buttons yield no slot but widen the space, so each slot carries its button index. With
// label widths 20 and 30 for buttons 0 and 2 and button 1 empty, the slots are at x 2, width 30,
// and x 46, width 40.
std::vector<ToolBarSlot> LayOutToolBar(const ToolBarEntries& entries,
                                       const std::function<int(std::string_view)>& textWidth) {
  std::vector<ToolBarSlot> slots;
  int x = kToolBarStart;
  for (int i = 0; i < kToolBarButtons; ++i) {
    if (!entries[i]) {
      x += kToolBarGap;
      continue;
    }
    const int width = textWidth(entries[i]->label) + kToolButtonPadding;
    slots.push_back({i, x, width});
    x += width;
  }
  return slots;
}

const StatusTexts& StatusSamples() {
  // The texts stand in the order of the status fields.
  static const StatusTexts samples = {"12-30-99", "13:33:33a", "Swap:  99,999,999", "Caps", "Num"};
  return samples;
}

std::string StatusTime(int hour, int minute, int second, bool twelveHour, char separator) {
  std::string text;
  if (!twelveHour) {
    FormatText(text, "%02d%c%02d%c%02d", hour, separator, minute, separator, second);
    return text;
  }
  // Taken before the hour is reduced, which would lose the half of the day. Hour 0 becomes 12 with
  // a, hour 12 stays 12 with p, and 13:05:09 becomes " 1:05:09p" with a leading blank.
  const char mark = hour >= 12 ? 'p' : 'a';
  hour %= 12;
  if (hour == 0) hour = 12;
  FormatText(text, "%2d%c%02d%c%02d%c", hour, separator, minute, separator, second, mark);
  return text;
}

StatusTexts StatusBarTexts(const platform::LocalTime& now, uint64_t usedSwapBytes, bool capsLock,
                           bool numLock) {
  StatusTexts texts;
  texts[kStatusDate] = FormatDate(now.month, now.day, now.year);
  texts[kStatusTime] =
      StatusTime(now.hour, now.minute, now.second, gCountry.twelveHour, gCountry.timeSeparator);
  // Fields with nothing to show, such as unused swap or a lock that is off, stay empty but keep
  // their index.
  if (usedSwapBytes > 0) FormatText(texts[kStatusSwap], "Swap:  %Lu", usedSwapBytes);
  if (capsLock) texts[kStatusCaps] = "Caps";
  if (numLock) texts[kStatusNum] = "Num";
  return texts;
}

uint64_t UsedSwapBytes() {
  uint64_t used = 0;
  for (const platform::SwapArea& area : platform::SwapAreas()) used += area.usedBytes;
  return used;
}

// Each field starts after the padded width of the one before plus its gap: if the first width is
// 50, its slot is at 9 with width 54 and the second starts at 9 + 54 + 9 = 72.
std::array<StatusSlot, kStatusFields> LayOutStatusBar(std::span<const int, kStatusFields> widths) {
  std::array<StatusSlot, kStatusFields> slots;
  int x = kStatusStart;
  for (int i = 0; i < kStatusFields; ++i) {
    slots[i] = {x, widths[i] + kStatusPadding};
    x += slots[i].width;
    if (i < kStatusFields - 1) x += kStatusGaps[i];
  }
  return slots;
}

std::string PrintHeader(std::string_view title, std::string_view date, std::string_view time) {
  std::string header;
  FormatText(header, "%s   %s  %s", title.substr(0, kHeaderTitleLimit), date, time);
  return header;
}

// Gives the line indexes of each page, one whole copy after another. Five lines at four lines per
// page leave two per page, so two copies give 0 1, 2 3, 4 and the same again, six pages. No lines
// or no copies give no pages.
std::vector<std::vector<size_t>> PaginateLines(size_t lineCount, int linesPerPage, int copies) {
  // Lines per page less the header and the blank line would be none or
  // negative on a tiny page, and printing would never end: a page always
  // takes a line.
  const size_t perPage = static_cast<size_t>(std::max(1, linesPerPage - 2));
  std::vector<std::vector<size_t>> pages;
  for (int copy = 0; copy < copies; ++copy) {
    for (size_t first = 0; first < lineCount; first += perPage) {
      std::vector<size_t>& page = pages.emplace_back();
      for (size_t i = first; i < std::min(lineCount, first + perPage); ++i) page.push_back(i);
    }
  }
  return pages;
}

}  // namespace crvn
