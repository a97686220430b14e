#pragma once
// Country settings: the separators and clock form used by number, date and
// time formatting, and the texts formed with them. The configuration reads
// them from the Linux locale, applies the DecimalChar, ThousandsChar and AmPm
// options, and sets them here (shell/config/settings.h).

#include <string>

#include "platform/clock.h"

namespace crvn {

// The locale's facts with the options applied: the same fields.
using CountryInfo = platform::LocaleFacts;

extern CountryInfo gCountry;

// Puts `country` in effect and forms the version texts and the product
// caption again when its decimal separator changed.
void SetCountry(const CountryInfo& country);

// "Corvane for OS/2 2.01A" with the country decimal separator.
const std::string& ProductCaption();
// The shell version text ("2.01") and the system version text (kernel
// major, separator, minor as two digits).
const std::string& ShellVersionText();
const std::string& SystemVersionText();

}  // namespace crvn
