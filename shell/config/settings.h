#pragma once
// Putting the option record's settings in effect where the layers below the
// configuration read them: the country settings (from the locale, with the
// DecimalChar, ThousandsChar and AmPm options applied).

namespace crvn {

// Reads the locale's settings (once: the locale of a running process does
// not change), applies the option overrides and sets the country settings.
void LoadCountrySettings();

}  // namespace crvn
