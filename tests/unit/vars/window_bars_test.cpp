/*
 * Checks the tool bar, status bar and print helpers without opening a window. Button values are
 * parsed one by one and then through a temporary ini file; the entries go on to the layout, which
 * gets its text widths from a function the test supplies. Most cases sit in tables whose first
 * field is printed when a case fails. The status bar test that changes the global country settings
 * saves them first and puts them back at its end.
 */
#include "shell/vars/window_bars.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/base/country.h"

namespace crvn {
namespace {

TEST(ToolBarButtons, ValuesParsedAsModeLabelAndCommand) {
  struct Case {
    const char* what;
    const char* value;
    std::optional<ToolBarEntry> expected;
  };
  const Case cases[] = {
      {"runs a command", "1,Dir,dir /w", ToolBarEntry{1, "Dir", "dir /w"}},
      {"the command keeps its own commas", "0,Copy,copy a,b c",
       ToolBarEntry{0, "Copy", "copy a,b c"}},
      {"mode 2 runs unseen", "2,Cls,cls", ToolBarEntry{2, "Cls", "cls"}},
      {"a label without a command", "0,Name", ToolBarEntry{0, "Name", ""}},
      {"an empty label", "1,,ver", ToolBarEntry{1, "", "ver"}},
      {"an empty value leaves no button", "", std::nullopt},
      {"no comma after the mode", "1 Dir,dir", std::nullopt},
      {"no mode", "Dir,dir", std::nullopt},
      {"a mode beyond 2", "3,X,x", std::nullopt},
      {"a negative mode", "-1,X,x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseToolBarButton(c.value), c.expected) << c.what;
}

class IniFile : public ::testing::Test {
 protected:
  // The process id in the name keeps test programs running at the same time off each other's file.
  // The stream is a temporary, so it is flushed and closed by the end of the statement and a
  // reader can open the path at once.
  void Write(const std::string& text) {
    path_ = (std::filesystem::temp_directory_path() /
             ("bars_test_" + std::to_string(getpid()) + ".ini"))
                .string();
    std::ofstream(path_) << text;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_;
};

TEST_F(IniFile, ButtonsComeFromTheirKeysInTheButtonsSection) {
  // Each stray line rules out one wrong reading: B1 in an earlier section, B4 in a later one,
  // numbers below and above the range, and a key with no number. The lower-case b3 with blanks
  // around its equals sign must still count, while B2 with no value must give no button.
  Write(
      "[Corvane]\nB1=1,Wrong,x\n[Buttons]\nB1=1,Dir,dir /w\nb3 = 0,Ver,ver\nB2=\n"
      "B25=1,Too,far\nB0=1,Too,low\nBx=1,No,number\n[Other]\nB4=1,Not,here\n");
  const ToolBarEntries entries = ReadToolBarButtons(path_);
  EXPECT_EQ(entries[0], (ToolBarEntry{1, "Dir", "dir /w"}));
  EXPECT_FALSE(entries[1]);
  EXPECT_EQ(entries[2], (ToolBarEntry{0, "Ver", "ver"}));
  // Keys count from 1 and entries from 0, so index 3 is reported as B4.
  for (int i = 3; i < kToolBarButtons; ++i) EXPECT_FALSE(entries[i]) << "B" << i + 1;
}

TEST(ToolBarLayout, ButtonsFollowEachOtherAndAMissingOneLeavesAGap) {
  ToolBarEntries entries;
  entries[0] = ToolBarEntry{1, "Dir", "dir"};
  entries[2] = ToolBarEntry{0, "Help", "help"};
  entries[3] = ToolBarEntry{0, "", "x"};
  const auto width = [](std::string_view text) { return static_cast<int>(text.size()) * 7; };
  const std::vector<ToolBarSlot> slots = LayOutToolBar(entries, width);
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].button, 0);
  EXPECT_EQ(slots[0].x, 2);
  EXPECT_EQ(slots[0].width, 31);
  EXPECT_EQ(slots[1].button, 2);
  EXPECT_EQ(slots[1].x, 2 + 31 + 14);  // B2 empty: a 14-pixel gap
  EXPECT_EQ(slots[1].width, 38);
  // Neighbouring buttons touch: B4 starts at 85, right where B3 ends, with no gap because no key
  // between them is empty.
  EXPECT_EQ(slots[2].x, 47 + 38);
  EXPECT_EQ(slots[2].width, 10);
}

TEST(StatusBar, TimeInBothClockForms) {
  struct Case {
    const char* what;
    int hour, minute, second;
    bool twelve;
    char separator;
    const char* expected;
  };
  const Case cases[] = {
      {"afternoon, 24 hours", 13, 5, 7, false, ':', "13:05:07"},
      {"afternoon, 12 hours", 13, 5, 7, true, ':', " 1:05:07p"},
      {"midnight shows as 12", 0, 0, 0, true, ':', "12:00:00a"},
      {"noon is p", 12, 30, 0, true, ':', "12:30:00p"},
      {"early morning, 24 hours keeps its zero", 7, 8, 9, false, '.', "07.08.09"},
      {"the country's separator", 23, 59, 59, true, '.', "11.59.59p"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatusTime(c.hour, c.minute, c.second, c.twelve, c.separator), c.expected) << c.what;
}

TEST(StatusBar, FieldsFromTheClockTheSwapAndTheLocks) {
  // The country settings are global, so they are restored on the last line. The checks between are
  // EXPECT, not ASSERT, because an ASSERT that failed would return before the restore and leak
  // these values into later tests.
  const CountryInfo saved = gCountry;
  gCountry.dateOrder = 0;
  gCountry.dateSeparator = '-';
  gCountry.timeSeparator = ':';
  gCountry.thousands = ',';
  gCountry.twelveHour = false;
  platform::LocalTime now;
  now.year = 2026;
  now.month = 12;
  now.day = 30;
  now.hour = 13;
  now.minute = 33;
  now.second = 33;
  StatusTexts texts = StatusBarTexts(now, 12345678, true, false);
  EXPECT_EQ(texts[kStatusDate], "12-30-26");
  EXPECT_EQ(texts[kStatusTime], "13:33:33");
  EXPECT_EQ(texts[kStatusSwap], "Swap:  12,345,678");
  EXPECT_EQ(texts[kStatusCaps], "Caps");
  EXPECT_EQ(texts[kStatusNum], "");
  gCountry.twelveHour = true;
  texts = StatusBarTexts(now, 0, false, true);
  EXPECT_EQ(texts[kStatusTime], " 1:33:33p");
  EXPECT_EQ(texts[kStatusSwap], "") << "no swap in use shows nothing";
  EXPECT_EQ(texts[kStatusCaps], "");
  EXPECT_EQ(texts[kStatusNum], "Num");
  gCountry = saved;
}

TEST(StatusBar, FieldsPlacedWithTheirGaps) {
  const int widths[kStatusFields] = {50, 60, 100, 30, 20};
  const auto slots = LayOutStatusBar(widths);
  // Each slot is its text width plus 4. A gap of 9 precedes the first, second and last fields, and
  // one of 18 the swap and Caps fields: 9, then 9+54+9 = 72, 72+64+18 = 154, 154+104+18 = 276 and
  // 276+34+9 = 319.
  const int expectedX[kStatusFields] = {9, 9 + 54 + 9, 72 + 64 + 18, 154 + 104 + 18, 276 + 34 + 9};
  for (int i = 0; i < kStatusFields; ++i) {
    EXPECT_EQ(slots[i].x, expectedX[i]) << i;
    EXPECT_EQ(slots[i].width, widths[i] + 4) << i;
  }
}

TEST(Printing, HeaderJoinsTitleDateAndTimeAndCutsALongTitle) {
  EXPECT_EQ(PrintHeader("Corvane", "1-04-27", "13:05:07"), "Corvane   1-04-27  13:05:07");
  const std::string longTitle(200, 't');
  // Only the title is cut, to 127 characters; the three blanks, the date, two blanks and the time
  // follow in full.
  EXPECT_EQ(PrintHeader(longTitle, "d", "t"), std::string(127, 't') + "   d  t");
}

TEST(Printing, PagesHoldTheLinesLeftBesideTheHeaderAndEachCopyStartsAPage) {
  struct Case {
    const char* what;
    size_t lines;
    int perPage, copies;
    std::vector<size_t> pageSizes;
  };
  // The header costs two lines, so 10 a page leaves 8 for text. With 2 a page nothing would be
  // left, and the count is held at one line so that paging still moves forward.
  const Case cases[] = {
      {"one short page", 3, 10, 1, {3}},
      {"exactly full", 8, 10, 1, {8}},
      {"one line over", 9, 10, 1, {8, 1}},
      {"a long buffer", 20, 10, 1, {8, 8, 4}},
      {"two copies of one page", 3, 10, 2, {3, 3}},
      {"two copies break where each begins", 9, 10, 2, {8, 1, 8, 1}},
      {"a page too small for the header still takes a line", 2, 2, 1, {1, 1}},
      {"nothing to print", 0, 10, 1, {}},
  };
  for (const Case& c : cases) {
    const auto pages = PaginateLines(c.lines, c.perPage, c.copies);
    std::vector<size_t> sizes;
    size_t next = 0;
    for (const auto& page : pages) {
      sizes.push_back(page.size());
      for (size_t index : page) {
        EXPECT_EQ(index, next % c.lines) << c.what;
        ++next;
      }
    }
    EXPECT_EQ(sizes, c.pageSizes) << c.what;
  }
}

}  // namespace
}  // namespace crvn
