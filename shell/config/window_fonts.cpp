// The window's font sections.

#include "shell/config/window_fonts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "shell/base/ascii.h"
#include "shell/base/state.h"
#include "shell/config/inifile.h"

namespace crvn {

namespace {

// The whole text must be one decimal integer that fits an int: "-3" passes, while "12px", " 12",
// "+12" and an empty value give nullopt.
std::optional<int> NumberOf(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The section's header as the INI file's are compared: without blanks.
std::string HeaderOf(FontSection section) {
  std::string header;
  // "ToolBar Font" becomes "ToolBarFont".
  for (char c : FontSectionName(section))
    if (c != ' ') header += c;
  return header;
}

// An entry's settings count only once read is true, which either the first lookup or an explicit
// set brings about.
struct LiveFont {
  bool read = false;
  FontSettings settings;
};
// Indexed by the numeric value of FontSection, so a new enumerator needs another element here.
LiveFont gLive[3];

}  // namespace

std::string_view FontSectionName(FontSection section) {
  switch (section) {
    case FontSection::Console: return "Font";
    case FontSection::ToolBar: return "ToolBar Font";
    case FontSection::StatusBar: return "StatusBar Font";
  }
  return "Font";
}

FontSettings DefaultFontSettings(FontSection section) {
  switch (section) {
    // The values follow the field order of FontSettings: face, match, fontUse, height, width,
    // pointSize.
    case FontSection::Console: return {std::string(kSystemMonospaced), 0, 0, 16, 8, 8};
    case FontSection::ToolBar: return {std::string(kSystemProportional), 0, 2, 20, 8, 10};
    case FontSection::StatusBar: return {std::string(kSystemProportional), 0, 2, 16, 6, 10};
  }
  return {};
}

FontSettings ReadFontSettings(const std::string& iniFile, FontSection section) {
  FontSettings settings = DefaultFontSettings(section);
  if (iniFile.empty()) return settings;
  for (const auto& [key, value] : ReadIniSection(iniFile, HeaderOf(section))) {
    if (EqualsNoCase(key, "font")) {
      if (!value.empty()) settings.face = value;
      continue;
    }
    const std::optional<int> number = NumberOf(value);
    if (!number) continue;
    // Match and FontUse are tested ahead of the positive check because zero and negative numbers
    // are accepted for them. Height=0 falls through to that check, so the console font keeps its
    // height of 16.
    if (EqualsNoCase(key, "Match")) {
      settings.match = *number;
    } else if (EqualsNoCase(key, "FontUse")) {
      settings.fontUse = *number;
    } else if (*number <= 0) {
      continue;
    } else if (EqualsNoCase(key, "Height")) {
      settings.height = *number;
    } else if (EqualsNoCase(key, "Width")) {
      settings.width = *number;
    } else if (EqualsNoCase(key, "PointSize")) {
      settings.pointSize = *number;
    }
  }
  return settings;
}

bool WriteFontSettings(FontSection section, const FontSettings& settings) {
  const std::string header = HeaderOf(section);
  const std::pair<const char*, std::string> keys[] = {
      {"font", settings.face},
      {"Match", std::to_string(settings.match)},
      {"FontUse", std::to_string(settings.fontUse)},
      {"Height", std::to_string(settings.height)},
      {"Width", std::to_string(settings.width)},
      {"PointSize", std::to_string(settings.pointSize)},
  };
  // Stops at the first key that fails; the keys written before it are not rolled back.
  for (const auto& [key, value] : keys)
    if (!WriteIniValue(header, key, value)) return false;
  return true;
}

bool ParseDroppedFont(std::string_view text, int& pointSize, std::string& face) {
  // The first dot splits the text, so "10.5.Sans" gives 10 points and the face "5.Sans".
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::optional<int> points = NumberOf(text.substr(0, dot));
  std::string_view name = text.substr(dot + 1);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (!points || *points <= 0 || name.empty()) return false;
  // Both outputs are assigned only after every check has passed, so a refused text leaves the
  // caller's values alone.
  pointSize = *points;
  face = std::string(name);
  return true;
}

// The reference points into gLive, so a later SetCurrentFontSettings for the same section changes
// what its holder sees.
const FontSettings& CurrentFontSettings(FontSection section) {
  LiveFont& live = gLive[static_cast<int>(section)];
  if (!live.read) {
    live.settings = ReadFontSettings(gShell.iniFileName, section);
    live.read = true;
  }
  return live.settings;
}

void SetCurrentFontSettings(FontSection section, const FontSettings& settings) {
  LiveFont& live = gLive[static_cast<int>(section)];
  live.settings = settings;
  // Without this, the next CurrentFontSettings would replace the new settings with those in the
  // INI file. Nothing is saved here; that takes WriteFontSettings.
  live.read = true;
}

int OutlinePixels(int pointSize, double dotsPerInch) {
  // A 10 point font at 96 dots per inch is 13.33 pixels, rounded to 13.
  return std::max(1, static_cast<int>(std::lround(pointSize * dotsPerInch / 72.0)));
}

}  // namespace crvn
