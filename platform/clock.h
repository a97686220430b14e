#pragma once
// The clock and the locale's country facts.

namespace crvn::platform {

struct LocalTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 0;  // 0 = Sunday
};
LocalTime Now();

// What the locale says about dates, times and numbers.
struct LocaleFacts {
  char decimal = '.';
  char thousands = ',';
  char dateSeparator = '/';
  char timeSeparator = ':';
  int dateOrder = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  bool twelveHour = false;
};
// Reads the facts of the process's locale (set from the environment once).
LocaleFacts ReadLocale();

// Sleeps for about that long. A signal (a break) ends the sleep early, so a
// caller that pumps messages between sleeps answers Ctrl+C at once.
void SleepMilliseconds(int milliseconds);

}  // namespace crvn::platform
