#pragma once
// Country settings: the separators and clock form used by number, date and
// time formatting. Read from the Linux locale by LoadCountrySettings and
// overridden by the DecimalChar, ThousandsChar and AmPm options.

#include <string>

namespace crvn {

struct CountryInfo {
  char decimal = '.';
  char thousands = ',';
  char dateSeparator = '/';
  char timeSeparator = ':';
  int dateOrder = 0;      // 0 month-day-year, 1 day-month-year, 2 year-month-day
  bool twelveHour = false;
  int countryCode = 1;
};

extern CountryInfo gCountry;

// Reads the locale's settings, applies the option overrides and forms the
// version texts and the product caption again.
void LoadCountrySettings();

// "Corvane for OS/2 2.01A" with the country decimal separator.
const std::string& ProductCaption();
// The shell version text ("2.01") and the system version text (kernel
// major, separator, minor as two digits).
const std::string& ShellVersionText();
const std::string& SystemVersionText();

}  // namespace crvn
