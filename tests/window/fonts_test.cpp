// The window's fonts: faces of the system and named ones, outline sizes by
// point size and resolution, the text area's cell from the font's metrics,
// and (run again at a scale factor of 2) crisp glyphs on the same grid.

#include "frontend/qt/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "tests/window/window_harness.h"

namespace crvn::windowtest {
namespace {

using window::BuildFont;
using window::CellMetrics;
using window::CellOf;

QString FixedFamily() {
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
      return family;
  return {};
}

QString ProportionalFamily() {
  for (const QString& family : QFontDatabase::families())
    if (!QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
      return family;
  return {};
}

class FontsTest : public WindowTest {
 protected:
  // A font chosen or dropped is written into the INI file in use: none here.
  void SetUp() override {
    WindowTest::SetUp();
    savedIni_ = gShell.iniFileName;
    gShell.iniFileName.clear();
  }
  void TearDown() override {
    gShell.iniFileName = savedIni_;
    SetCurrentFontSettings(FontSection::Console, DefaultFontSettings(FontSection::Console));
    Console().ApplyFonts();
    Settle();
  }
  std::string savedIni_;
};

TEST_F(FontsTest, FacesOfTheSystemAndNamedFacesAreMatchedOrRefused) {
  const QString fixed = FixedFamily(), proportional = ProportionalFamily();
  if (fixed.isEmpty() || proportional.isEmpty())
    GTEST_SKIP() << "needs fixed and proportional fonts";
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  struct Case {
    const char* what;
    FontSection section;
    FontSettings settings;
    bool matches;
    QString family;  // empty: the desktop's font of that kind
    int pixels;      // 0: any size
  };
  const std::string fixedName = fixed.toStdString(), proportionalName = proportional.toStdString();
  const Case cases[] = {
      {"the desktop's fixed font", FontSection::Console, DefaultFontSettings(FontSection::Console),
       true, QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(), 0},
      {"an outline font by its point size",
       FontSection::Console,
       {fixedName, 0, kFontUsed | kFontOutline, 16, 8, 14},
       true,
       fixed,
       OutlinePixels(14, dpi)},
      {"a character box bounds the line height",
       FontSection::Console,
       {fixedName, 0, kFontUsed, 20, 10, 0},
       true,
       fixed,
       0},
      {"a proportional face is no console font",
       FontSection::Console,
       {proportionalName, 0, kFontUsed | kFontOutline, 16, 8, 12},
       false,
       {},
       0},
      {"the tool bar takes a proportional face",
       FontSection::ToolBar,
       {proportionalName, 0, kFontUsed | kFontOutline, 20, 8, 12},
       true,
       proportional,
       OutlinePixels(12, dpi)},
      {"a face the system lacks",
       FontSection::StatusBar,
       {"No Such Face At All", 0, kFontUsed | kFontOutline, 16, 6, 10},
       false,
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFont font(QStringLiteral("Unchanged"));
    EXPECT_EQ(BuildFont(c.section, c.settings, font), c.matches);
    if (!c.matches) {
      EXPECT_EQ(font.family(), QStringLiteral("Unchanged"))
          << "a font not matched keeps the old one";
      continue;
    }
    EXPECT_EQ(QFontInfo(font).family().toStdString(), c.family.toStdString());
    if (c.pixels) EXPECT_EQ(QFontInfo(font).pixelSize(), c.pixels);
    if (c.settings.height && !(c.settings.fontUse & kFontOutline) && c.family == fixed)
      EXPECT_LE(QFontMetrics(font).height(), c.settings.height);
  }
}

TEST_F(FontsTest, ADroppedFontBecomesTheSectionsWhenTheSystemHasIt) {
  const QString fixed = FixedFamily(), proportional = ProportionalFamily();
  if (fixed.isEmpty() || proportional.isEmpty())
    GTEST_SKIP() << "needs fixed and proportional fonts";
  const FontSettings savedTools = CurrentFontSettings(FontSection::ToolBar);
  struct Case {
    const char* what;
    FontSection section;
    std::string text;
    bool applied;
  };
  const Case cases[] = {
      {"a fixed face on the text area", FontSection::Console, "14." + fixed.toStdString(), true},
      {"a proportional face is refused by the text area", FontSection::Console,
       "12." + proportional.toStdString(), false},
      {"the tool bar takes it", FontSection::ToolBar, "12." + proportional.toStdString(), true},
      {"a face the system lacks", FontSection::ToolBar, "9.No Such Face At All", false},
      {"no point size", FontSection::StatusBar, fixed.toStdString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FontSettings before = CurrentFontSettings(c.section);
    EXPECT_EQ(window::ApplyDroppedFont(c.section, c.text), c.applied);
    const FontSettings& after = CurrentFontSettings(c.section);
    if (!c.applied) {
      EXPECT_EQ(after, before);
      continue;
    }
    EXPECT_EQ(after.face, c.text.substr(c.text.find('.') + 1));
    EXPECT_EQ(after.pointSize, std::stoi(c.text));
    EXPECT_EQ(after.fontUse, kFontUsed | kFontOutline);
    EXPECT_GT(after.height, 0);
    EXPECT_GT(after.width, 0);
  }
  Console().ApplyFonts();
  EXPECT_EQ(QFontInfo(Console().TextArea()->font()).family(), fixed);
  SetCurrentFontSettings(FontSection::ToolBar, savedTools);
}

// The text of one row drawn with its cells: the grid of the screen follows
// the font's cell, and a glyph stays inside its cell.
TEST_F(FontsTest, TheCellComesFromTheFontAndTheGridFollowsIt) {
  const QString fixed = FixedFamily();
  if (fixed.isEmpty()) GTEST_SKIP() << "needs a fixed-pitch font";
  QWidget* text = Console().TextArea();
  for (int points : {9, 18}) {
    SCOPED_TRACE(points);
    SetCurrentFontSettings(FontSection::Console,
                           {fixed.toStdString(), 0, kFontUsed | kFontOutline, 16, 8, points});
    Console().ApplyFonts();
    Settle();
    const CellMetrics cell = CellOf(text->font());
    // Every glyph of the font fits its cell's height.
    const QFontMetricsF metrics(text->font());
    EXPECT_GE(cell.height, metrics.ascent() + metrics.descent() - 0.5);
    EXPECT_NEAR(cell.width, metrics.horizontalAdvance(QLatin1Char('M')), 0.5);
    EXPECT_EQ(ScreenLastVisibleRow() + 1, text->height() / cell.height);
    EXPECT_EQ(Console().ConsoleColumns(), (text->width() - 2) / cell.width);
  }
}

// Run with QT_SCALE_FACTOR=2: twice the pixels, the same cells.
TEST_F(FontsTest, AtScaleTwoGlyphsAreCrispAndTheGridIsTheSame) {
  QWidget* text = Console().TextArea();
  const qreal ratio = text->devicePixelRatioF();
  // The test's second run sets the factor; the first has nothing to see.
  if (qgetenv("QT_SCALE_FACTOR") == "2") ASSERT_EQ(ratio, 2.0);
  if (ratio < 2) GTEST_SKIP() << "run at a device pixel ratio of 2";
  const QString fixed = FixedFamily();
  if (fixed.isEmpty()) GTEST_SKIP() << "needs a fixed-pitch font";
  SetCurrentFontSettings(FontSection::Console,
                         {fixed.toStdString(), 0, kFontUsed | kFontOutline, 16, 8, 10});
  Console().ApplyFonts();
  ScreenClear(false);
  ScreenWrite("IIII|||| MMMM WWWW", -1, 0);
  Settle();
  // The grid: the cell measured as a screen of ratio 1 measures it.
  QImage plain(8, 8, QImage::Format_RGB32);
  plain.setDotsPerMeterX(static_cast<int>(text->logicalDpiX() / 0.0254 + 0.5));
  plain.setDotsPerMeterY(static_cast<int>(text->logicalDpiY() / 0.0254 + 0.5));
  const QFontMetrics atOne(text->font(), &plain);
  const CellMetrics cell = CellOf(text->font());
  EXPECT_EQ(cell.width, atOne.horizontalAdvance(QLatin1Char('M')));
  EXPECT_EQ(cell.height, atOne.height());
  EXPECT_EQ(Console().ConsoleColumns(), (text->width() - 2) / cell.width);
  // Crisp: the image has twice the pixels, and the glyphs use them (an
  // image drawn at ratio 1 and enlarged would have every pixel doubled).
  const QImage image = text->grab(QRect(0, 0, 18 * cell.width, cell.height)).toImage();
  EXPECT_EQ(image.width(), static_cast<int>(18 * cell.width * ratio));
  int halfSteps = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x + 1 < image.width(); x += 2)
      if (image.pixel(x, y) != image.pixel(x + 1, y)) ++halfSteps;
  EXPECT_GT(halfSteps, 20);
}

}  // namespace
}  // namespace crvn::windowtest
