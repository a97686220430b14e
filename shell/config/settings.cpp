#include "shell/config/settings.h"

#include "platform/clock.h"
#include "shell/base/country.h"
#include "shell/config/options.h"

namespace crvn {

namespace {
platform::LocaleFacts gLocale;
bool gLocaleRead = false;
}  // namespace

void LoadCountrySettings() {
  if (!gLocaleRead) {
    gLocale = platform::ReadLocale();
    gLocaleRead = true;
  }
  CountryInfo country = gLocale;
  if (gOptions->AmPm == 1) country.twelveHour = true;
  if (gOptions->AmPm == 2) country.twelveHour = false;
  if (gOptions->DecimalChar != 0) country.decimal = gOptions->DecimalChar == 1 ? '.' : ',';
  if (gOptions->ThousandsChar != 0) country.thousands = gOptions->ThousandsChar == 1 ? '.' : ',';
  SetCountry(country);
}

}  // namespace crvn
