/*
 * Converts dates between text, separate numbers and a count of days from 1 January 1980, formats
 * the current date and time, and keeps the stopwatches' start times. Typed text goes through one
 * scanner of three numbers; the date parser then assigns them to month, day and year in the
 * country's order, and the day count is built from that. Order and separators are read from
 * `gCountry` at every call, so the country settings must be loaded first. A stopwatch stores a
 * time of day without a date, which limits what it can measure to less than 24 hours.
 */
#include "shell/vars/dates.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/errors.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"

namespace crvn {

// `month` must be at least 1, as it indexes the table after 1 is subtracted. The century rule
// makes 2000 a leap year and 2100 not.
int MonthLength(int month, int year) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && leap) return 29;
  return kLengths[(month - 1) % 12];
}

namespace {
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by `gCountry.dateOrder`.
constexpr const char* kDateOrders[] = {"mm-dd-yy", "dd-mm-yy", "yy-mm-dd"};

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;
// 120 years of 365 days plus 30 leap days are 43830 days, numbered from 0.
constexpr int kLastDay = 43829;  // 31 December 2099

Stopwatch gStopwatches[kStopwatches];

// One unsigned number as the C library scans it: blanks, an optional sign,
// at least one digit. False when there is no number.
bool ScanNumber(std::string_view text, size_t& at, unsigned& value) {
  while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) ++at;
  // A separate position, so that a sign without digits behind it is not consumed; `at` moves past
  // the number on success alone.
  size_t p = at;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || !isdigit(static_cast<unsigned char>(text[p]))) return false;
  uint64_t number = 0;
  // Digits beyond the 32-bit range are still consumed but no longer added, so the 64-bit sum
  // cannot overflow; the result is then held at the maximum.
  for (; p < text.size() && isdigit(static_cast<unsigned char>(text[p])); ++p)
    if (number <= UINT32_MAX) number = number * 10 + static_cast<unsigned>(text[p] - '0');
  if (number > UINT32_MAX) number = UINT32_MAX;
  value = static_cast<unsigned>(number);
  // A negative number wraps around: -1 becomes 4294967295, which DateToDays refuses as out of
  // range.
  if (negative) value = 0u - value;
  at = p;
  return true;
}

// One separator: blanks, then exactly one non-blank character.
bool ScanSeparator(std::string_view text, size_t& at) {
  while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at >= text.size()) return false;
  // Whatever character stands here is taken, so the `-` in `3-15-94` is a separator and not the
  // sign of 15.
  ++at;
  return true;
}

}  // namespace

const char* DateOrderName() {
  const int order = gCountry.dateOrder;
  return kDateOrders[order >= 0 && order <= 2 ? order : 0];
}

// Returns how many numbers were read before the first gap; the places not reached keep the
// caller's values.
int ScanThreeNumbers(std::string_view text, unsigned (&numbers)[3]) {
  int count = 0;
  size_t at = 0;
  while (count < 3) {
    if (count > 0 && !ScanSeparator(text, at)) break;
    if (!ScanNumber(text, at, numbers[count])) break;
    ++count;
  }
  return count;
}

int ParseDate(std::string_view text, unsigned& month, unsigned& day, unsigned& year) {
  unsigned numbers[3] = {0, 0, 0};
  const int count = ScanThreeNumbers(text, numbers);
  // Each entry points to the field that the number at that position belongs to. With order 1,
  // `15-3-94` gives day 15, month 3, year 94.
  unsigned* places[3] = {&month, &day, &year};
  if (gCountry.dateOrder == 1) {
    places[0] = &day;
    places[1] = &month;
  } else if (gCountry.dateOrder != 0) {
    places[0] = &year;
    places[1] = &month;
    places[2] = &day;
  }
  for (int i = 0; i < count; ++i) *places[i] = numbers[i];
  return count;
}

// An empty text means today, a plain or signed number is returned as a count, and the rest is read
// as a date. On failure `days` is 0.
int DateToDays(std::string& text, int& days) {
  days = 0;
  unsigned year = 80, month = 1, day = 1;
  if (text.empty()) {
    const platform::LocalTime now = platform::Now();
    year = static_cast<unsigned>(now.year);
    month = static_cast<unsigned>(now.month);
    day = static_cast<unsigned>(now.day);
  } else {
    size_t digits = 0;
    while (digits < text.size() && isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // What follows the leading digits decides: `45` and `45,` are counts, while `3-15-94` stops at
    // `-` and is a date.
    const bool count = text[0] == '+' || text[0] == '-' || digits == text.size() ||
                       text[digits] == ',' || text[digits] == '@' || text[digits] == ']';
    if (count) {
      days = static_cast<int>(strtol(text.c_str(), nullptr, 10));
      // This changes the caller's text: `45` becomes `+5`, its first digit overwritten, so the
      // number must be taken from `days`.
      if (isdigit(static_cast<unsigned char>(text[0]))) text[0] = '+';
      return 0;
    }
    if (ParseDate(text, month, day, year) < 3) return kMsgInvalidDate;
  }
  // 79 becomes 2079 and 80 becomes 1980; a year from 100 up is taken as written.
  if (year < 80)
    year += 2000;
  else if (year < 100)
    year += 1900;
  // A month or day of 0 is refused too: it would name a day of another month.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < static_cast<unsigned>(kFirstYear) ||
      year > static_cast<unsigned>(kLastYear))
    return kMsgInvalidDate;
  int total = 0;
  // Dividing by 4 is enough here, because the one century year in the range, 2000, is a leap year.
  for (int y = kFirstYear; y < static_cast<int>(year); ++y) total += y % 4 == 0 ? 366 : 365;
  for (int m = 1; m < static_cast<int>(month); ++m) total += MonthLength(m, static_cast<int>(year));
  days = total + static_cast<int>(day) - 1;
  return 0;
}

