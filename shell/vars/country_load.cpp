#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "shell/config/options.h"
#include "shell/base/format.h"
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
  gCountry = gLocale;

  if (gOptions->AmPm == 1) gCountry.twelveHour = true;
  if (gOptions->AmPm == 2) gCountry.twelveHour = false;
  if (gOptions->DecimalChar != 0) gCountry.decimal = gOptions->DecimalChar == 1 ? '.' : ',';
  if (gOptions->ThousandsChar != 0) gCountry.thousands = gOptions->ThousandsChar == 1 ? '.' : ',';

  // Line execution reloads the settings before every command: the texts
  // that hold the decimal separator are formed again only when it changed.
  static char formedWith = '\0';
  if (gCountry.decimal == formedWith) return;
  formedWith = gCountry.decimal;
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
