#pragma once
// The window's fonts, built from the font sections (shell/config/
// window_fonts.h): the text area's, the tool bar's and the status bar's.
//
// A face of the system's ("System Monospaced", "System Proportional") is the
// desktop's fixed or general font; any other face is looked up among the
// system's fonts (fontconfig's, through the toolkit), and the text area
// takes only a fixed-pitch one. An outline font is sized by its point size
// at the screen's resolution; otherwise the character box's height bounds
// the line. Sizes are logical pixels: on a screen of device pixel ratio 2
// the glyphs are drawn at twice the pixels and the grid of cells stays the
// same.

#include <QFont>
#include <functional>
#include <string_view>

#include "shell/config/window_fonts.h"

class QMimeData;
class QWidget;

namespace crvn::window {

// The font of a section's settings; false (and `font` untouched) when no
// font of the system matches them.
bool BuildFont(FontSection section, const FontSettings& settings, QFont& font);
// The font the section's live settings give, or `fallback` when none
// matches (the font stays what it was).
QFont SectionFont(FontSection section, const QFont& fallback);

// A text cell of a fixed-pitch font: its widest character's advance and
// its line height (ascent, descent and leading), in logical pixels.
struct CellMetrics {
  int width = 8;
  int height = 16;
  int ascent = 12;
};
CellMetrics CellOf(const QFont& font);

// The settings that name a font as the font dialog chose it: an outline
// font by its point size, with its line height and average width.
FontSettings SettingsOfFont(const QFont& font);

// The font dialog of a section over `parent`: on OK the section's live
// settings become the chosen font's, and are written into the INI file.
// false when cancelled.
bool ChooseSectionFont(FontSection section, QWidget* parent);

// A font dropped on the text area, the tool bar or the status bar, as its
// text ("points.face"): the system's font of that face and point size (a
// fixed-pitch one for the text area) becomes the section's, live and in the
// INI file. false when no font of the system matches; nothing changes then.
bool ApplyDroppedFont(FontSection section, std::string_view text);

// A drop on a bar: when it is a font's text, takes it for `section`, runs
// `rebuild` (the bar in its new font) and lays out `frame` again (the bar's
// height follows its font). false when the drop is no font the system has.
bool DropFontOnBar(FontSection section, const QMimeData& data, QWidget* frame,
                   const std::function<void()>& rebuild);
// The drop can be a font's text (it has the form).
bool MayBeFontDrop(const QMimeData& data);

}  // namespace crvn::window
