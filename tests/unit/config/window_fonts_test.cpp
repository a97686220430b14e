#include "shell/config/window_fonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace crvn {
namespace {

class FontIni : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    path_ = (std::filesystem::temp_directory_path() /
             ("fonts_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              ".ini"))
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
  EXPECT_EQ(console, (FontSettings{"DejaVu Sans Mono", 0, 6, 16, 8, 12}));
  const FontSettings tools = ReadFontSettings(path_, FontSection::ToolBar);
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

TEST(FontSizes, OutlinePixelsFromPointsAndResolution) {
  struct Case {
    int points;
    double dpi;
    int pixels;
  };
  const Case cases[] = {{10, 96, 13}, {12, 96, 16}, {8, 72, 8}, {10, 192, 27}, {1, 10, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(OutlinePixels(c.points, c.dpi), c.pixels) << c.points << " at " << c.dpi;
}

}  // namespace
}  // namespace crvn
