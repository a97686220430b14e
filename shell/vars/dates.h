#pragma once
// Dates and times in the country's form: the formatters the prompt, the
// internal variables, DIR and the log use.

#include <string>

namespace crvn {

// Short date in the country's order ("%2u%c%02u%c%02u"); only year mod 100 counts.
std::string FormatDate(int month, int day, int year);
// Today: form 0 the long date, form 1 the short date.
std::string FormatLongDate(int form);
// The time of day: clock 0 the 12-hour form with a/p, clock 1 the 24-hour form.
std::string FormatTime(int clock);

}  // namespace crvn
