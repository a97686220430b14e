#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "shell/config/options.h"
#include "shell/core/format.h"
#include "shell/vars/country.h"

namespace crvn {

namespace {
std::string gCaption;
std::string gShellVersion;
std::string gSystemVersion;
platform::LocaleFacts gLocale;
bool gLocaleRead = false;
}  // namespace

void LoadCountrySettings() {
  // The locale of a running process does not change: read it once.
  if (!gLocaleRead) {
    gLocale = platform::ReadLocale();
    gLocaleRead = true;
  }
  gCountry.decimal = gLocale.decimal;
  gCountry.thousands = gLocale.thousands;
  gCountry.dateSeparator = gLocale.dateSeparator;
  gCountry.timeSeparator = gLocale.timeSeparator;
  gCountry.dateOrder = gLocale.dateOrder;
  gCountry.twelveHour = gLocale.twelveHour;
  gCountry.countryCode = gLocale.countryCode;

  if (gOptions->AmPm == 1) gCountry.twelveHour = true;
  if (gOptions->AmPm == 2) gCountry.twelveHour = false;
  if (gOptions->DecimalChar != 0) gCountry.decimal = gOptions->DecimalChar == 1 ? '.' : ',';
  if (gOptions->ThousandsChar != 0) gCountry.thousands = gOptions->ThousandsChar == 1 ? '.' : ',';

  FormatText(gShellVersion, "%u%c%02u", 2, gCountry.decimal, 1);
  static int major = -1, minor = 0;
  if (major < 0) platform::KernelVersion(major, minor);
  FormatText(gSystemVersion, "%u%c%02u", major, gCountry.decimal, minor);
  FormatText(gCaption, "Corvane for OS/2 %u%c%02u%s", 2, gCountry.decimal, 1, "A");
}

const std::string& ProductCaption() { return gCaption; }
const std::string& ShellVersionText() { return gShellVersion; }
const std::string& SystemVersionText() { return gSystemVersion; }

}  // namespace crvn
