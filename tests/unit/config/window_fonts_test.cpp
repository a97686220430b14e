/*
 * Checks how font settings are read from and written to an ini file, how a dropped font's text is
 * taken apart and how point sizes become pixels. The fixture writes a small ini file that the
 * reads take by path; the writes have no path argument and go to the file named in gShell, so the
 * tests point it there and put the old name back. Results are compared as whole FontSettings
 * values, which also shows that keys left out keep their defaults.
 */
#include "shell/config/window_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/base/state.h"
#include "shell/config/inifile.h"

namespace crvn {
namespace {

class FontIni : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    // A file of this process: the tests of the fixture run side by side.
    path_ = (std::filesystem::temp_directory_path() /
             ("fonts_test_" + std::to_string(getpid()) + ".ini"))
                .string();
    std::ofstream(path_) << text;
  }
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(FontIni, EachSectionReadsItsOwnKeysOverItsDefaults) {
  Write(
      "[Font]\nfont=DejaVu Sans Mono\nFontUse=6\nPointSize=12\n"
      "[ToolBar Font]\nFONT=Sans\nheight=24\n"
      "[StatusBarFont]\nWidth=x\nPointSize=0\nMatch=3\n");
  const FontSettings console = ReadFontSettings(path_, FontSection::Console);
  // The values stand in the order face, Match, FontUse, Height, Width, PointSize. Here the face, 6
  // and 12 come from the section, while 0, 16 and 8 are the Console defaults.
  EXPECT_EQ(console, (FontSettings{"DejaVu Sans Mono", 0, 6, 16, 8, 12}));
  const FontSettings tools = ReadFontSettings(path_, FontSection::ToolBar);
  // Keys match whatever their case, so "FONT" and "height" are found.
  EXPECT_EQ(tools, (FontSettings{"Sans", 0, 2, 24, 8, 10}));
  // A header is read without its blanks; a value that is no number, or a
  // size of 0, keeps the default.
  const FontSettings status = ReadFontSettings(path_, FontSection::StatusBar);
  EXPECT_EQ(status, (FontSettings{"System Proportional", 3, 2, 16, 6, 10}));
}

TEST_F(FontIni, NoFileOrNoSectionGivesTheDefaults) {
  EXPECT_EQ(ReadFontSettings("", FontSection::Console),
            (FontSettings{"System Monospaced", 0, 0, 16, 8, 8}));
  Write("[Corvane]\nfont=Wrong\n");
  EXPECT_EQ(ReadFontSettings(path_, FontSection::StatusBar),
            DefaultFontSettings(FontSection::StatusBar));
}

TEST_F(FontIni, WrittenSettingsReadBackIntoTheirOwnSectionOnly) {
  Write("[Corvane]\nStatusBarOn=Yes\n[ToolBar Font]\nfont=Old\nHeight=30\n");
  const std::string saved = gShell.iniFileName;
  // The checks up to the restore are EXPECT, not ASSERT: a failed ASSERT would return early and
  // leave the global name pointing at this test's file.
  gShell.iniFileName = path_;
  const FontSettings tools{"DejaVu Sans", 0, 6, 17, 7, 11};
  const FontSettings console{"DejaVu Sans Mono", 0, 6, 19, 9, 12};
  EXPECT_TRUE(WriteFontSettings(FontSection::ToolBar, tools));
  EXPECT_TRUE(WriteFontSettings(FontSection::Console, console));
  // Written again: the keys are replaced, not added.
  EXPECT_TRUE(WriteFontSettings(FontSection::Console, console));
  gShell.iniFileName = saved;
  EXPECT_EQ(ReadFontSettings(path_, FontSection::ToolBar), tools);
  EXPECT_EQ(ReadFontSettings(path_, FontSection::Console), console);
  EXPECT_EQ(ReadFontSettings(path_, FontSection::StatusBar),
            DefaultFontSettings(FontSection::StatusBar));
  std::ifstream in(path_);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t headers = 0;
  // Both "[ToolBar Font]" and "[Font]" end in "Font]". Two hits mean that the existing header was
  // reused and the new one was added once, despite two writes.
  for (size_t at = text.find("Font]"); at != std::string::npos; at = text.find("Font]", at + 1))
    ++headers;
  EXPECT_EQ(headers, 2u) << text;
  EXPECT_NE(text.find("StatusBarOn=Yes"), std::string::npos) << text;
}

// A section named with blanks finds its header written without them, and
// the other way round, for reading as for writing: no second header appears.
TEST_F(FontIni, SectionNamesCompareWithoutTheirBlanks) {
  Write("[ToolBarFont]\nHeight=30\n");
  const std::string saved = gShell.iniFileName;
  gShell.iniFileName = path_;
  EXPECT_TRUE(WriteIniValue("ToolBar Font", "Height", "24"));
  EXPECT_TRUE(WriteIniValue("Tool Bar Font", "Width", "9"));
  gShell.iniFileName = saved;
  const auto values = ReadIniSection(path_, "Tool BarFont");
  ASSERT_EQ(values.size(), 2u);
  // The old Height is replaced in its place and Width follows it, although each call spells the
  // blanks differently.
  EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"Height", "24"}));
  EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"Width", "9"}));
  std::ifstream in(path_);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first and the last '[' are the same one just when there is a single header.
  EXPECT_EQ(text.find('['), text.rfind('[')) << text;
}

TEST(DroppedFonts, TextNamesThePointSizeAndTheFace) {
  struct Case {
    const char* text;
    bool parsed;
    int points;
    const char* face;
  };
  const Case cases[] = {
      {"10.DejaVu Sans Mono", true, 10, "DejaVu Sans Mono"},
      {"8.Helv", true, 8, "Helv"},
      {"12. Spaced Face ", true, 12, "Spaced Face"},
      {"DejaVu Sans", false, 0, ""},
      {".Face", false, 0, ""},
      {"10.", false, 0, ""},
      {"0.Face", false, 0, ""},
      {"x1.Face", false, 0, ""},
  };
  for (const Case& c : cases) {
    int points = 0;
    std::string face;
    EXPECT_EQ(ParseDroppedFont(c.text, points, face), c.parsed) << c.text;
    if (!c.parsed) continue;
    EXPECT_EQ(points, c.points) << c.text;
    EXPECT_EQ(face, c.face) << c.text;
  }
}

TEST(FontSizes, OutlinePixelsFromPointsAndResolution) {
  struct Case {
    int points;
    double dpi;
    int pixels;
  };
  // The size is points * dpi / 72, rounded to the nearest pixel and at least 1: 10 * 96 / 72 =
  // 13.3 gives 13, 10 * 192 / 72 = 26.7 gives 27, and 1 * 10 / 72 = 0.14 gives 1.
  const Case cases[] = {{10, 96, 13}, {12, 96, 16}, {8, 72, 8}, {10, 192, 27}, {1, 10, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(OutlinePixels(c.points, c.dpi), c.pixels) << c.points << " at " << c.dpi;
}

}  // namespace
}  // namespace crvn
