// The window's fonts from the font sections.

#include "frontend/qt/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "shell/base/ascii.h"

namespace crvn::window {

namespace {

constexpr int kSmallestPixels = 6;

double ScreenDotsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

std::string ToText(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

bool BuildFont(FontSection section, const FontSettings& settings, QFont& font) {
  const bool console = section == FontSection::Console;
  const bool outline = (settings.fontUse & kFontOutline) != 0;
  QFont built;
  const bool system = EqualsNoCase(settings.face, kSystemMonospaced) ||
                      EqualsNoCase(settings.face, kSystemProportional);
  if (EqualsNoCase(settings.face, kSystemMonospaced)) {
    built = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  } else if (EqualsNoCase(settings.face, kSystemProportional)) {
    built = QApplication::font();
  } else {
    const QString family =
        QString::fromUtf8(settings.face.data(), static_cast<qsizetype>(settings.face.size()));
    if (!QFontDatabase::hasFamily(family)) return false;
    if (console && !QFontDatabase::isFixedPitch(family)) return false;
    built = QFont(family);
  }
  if (console) {
    built.setFixedPitch(true);
    built.setStyleHint(QFont::Monospace);
    // Cells are laid out by the grid, not by the font: no kerning between them.
    built.setKerning(false);
  }
  if (outline && settings.pointSize > 0) {
    built.setPixelSize(OutlinePixels(settings.pointSize, ScreenDotsPerInch()));
  } else if (!system && settings.height > 0) {
    // The character box: the largest size whose lines fit its height.
    int pixels = std::max(kSmallestPixels, settings.height);
    for (; pixels > kSmallestPixels; --pixels) {
      built.setPixelSize(pixels);
      if (QFontMetrics(built).height() <= settings.height) break;
    }
    built.setPixelSize(pixels);
  }
  font = built;
  return true;
}

QFont SectionFont(FontSection section, const QFont& fallback) {
  QFont font = fallback;
  BuildFont(section, CurrentFontSettings(section), font);
  return font;
}

CellMetrics CellOf(const QFont& font) {
  // Whole logical pixels, as the toolkit rounds its metrics: a fixed-pitch
  // font gives every character of a console the advance of M. The line is
  // the font's height; its leading, where a font has one, is left out, as
  // a terminal leaves it out, so that box-drawing lines join.
  const QFontMetrics metrics(font);
  CellMetrics cell;
  cell.width = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
  cell.height = std::max(1, metrics.height());
  cell.ascent = metrics.ascent();
  return cell;
}

FontSettings SettingsOfFont(const QFont& font) {
  const QFontInfo info(font);
  const QFontMetrics metrics(font);
  FontSettings settings;
  settings.face = ToText(info.family());
  settings.fontUse = kFontUsed | kFontOutline;
  settings.height = metrics.height();
  settings.width = std::max(1, metrics.averageCharWidth());
  settings.pointSize = std::max(1, static_cast<int>(std::lround(info.pointSizeF())));
  return settings;
}

bool ChooseSectionFont(FontSection section, QWidget* parent) {
  const QFont current = SectionFont(section, parent ? parent->font() : QApplication::font());
  QFontDialog::FontDialogOptions options;
  if (section == FontSection::Console) options |= QFontDialog::MonospacedFonts;
  bool ok = false;
  const QString title = QString::fromUtf8(FontSectionName(section).data(),
                                          static_cast<qsizetype>(FontSectionName(section).size()));
  const QFont chosen = QFontDialog::getFont(&ok, current, parent, title, options);
  if (!ok) return false;
  const FontSettings settings = SettingsOfFont(chosen);
  SetCurrentFontSettings(section, settings);
  // Kept for the next start; a file that cannot be written leaves the font
  // in use for this one.
  WriteFontSettings(section, settings);
  return true;
}

bool ApplyDroppedFont(FontSection section, std::string_view text) {
  int points = 0;
  std::string face;
  if (!ParseDroppedFont(text, points, face)) return false;
  FontSettings wanted{face, 0, kFontUsed | kFontOutline, 0, 0, points};
  QFont font;
  if (!BuildFont(section, wanted, font)) return false;
  FontSettings settings = SettingsOfFont(font);
  settings.pointSize = points;
  SetCurrentFontSettings(section, settings);
  WriteFontSettings(section, settings);
  return true;
}

bool MayBeFontDrop(const QMimeData& data) {
  if (!data.hasText()) return false;
  int points = 0;
  std::string face;
  return ParseDroppedFont(data.text().toUtf8().toStdString(), points, face);
}

bool DropFontOnBar(FontSection section, const QMimeData& data, QWidget* frame,
                   const std::function<void()>& rebuild) {
  if (!data.hasText() || !ApplyDroppedFont(section, data.text().toUtf8().toStdString()))
    return false;
  rebuild();
  if (frame) {
    QResizeEvent resize(frame->size(), frame->size());
    QCoreApplication::sendEvent(frame, &resize);
  }
  return true;
}

}  // namespace crvn::window