// The reverse of DateToDays, taking off whole months until the rest fits in one: 60 less 31 less
// 29 leaves 0, which is 1 March 1980. The outputs are untouched on an error.
int DaysToDate(int days, int& year, int& month, int& day) {
  if (days < 0 || days > kLastDay) return platform::kErrorInvalidParameter;
  int y = kFirstYear, m = 1;
  while (days >= MonthLength(m, y)) {
    days -= MonthLength(m, y);
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  // Counted from 1900, so 2005 comes out as 105; FormatDate reduces that to 05.
  year = y - 1900;
  month = m;
  day = days + 1;
  return 0;
}

// The index is not checked here or in the functions below; it must be below `kStopwatches`.
Stopwatch& StopwatchAt(int index) { return gStopwatches[index]; }

void StartStopwatch(int index) {
  const platform::LocalTime now = platform::Now();
  Stopwatch& watch = gStopwatches[index];
  watch.running = true;
  watch.hours = now.hour;
  watch.minutes = now.minute;
  watch.seconds = now.second;
  watch.hundredths = now.hundredths;
}

std::string FormatElapsedBetween(const Stopwatch& start, const platform::LocalTime& now) {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  if (start.running) {
    hours = now.hour - start.hours;
    minutes = now.minute - start.minutes;
    seconds = now.second - start.seconds;
    hundredths = now.hundredths - start.hundredths;
    // Borrowing runs from the smallest unit up, since each step can make the next one negative.
    // From 23:59:50.80 to 0:00:10.20 the hours end at -24 and are brought back to 0, giving 19.40
    // seconds.
    if (hundredths < 0) {
      hundredths += 100;
      --seconds;
    }
    if (seconds < 0) {
      seconds += 60;
      --minutes;
    }
    if (minutes < 0) {
      minutes += 60;
      --hours;
    }
    if (hours < 0) hours += 24;
  }
  std::string text;
  FormatText(text, "%u%c%02u%c%02u%c%02u", hours, gCountry.timeSeparator, minutes,
             gCountry.timeSeparator, seconds, gCountry.decimal, hundredths);
  return text;
}

std::string FormatElapsed(int index) {
  const Stopwatch& watch = gStopwatches[index];
  // A stopped watch shows zeros, so the elapsed time must be formatted before `running` is
  // cleared, as CmdTimer does.
  if (!watch.running) return FormatElapsedBetween(watch, platform::LocalTime());
  return FormatElapsedBetween(watch, platform::Now());
}

std::string FormatDate(int month, int day, int year) {
  // Accepts a full year as well as one counted from 1900.
  year %= 100;
  int first = month, second = day, third = year;
  if (gCountry.dateOrder == 1) {
    first = day;
    second = month;
  } else if (gCountry.dateOrder == 2) {
    first = year;
    second = month;
    third = day;
  }
  std::string text;
  FormatText(text, "%2u%c%02u%c%02u", first, gCountry.dateSeparator, second, gCountry.dateSeparator,
             third);
  return text;
}

std::string FormatLongDate(int form) {
  const platform::LocalTime now = platform::Now();
  if (form == 1) return FormatDate(now.month, now.day, now.year);
  std::string text;
  const char* weekday = kWeekdays[now.weekday % 7];
  const char* month = kMonths[(now.month - 1) % 12];
  if (gCountry.dateOrder == 1)
    FormatText(text, "%s  %u %s %4u", weekday, now.day, month, now.year);
  else
    FormatText(text, "%s  %s %u, %4u", weekday, month, now.day, now.year);
  return text;
}

std::string FormatTime(int clock) {
  const platform::LocalTime now = platform::Now();
  int hour = now.hour;
  const char* mark = "";
  if (clock == 0) {
    // The mark is chosen before the hour is changed: 0 becomes 12a, 12 stays 12p and 13 becomes
    // 1p.
    mark = hour >= 12 ? "p" : "a";
    if (hour == 0) hour = 12;
    if (hour > 12) hour -= 12;
  }
  std::string text;
  FormatText(text, "%2u%c%02u%c%02u%s", hour, gCountry.timeSeparator, now.minute,
             gCountry.timeSeparator, now.second, mark);
  return text;
}

}  // namespace crvn
