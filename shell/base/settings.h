#pragma once
// The settings that the base layer reads while it scans and prints: the
// characters of the command syntax, what SETDOS /X has switched off, the beep
// and the debugging flags.
//
// The option record (shell/config) is their source. The configuration puts
// them here whenever the record may have changed (ApplySettings: before every
// command, after SETDOS, OPTION and ENDLOCAL, at start-up), so that the
// scanners and printers read this small record and never the option record.
// Until then they hold the options' defaults.

#include <cstdint>

namespace crvn {

// ExpansionOff bits (SETDOS /X digit d stands for bit d-1).
enum ExpansionBit : uint8_t {
  kNoAliases = 0x01,
  kNoNestedAliases = 0x02,
  kNoVariables = 0x04,
  kNoNestedVariables = 0x08,
  kNoCompound = 0x10,
  kNoRedirection = 0x20,
  kNoQuoting = 0x40,
  kNoEscape = 0x80,
};

struct BaseSettings {
  char escapeChar = '^';
  char commandSeparator = '&';
  char switchChar = '/';
  char parameterChar = '$';
  uint8_t expansionOff = 0;  // ExpansionBit
  uint32_t beepFrequency = 440;
  uint32_t beepLength = 2;  // in ticks of 55 ms
  uint32_t debug = 0;       // bit 0: show the tail at start-up; bit 1: name the shell in messages

  bool operator==(const BaseSettings&) const = default;
};

// The settings in effect.
extern BaseSettings gBaseSettings;
inline const BaseSettings& Settings() { return gBaseSettings; }
inline bool ExpansionDisabled(uint8_t bits) { return (gBaseSettings.expansionOff & bits) != 0; }

}  // namespace crvn
