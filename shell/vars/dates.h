#pragma once
// Dates and times in the country's form: the formatters the prompt, the
// internal variables, DIR and the log use.

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace crvn {

// Short date in the country's order ("%2u%c%02u%c%02u"); only year mod 100 counts.
std::string FormatDate(int month, int day, int year);
// Today: form 0 the long date, form 1 the short date.
std::string FormatLongDate(int form);
// The time of day: clock 0 the 12-hour form with a/p, clock 1 the 24-hour form.
std::string FormatTime(int clock);

// The name of the country's date order: "mm-dd-yy", "dd-mm-yy" or "yy-mm-dd".
const char* DateOrderName();

// The days of a month (1-12) of a year, by the Gregorian rule.
int MonthLength(int month, int year);

// Reads up to three unsigned numbers, each pair separated by one non-blank
// character (blanks allowed around it), into month, day and year by the
// country's order. Returns how many were read (0 to 3).
int ParseDate(std::string_view text, unsigned& month, unsigned& day, unsigned& year);
// The same scan in the order written (TIME reads hours, minutes, seconds).
int ScanThreeNumbers(std::string_view text, unsigned (&numbers)[3]);

// The day number (days since 1 January 1980) of a date text. An empty text is
// today; a text starting with + or -, or of digits only (up to its end or a
// `,`, `@` or `]`), is a day count taken as it is, and a leading digit is then
// rewritten to `+`. Returns 0 or kMsgInvalidDate. A day past the end of its
// month runs on into the next month.
int DateToDays(std::string& text, int& days);
// The date of a day number from 0 to 43829: the year counted from 1900, the
// month and the day. Returns 0, or the invalid-parameter error number.
int DaysToDate(int days, int& year, int& month, int& day);

// The three stopwatches of TIMER (0 to 2 inside, 1 to 3 for the user). Only
// the time of day of the start is kept.
constexpr int kStopwatches = 3;
struct Stopwatch {
  bool running = false;
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};
Stopwatch& StopwatchAt(int index);
// Starts (or restarts) a stopwatch from the clock's reading.
void StartStopwatch(int index);

// The elapsed time of a stopwatch ("h:mm:ss.cc" with the country's
// separators); 0:00:00.00 when it is not running.
std::string FormatElapsed(int index);
// The time from a start to a reading, across midnight at most once.
std::string FormatElapsedBetween(const Stopwatch& start, const platform::LocalTime& now);

}  // namespace crvn
