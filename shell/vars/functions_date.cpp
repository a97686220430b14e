// The date and time functions, on the day numbers of dates.h (day 0 is
// 1 January 1980) and the country's date and time forms.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"
#include "shell/vars/dates.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_text.h"

namespace crvn::dates {

namespace {

constexpr int kInvalid = platform::kErrorInvalidParameter;
constexpr char kWeekdays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A text that DateToDays takes as a day count: a sign first, or digits only.
bool IsDayCount(std::string_view text) {
  if (text.empty()) return false;
  if (text[0] == '+' || text[0] == '-') return true;
  for (const char c : text)
    if (c < '0' || c > '9') return c == ',' || c == '@' || c == ']';
  return true;
}

// The day number of a date text (today when it is empty). 0 or the error.
int DayNumber(std::string_view arguments, int& days) {
  std::string text(TrimBlanks(arguments));
  if (IsDayCount(text)) {
    // A count beyond what a day number holds is no day at all.
    std::string_view count = text;
    int64_t value = 0;
    if (ScanInteger(count, value) && (value < INT32_MIN || value > INT32_MAX)) return kInvalid;
  }
  return DateToDays(text, days);
}

int Weekday(int days) { return ((days + 2) % 7 + 7) % 7; }

// Hours, minutes and seconds as "%u%*c%u%*c%u" reads them: the numbers
// separated by any one character; the ones not given are 0. False when
// there is no number, or for hours above `maxHours`, minutes or seconds
// of 60 or more.
bool ReadTime(std::string_view text, int64_t maxHours, int64_t& hours, int64_t& minutes,
              int64_t& seconds) {
  hours = minutes = seconds = 0;
  if (!ScanInteger(text, hours)) return false;
  if (!text.empty()) {
    text.remove_prefix(1);
    if (ScanInteger(text, minutes) && !text.empty()) {
      text.remove_prefix(1);
      ScanInteger(text, seconds);
    }
  }
  return hours >= 0 && hours <= maxHours && minutes >= 0 && minutes < 60 && seconds >= 0 &&
         seconds < 60;
}

// The three fields of a date as written, by the country's order.
int DateFields(std::string_view arguments, unsigned& month, unsigned& day, unsigned& year) {
  return ParseDate(arguments, month, day, year) < 3 ? kMsgInvalidDate : 0;
}

}  // namespace

int Date(std::string_view arguments, std::string& result) {
  int days = 0;
  if (const int rc = DayNumber(arguments, days); rc != 0) return rc;
  result = std::to_string(days);
  return 0;
}

int Day(std::string_view arguments, std::string& result) {
  unsigned month = 0, day = 0, year = 0;
  if (const int rc = DateFields(arguments, month, day, year); rc != 0) return rc;
  result = std::to_string(day);
  return 0;
}

int Month(std::string_view arguments, std::string& result) {
  unsigned month = 0, day = 0, year = 0;
  if (const int rc = DateFields(arguments, month, day, year); rc != 0) return rc;
  result = std::to_string(month);
  return 0;
}

int Year(std::string_view arguments, std::string& result) {
  unsigned month = 0, day = 0, year = 0;
  if (const int rc = DateFields(arguments, month, day, year); rc != 0) return rc;
  result = std::to_string(year);
  return 0;
}

int Doy(std::string_view arguments, std::string& result) {
  int days = 0, year = 0, month = 0, day = 0;
  if (const int rc = DayNumber(arguments, days); rc != 0) return rc;
  if (const int rc = DaysToDate(days, year, month, day); rc != 0) return rc;
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int number = kDaysBefore[month - 1] + day;
  if (month > 2 && year % 4 == 0) ++number;
  result = std::to_string(number);
  return 0;
}

int Dow(std::string_view arguments, std::string& result) {
  int days = 0;
  if (const int rc = DayNumber(arguments, days); rc != 0) return rc;
  result = kWeekdays[Weekday(days)];
  return 0;
}

int Dowi(std::string_view arguments, std::string& result) {
  int days = 0;
  if (const int rc = DayNumber(arguments, days); rc != 0) return rc;
  result = std::to_string(Weekday(days) + 1);
  return 0;
}

int MakeDate(std::string_view arguments, std::string& result) {
  int64_t days = 0;
  if (!ScanInteger(arguments, days) || days < 0 || days > INT32_MAX) return kInvalid;
  int year = 0, month = 0, day = 0;
  if (const int rc = DaysToDate(static_cast<int>(days), year, month, day); rc != 0) return rc;
  result = FormatDate(month, day, year);
  if (!result.empty() && result[0] == ' ') result[0] = '0';
  return 0;
}

int Time(std::string_view arguments, std::string& result) {
  int64_t hours = 0, minutes = 0, seconds = 0;
  if (!ReadTime(arguments, 24, hours, minutes, seconds)) return kMsgInvalidTime;
  result = std::to_string(hours * 3600 + minutes * 60 + seconds);
  return 0;
}

int MakeTime(std::string_view arguments, std::string& result) {
  int64_t seconds = 0;
  if (!ScanInteger(arguments, seconds) || seconds < 0 || seconds >= 86400) return kInvalid;
  const char separator = gCountry.timeSeparator;
  FormatText(result, "%02u%c%02u%c%02u", seconds / 3600, separator, seconds / 60 % 60, separator,
             seconds % 60);
  return 0;
}

int MakeAge(std::string_view arguments, std::string& result) {
  const size_t comma = FindArgumentComma(arguments);
  int days = 0, year = 0, month = 0, day = 0;
  if (const int rc = DayNumber(arguments.substr(0, comma), days); rc != 0) return rc;
  if (const int rc = DaysToDate(days, year, month, day); rc != 0) return rc;
  int64_t hours = 0, minutes = 0, seconds = 0;
  if (comma != std::string_view::npos &&
      !ReadTime(arguments.substr(comma + 1), 23, hours, minutes, seconds))
    return kMsgInvalidTime;
  // The year counted from 1900 (80 is 1980).
  const uint32_t date = static_cast<uint32_t>(((year - 80) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hours << 11) | (minutes << 5) | (seconds / 2));
  result = std::to_string((date << 16) | time);
  return 0;
}

int Timer(std::string_view arguments, std::string& result) {
  int64_t number = 0;
  if (!ScanInteger(arguments, number) || number < 1 || number > kStopwatches) return kInvalid;
  result = FormatElapsed(static_cast<int>(number - 1));
  return 0;
}

}  // namespace crvn::dates
