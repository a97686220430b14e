/*
 * Copies option values into the two places lower layers read: the locale merged with the option
 * overrides goes to SetCountry, and the character, expansion, beep and debug fields go to
 * gBaseSettings, both read through gOptions, which must already point at a record.
 */
#include "shell/config/settings.h"

#include "platform/clock.h"
#include "shell/base/country.h"
#include "shell/base/settings.h"
#include "shell/config/options.h"

namespace crvn {

namespace {

platform::LocaleFacts gLocale;
bool gLocaleRead = false;

void LoadCountrySettings() {
  if (!gLocaleRead) {
    gLocale = platform::ReadLocale();
    gLocaleRead = true;
  }
  // Work on a copy so the cached locale stays unmodified: an option set back to 0 gets the
  // locale's own value again on the next call.
  CountryInfo country = gLocale;
  if (gOptions->AmPm == 1) country.twelveHour = true;
  if (gOptions->AmPm == 2) country.twelveHour = false;
  if (gOptions->DecimalChar != 0) country.decimal = gOptions->DecimalChar == 1 ? '.' : ',';
  if (gOptions->ThousandsChar != 0) country.thousands = gOptions->ThousandsChar == 1 ? '.' : ',';
  SetCountry(country);
}

}  // namespace

BaseSettings BaseSettingsOf(const ShellOptions& record) {
  BaseSettings settings;
  settings.escapeChar = static_cast<char>(record.EscapeChar);
  settings.commandSeparator = static_cast<char>(record.CommandSep);
  settings.switchChar = static_cast<char>(record.SwitchChar);
  settings.parameterChar = static_cast<char>(record.ParameterChar);
  settings.expansionOff = record.ExpansionOff;
  settings.beepFrequency = record.BeepFreq;
  settings.beepLength = record.BeepLength;
  settings.debug = record.Debug;
  return settings;
}

void ApplySettings() {
  LoadCountrySettings();
  gBaseSettings = BaseSettingsOf(*gOptions);
}

}  // namespace crvn
