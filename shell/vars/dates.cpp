#include "shell/vars/dates.h"

#include "platform/clock.h"
#include "shell/core/format.h"
#include "shell/vars/country.h"

namespace crvn {

namespace {
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string FormatDate(int month, int day, int year) {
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
  FormatText(text, "%2u%c%02u%c%02u", first, gCountry.dateSeparator, second,
             gCountry.dateSeparator, third);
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
  std::string mark;
  if (clock == 0) {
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
