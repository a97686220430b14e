#pragma once
// The clock and the locale's country facts.

#include <cstdint>

namespace crvn::platform {

struct LocalTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 0;  // 0 = Sunday
};
// The time of day and date of the local clock. When CRVN_TEST_CLOCK is set
// ("YYYY-MM-DD HH:MM:SS.cc", optionally followed by " stopped") the readings
// come from a test clock that starts at that time and advances with the real
// elapsed time (not at all when stopped).
LocalTime Now();
// Sets the local clock to the date and time of `t` (its weekday is ignored).
// Returns 0, EINVAL for a date or time that does not exist, or the errno of
// the system (EPERM without the privilege). Under a test clock only that
// clock moves, never the machine's.
int SetSystemClock(const LocalTime& t);
// True when the readings come from the test clock.
bool UsingTestClock();

// What the locale says about dates, times and numbers.
struct LocaleFacts {
  char decimal = '.';
  char thousands = ',';
  char dateSeparator = '/';
  char timeSeparator = ':';
  int dateOrder = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  bool twelveHour = false;
  int countryCode = 1;  // the international dialling prefix of the country
};
// Reads the facts of the process's locale (set from the environment once).
LocaleFacts ReadLocale();

// A clock that only moves forward, in milliseconds from an arbitrary start:
// for measuring waits, never for telling the time.
int64_t MonotonicMilliseconds();

// Sleeps for about that long. A signal (a break) ends the sleep early, so a
// caller that pumps messages between sleeps answers Ctrl+C at once.
void SleepMilliseconds(int milliseconds);

}  // namespace crvn::platform
