#pragma once
// Putting the option record's settings in effect where the layers below the
// configuration read them: the country settings (from the locale, with the
// DecimalChar, ThousandsChar and AmPm options applied) and the base layer's
// settings (shell/base/settings.h).

namespace crvn {

struct BaseSettings;
struct ShellOptions;

// Reads the locale's settings (once: the locale of a running process does
// not change), applies the option overrides and sets the country settings;
// then sets the base layer's settings from the live option record. Called
// wherever the record may have changed.
void ApplySettings();

// The base layer's settings that `record` holds.
BaseSettings BaseSettingsOf(const ShellOptions& record);

}  // namespace crvn
