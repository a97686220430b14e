// Internal variables. One table of names (without the leading `_`), kept in
// ASCII order of the lower-cased names so that a lookup is a binary search;
// the order is checked when the shell is compiled.
//
// Linux equivalents: the directory names are Linux paths (no drive letters,
// so `_disk` is empty and `_cwp` equals `_cwd`), the power values come from
// /sys/class/power_supply, the process type is "PM" in the shell's window and
// "AVIO" (a text-mode window) otherwise, and the screen size in pixels is 0 by
// 0 without the window. `_monitor` is always "color" and `_video` names the
// display in reach: "wayland", "x11" or "text".

#include "shell/vars/internal_vars.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/io.h"
#include "platform/power.h"
#include "platform/process.h"
#include "shell/base/batch_context.h"
#include "shell/base/country.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/console/codepage.h"
#include "shell/console/keys.h"
#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"
#include "shell/console/screen_view.h"
#include "shell/vars/dates.h"
#include "shell/vars/log.h"

namespace crvn {

namespace {

using Value = std::optional<std::string>;
using Compute = Value (*)();

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Ordering of names with ASCII case ignored: <0, 0, >0.
constexpr int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Value Number(int64_t n) { return std::to_string(n); }

// A leading blank of a two-digit field becomes 0.
std::string ZeroLead(std::string text) {
  if (!text.empty() && text[0] == ' ') text[0] = '0';
  return text;
}

// ---- the shell and its options

Value ShellVersion() { return ShellVersionText(); }
Value SystemVersion() { return SystemVersionText(); }
Value LastResult() { return Number(gShell.LastCommandResultCopy); }
Value Ansi() { return Number(gOptions->ANSI); }
Value Boot() { return std::string(1, static_cast<char>(gOptions->BootDrive)); }
Value CursorInsert() { return Number(gOptions->CursorIns); }
Value CursorOverType() { return Number(gOptions->CursorOver); }
Value Country() { return Number(gCountry.countryCode); }
Value DescriptionFile() {
  const std::string_view name = gOptions->Text(gOptions->DescriptionName);
  return std::string(name.empty() ? "DESCRIPT.ION" : name);
}
Value Dos() { return std::string("PM"); }
Value HistoryLog() { return gOptions->HistLogOn ? HistoryLogName() : std::string(); }
Value CommandLog() { return gOptions->LogOn ? CommandLogName() : std::string(); }
Value Mouse() { return std::string("1"); }
Value ShellNumber() { return Number(gOptions->ShellNumber); }
Value SystemError() { return Number(gShell.LastSystemError); }
Value Transient() { return Number(gShell.transient ? 1 : 0); }
Value CommandProcessor() { return std::string("CRVNOS2"); }
Value Title() { return gShell.currentTitle.substr(0, 63); }

// ---- batch files

Value BatchDepth() { return Number(CurrentBatch().Depth()); }
Value BatchLine() { return Number(BatchActive() ? CurrentBatch().LineNumber() : -1); }
Value BatchName() {
  if (!BatchActive()) return std::string();
  std::string name(CurrentBatch().Name());
  DisplayCase(name);
  return name;
}

// ---- directories and drives

Value Cwd() { return CurrentDir({}, false).value_or(std::string()); }
Value CwdSlash() {
  std::string directory = CurrentDir({}, false).value_or(std::string());
  if (directory.empty()) return directory;
  const char last = directory.back();
  if (last != '/' && last != '\\' && last != ':') directory += '/';
  return directory;
}
Value Disk() { return std::string(); }  // no drive letters
// No drive map: none of C to Z is present.
// Linux has no drive letters: like _disk, the last drive is empty.
Value LastDisk() { return std::string(); }

// ---- date and time: one reading of the clock per reference

Value Date() {
  const platform::LocalTime now = platform::Now();
  return ZeroLead(FormatDate(now.month, now.day, now.year));
}
Value Time() { return ZeroLead(FormatTime(1)); }
Value Day() { return Number(platform::Now().day); }
Value Month() { return Number(platform::Now().month); }
Value Year() { return Number(platform::Now().year); }
Value Hour() { return Number(platform::Now().hour); }
Value Minute() { return Number(platform::Now().minute); }
Value Second() { return Number(platform::Now().second); }
Value DayOfWeek() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return std::string(kDays[platform::Now().weekday % 7]);
}
Value DayOfWeekNumber() { return Number(platform::Now().weekday % 7 + 1); }
Value DayOfYear() {
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const platform::LocalTime now = platform::Now();
  int day = kDaysBefore[(now.month - 1) % 12] + now.day;
  if (now.month > 2 && now.year % 4 == 0) ++day;
  return Number(day);
}

// ---- the console

const char* const kColourNames[16] = {
    "Bla",     "Blu",     "Gre",     "Cya",     "Red",     "Mag",     "Yel",     "Whi",
    "Bri Bla", "Bri Blu", "Bri Gre", "Bri Cya", "Bri Red", "Bri Mag", "Bri Yel", "Bri Whi"};

// The colour attribute the console writes with: the last ANSI colour, else
// the colour of the cell under the cursor (0 there means the defaults).
int CurrentAttribute() {
  int attribute = ScreenAnsiAttribute();
  if (attribute < 0) {
    int row = 0, column = 0;
    ScreenGetXY(row, column);
    const std::vector<ScreenCell> cells = ScreenReadCells(row, column, 1);
    attribute = cells.empty() ? 0 : cells[0].attribute;
  }
  if (attribute == 0) attribute = TheScreen().DefaultColorsAttribute();
  return attribute & 0xFF;
}
Value Foreground() { return std::string(kColourNames[CurrentAttribute() & 0x0F]); }
Value Background() { return std::string(kColourNames[(CurrentAttribute() >> 4) & 0x0F]); }

Value CodePageNumber() { return Number(CurrentCodePage()); }
Value Columns() {
  return Number(ActiveFrontEnd().WindowFrontEndActive() ? ScreenWidth() : ConsoleWidth());
}
Value Rows() {
  return Number(ActiveFrontEnd().WindowFrontEndActive() ? ScreenLastVisibleRow() + 1
                                                        : ConsoleHeight());
}
Value Row() {
  int row = 0, column = 0;
  ScreenGetXY(row, column);
  return Number(row);
}
Value Column() {
  int row = 0, column = 0;
  ScreenGetXY(row, column);
  return Number(column);
}
Value KeyWaiting() { return Number(KeyAvailable() ? 1 : 0); }
Value Pipe() { return Number(platform::KindOf(0) == platform::HandleKind::Pipe ? 1 : 0); }

// The marked text of the window's view, in the current code page; lines end
// with CR LF. Nothing is marked without a window.
Value Selected() {
  std::string text;
  const ScreenView* view = ShownScreenView();
  if (!view) return text;
  const int codePage = CurrentCodePage();
  bool first = true;
  for (const std::u32string& line : view->SelectedLines()) {
    if (!first) text += "\r\n";
    first = false;
    for (const char32_t c : line) {
      if (codePage == kCodePageUtf8) {
        AppendUtf8(text, c);
      } else {
        const int byte = UnicodeToCodePage(codePage, c);
        text += static_cast<char>(byte < 0 ? '?' : byte);
      }
    }
  }
  return text;
}

Value XPixels() {
  int width = 0, height = 0;
  ActiveFrontEnd().DisplayPixels(width, height);
  return Number(width);
}
Value YPixels() {
  int width = 0, height = 0;
  ActiveFrontEnd().DisplayPixels(width, height);
  return Number(height);
}
Value ProcessType() { return std::string(ActiveFrontEnd().WindowFrontEndActive() ? "PM" : "AVIO"); }
Value Monitor() { return std::string("color"); }
Value Video() {
  if (ActiveFrontEnd().WindowFrontEndActive()) {
    const char* wayland = platform::ProcessEnv("WAYLAND_DISPLAY");
    return std::string(wayland != nullptr && *wayland != 0 ? "wayland" : "x11");
  }
  return std::string("text");
}

// ---- the machine and the process

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kX86 = true;
#else
constexpr bool kX86 = false;
#endif
// Every x86 processor the shell runs on is of the 686 class with an FPU.
Value Cpu() { return Number(686); }
Value Coprocessor() { return Number(kX86 ? 387 : 0); }
Value Pid() { return Number(platform::ProcessId()); }
Value ParentPid() { return Number(platform::ParentProcessId()); }
Value Sid() { return Number(platform::SessionId()); }

const char* AcLineText(int value) {
  return value == 0 ? "off-line" : value == 1 ? "on-line" : "unknown";
}
const char* BatteryText(int value) {
  static constexpr const char* kTexts[] = {"high", "low", "critical", "charging"};
  return value >= 0 && value < 4 ? kTexts[value] : "unknown";
}
Value ApmAc() {
  platform::PowerStatus status;
  if (!platform::QueryPowerStatus(status)) return std::string();
  return std::string(AcLineText(status.acLine));
}
Value ApmBattery() {
  platform::PowerStatus status;
  if (!platform::QueryPowerStatus(status)) return std::string();
  return std::string(BatteryText(status.battery));
}
Value ApmLife() {
  platform::PowerStatus status;
  if (!platform::QueryPowerStatus(status)) return std::string();
  if (status.lifePercent < 0 || status.lifePercent > 100) return std::string("unknown");
  return Number(status.lifePercent);
}

struct TableRow {
  std::string_view name;
  Compute compute;  // nullptr: recognised but not provided
};

// Sorted by lower-cased name; a null function means the name is recognised
// but not provided, and the lookup ends without a value.
constexpr TableRow kTable[] = {
    {"?", LastResult},
    {"alias", nullptr},
    {"ansi", Ansi},
    {"apmac", ApmAc},
    {"apmbatt", ApmBattery},
    {"apmlife", ApmLife},
    {"batch", BatchDepth},
    {"batchline", BatchLine},
    {"batchname", BatchName},
    {"bg", Background},
    {"boot", Boot},
    {"ci", CursorInsert},
    {"cmdproc", CommandProcessor},
    {"co", CursorOverType},
    {"codepage", CodePageNumber},
    {"column", Column},
    {"columns", Columns},
    {"country", Country},
    {"cpu", Cpu},
    {"cver", ShellVersion},
    {"cwd", Cwd},
    {"cwds", CwdSlash},
    {"cwp", Cwd},
    {"cwps", CwdSlash},
    {"date", Date},
    {"day", Day},
    {"disk", Disk},
    {"dname", DescriptionFile},
    {"dos", Dos},
    {"dosver", SystemVersion},
    {"dow", DayOfWeek},
    {"dowi", DayOfWeekNumber},
    {"doy", DayOfYear},
    {"dpmi", nullptr},
    {"dv", nullptr},
    {"env", nullptr},
    {"fg", Foreground},
    {"hlogfile", HistoryLog},
    {"hour", Hour},
    {"kbhit", KeyWaiting},
    {"kstack", nullptr},
    {"lastdisk", LastDisk},
    {"logfile", CommandLog},
    {"minute", Minute},
    {"monitor", Monitor},
    {"month", Month},
    {"mouse", Mouse},
    {"ndp", Coprocessor},
    {"pid", Pid},
    {"pipe", Pipe},
    {"ppid", ParentPid},
    {"ptype", ProcessType},
    {"row", Row},
    {"rows", Rows},
    {"second", Second},
    {"selected", Selected},
    {"shell", ShellNumber},
    {"sid", Sid},
    {"swapping", nullptr},
    {"syserr", SystemError},
    {"time", Time},
    {"transient", Transient},
    {"video", Video},
    {"win", nullptr},
    {"wintitle", Title},
    {"xpixels", XPixels},
    {"year", Year},
    {"ypixels", YPixels},
};

static_assert(std::size(kTable) == 68);
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const TableRow& a, const TableRow& b) {
                               return CompareIgnoringCase(a.name, b.name) < 0;
                             }) &&
                  std::adjacent_find(std::begin(kTable), std::end(kTable),
                                     [](const TableRow& a, const TableRow& b) {
                                       return CompareIgnoringCase(a.name, b.name) == 0;
                                     }) == std::end(kTable),
              "the internal variable table must be sorted without duplicates");

}  // namespace

std::optional<std::string> QueryInternalVariable(std::string_view name) {
  if (name == "?" || CompareIgnoringCase(name, "ERRORLEVEL") == 0)
    return std::to_string(static_cast<uint32_t>(gShell.ErrorLevel));
  if (name.empty() || name[0] != '_') return std::nullopt;
  name.remove_prefix(1);
  const auto* row = std::lower_bound(
      std::begin(kTable), std::end(kTable), name,
      [](const TableRow& r, std::string_view key) { return CompareIgnoringCase(r.name, key) < 0; });
  if (row == std::end(kTable) || CompareIgnoringCase(row->name, name) != 0) return std::nullopt;
  if (row->compute == nullptr) return std::nullopt;
  return row->compute();
}

}  // namespace crvn
