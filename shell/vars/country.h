#pragma once
// Country settings: the separators and clock form used by number, date and
// time formatting. Read from the Linux locale by LoadCountrySettings and
// overridden by the DecimalChar, ThousandsChar and AmPm options.

#include <string>

#include "platform/clock.h"

namespace crvn {

// The locale's facts with the options applied: the same fields.
using CountryInfo = platform::LocaleFacts;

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
