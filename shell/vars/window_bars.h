#pragma once
// What the window's tool bar, status bar and printout show, apart from how
// the window draws it: the buttons of the section Buttons, the status bar's
// fields and their places, and the pages of a printout. The window front end
// measures texts with its fonts and draws; everything decided here is plain
// data, so that it is the same for any front end.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace crvn {

// ---- The tool bar ----

constexpr int kToolBarButtons = 24;

// A button: key Bn of the section Buttons, "mode,label,command". Mode 0
// types the command into the line, 1 types and runs it, 2 runs it unseen.
struct ToolBarEntry {
  int mode = 0;
  std::string label;
  std::string command;
  bool operator==(const ToolBarEntry&) const = default;
};
using ToolBarEntries = std::array<std::optional<ToolBarEntry>, kToolBarButtons>;

// One value; nothing for an empty value or one that is not a button (no
// mode of 0 to 2 followed by a comma).
std::optional<ToolBarEntry> ParseToolBarButton(std::string_view value);
// The keys B1 to B24 of the section Buttons of an INI file.
ToolBarEntries ReadToolBarButtons(const std::string& iniFile);

// The live buttons the window's tool bar shows: read from the INI file in
// use the first time they are asked for, then as last set.
const ToolBarEntries& CurrentToolBarButtons();
void SetCurrentToolBarButtons(const ToolBarEntries& entries);

// Where each button goes, from x = 2: as wide as its label's text plus 10,
// each after the previous one, a missing button leaving a gap of 14. Only
// the buttons there are get a slot.
struct ToolBarSlot {
  int button = 0;  // 0 to 23
  int x = 0;
  int width = 0;
};
std::vector<ToolBarSlot> LayOutToolBar(const ToolBarEntries& entries,
                                       const std::function<int(std::string_view)>& textWidth);
// A button's height and the bar's, from the font's line height.
constexpr int ToolButtonHeight(int lineHeight) { return lineHeight + 6; }
constexpr int ToolBarHeight(int lineHeight, int border) { return lineHeight + 2 * border + 8; }

// ---- The status bar ----

enum StatusField { kStatusDate, kStatusTime, kStatusSwap, kStatusCaps, kStatusNum };
constexpr int kStatusFields = 5;
using StatusTexts = std::array<std::string, kStatusFields>;

// The texts each field is measured by.
const StatusTexts& StatusSamples();
// The field texts at a time of day: the date in the shell's short form, the
// time ("13:05:07", or " 1:05:07p" on a 12-hour clock, 0 o'clock as 12), the
// used swap ("Swap:  1,234,567", empty when none), Caps and Num while on.
StatusTexts StatusBarTexts(const platform::LocalTime& now, uint64_t usedSwapBytes, bool capsLock,
                           bool numLock);
// The status bar's time text alone, with the country's separator.
std::string StatusTime(int hour, int minute, int second, bool twelveHour, char separator);
// The swap in use now, summed over the system's swap areas.
uint64_t UsedSwapBytes();

// The fields' left edges and widths from their samples' widths: each field
// the width of its sample plus 4, the first 9 pixels in, then gaps of 9, 18,
// 18 and 9 pixels.
struct StatusSlot {
  int x = 0;
  int width = 0;
};
std::array<StatusSlot, kStatusFields> LayOutStatusBar(std::span<const int, kStatusFields> widths);
constexpr int StatusBarHeight(int lineHeight, int border) { return lineHeight + 2 * border + 10; }

// ---- Printing ----

// "title   date  time", the title cut at 127 bytes: the first line of every
// page and the document's name.
std::string PrintHeader(std::string_view title, std::string_view date, std::string_view time);

// The text lines of a printout split into pages of `linesPerPage` lines:
// the header and a blank line, then up to linesPerPage - 2 text lines (at
// least one, however small the page). Each copy begins on a page of its
// own. A page is a list of indexes into `lines`.
std::vector<std::vector<size_t>> PaginateLines(size_t lineCount, int linesPerPage, int copies);

}  // namespace crvn
