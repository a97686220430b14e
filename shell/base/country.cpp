// Country settings: the separators and clock form in effect, and the texts
// that show the decimal separator.

#include "shell/base/country.h"

#include "platform/process.h"
#include "shell/base/format.h"

namespace crvn {

CountryInfo gCountry;

namespace {
std::string gCaption;
std::string gShellVersion;
std::string gSystemVersion;
}  // namespace

void SetCountry(const CountryInfo& country) {
  gCountry = country;
  // Line execution sets the settings before every command: the texts that
  // hold the decimal separator are formed again only when it changed.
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
