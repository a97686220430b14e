#pragma once
// The window's three fonts as the INI file keeps them: the text area's
// (section Font), the tool bar's (ToolBar Font) and the status bar's
// (StatusBar Font), each with the keys font, Match, FontUse, Height, Width and
// PointSize. The window front end reads the settings here and builds its
// fonts from them; the font dialog and a dropped font change the live
// settings, and the window is rebuilt from them.

#include <string>
#include <string_view>

namespace crvn {

enum class FontSection { Console, ToolBar, StatusBar };

// FontUse bits: the font is in use (always set when written), and it is an
// outline font sized by PointSize (else its character box is Width x Height).
constexpr int kFontUsed = 2;
constexpr int kFontOutline = 4;

// The face names that stand for the desktop's own fonts: its fixed-pitch
// font and its general one.
constexpr std::string_view kSystemMonospaced = "System Monospaced";
constexpr std::string_view kSystemProportional = "System Proportional";

struct FontSettings {
  std::string face;
  int match = 0;
  int fontUse = 0;
  int height = 0;  // the character box in pixels
  int width = 0;
  int pointSize = 0;
  bool operator==(const FontSettings&) const = default;
};

// The section's name in the INI file.
std::string_view FontSectionName(FontSection section);
// What a section holds when the INI file sets none of its keys.
FontSettings DefaultFontSettings(FontSection section);
// The section read from an INI file over the defaults; a key that is not a
// number (or a size that is not positive) keeps its default.
FontSettings ReadFontSettings(const std::string& iniFile, FontSection section);

// Writes the section's six keys into the INI file in use (font, Match,
// FontUse, Height, Width, PointSize); false when it cannot be written.
bool WriteFontSettings(FontSection section, const FontSettings& settings);

// A font dropped on a window names itself as "points.face" ("10.DejaVu Sans
// Mono"): false when the text is not of that form.
bool ParseDroppedFont(std::string_view text, int& pointSize, std::string& face);

// The live settings the window builds its fonts from: read from the INI file
// in use the first time they are asked for, then as last set.
const FontSettings& CurrentFontSettings(FontSection section);
void SetCurrentFontSettings(FontSection section, const FontSettings& settings);

// An outline font's size in pixels at a resolution: points x dots per inch
// / 72, rounded, at least 1.
int OutlinePixels(int pointSize, double dotsPerInch);

}  // namespace crvn
