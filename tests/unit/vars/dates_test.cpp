/*
 * Checks conversions between dates and day counts from 1 January 1980, the formatting of dates and
 * times, and elapsed times. The test clock is chosen while globals are initialised, before a test
 * can read the time, and both the helper and the fixture stop without it. The fixture starts its
 * tests from the same country settings, which some then change. Teardown restores those settings
 * but not the clock, so a test that needs a certain time sets it first.
 */
#include "shell/vars/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"

namespace crvn {
namespace {

// The test clock must be chosen before the first reading, so that setting
// the time never reaches the machine's clock.
const bool kClockChosen = setenv("CRVN_TEST_CLOCK", "2026-12-16 08:30:05.00 stopped", 1) == 0;

// Moves only the time of day; the date is taken from the current reading. The ASSERT macros return
// from this helper alone, so a calling test goes on after a failure here.
void SetClock(int hour, int minute, int second, int hundredths) {
  ASSERT_TRUE(kClockChosen && platform::UsingTestClock());
  platform::LocalTime t = platform::Now();
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  ASSERT_EQ(platform::SetSystemClock(t), 0);
}

class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::UsingTestClock());
    saved_ = gCountry;
    gCountry.dateOrder = 0;
    gCountry.dateSeparator = '-';
    gCountry.timeSeparator = ':';
    gCountry.decimal = '.';
  }
  void TearDown() override { gCountry = saved_; }
  CountryInfo saved_;
};

struct DayCase {
  const char* fault;
  const char* text;
  int result;
  int days;
  const char* rewritten;  // the text afterwards
};

// Day 0 is 1 January 1980, so 1.1.00 is 20 * 365 + 5 leap days = 7305. The two-digit year 79 means
// 2079. Days up to 31 are not checked against their month: 2-30-81 is 366 + 31 + 29 = 426, the
// same as 2 March.
TEST_F(DatesTest, DateToDaysReadsDatesAndDayCounts) {
  const DayCase cases[] = {
      {"first day is not day 0", "1-1-80", 0, 0, "1-1-80"},
      {"two-digit 99 not in the 1900s", "12/31/99", 0, 7304, "12/31/99"},
      {"two-digit 00 not in the 2000s", "1.1.00", 0, 7305, "1.1.00"},
      {"last valid day refused", "12-31-2099", 0, 43829, "12-31-2099"},
      {"79 not read as 2079", "1-1-79", 0, 36160, "1-1-79"},
      {"leap day of 2000 miscounted", "3-1-2000", 0, 7365, "3-1-2000"},
      {"blanks around separators refused", " 2 / 3 / 80", 0, 33, " 2 / 3 / 80"},
      {"day past month end not running on (2 March)", "2-30-81", 0, 426, "2-30-81"},
      {"year before 1980 accepted", "1-1-1979", kMsgInvalidDate, 0, "1-1-1979"},
      {"year after 2099 accepted", "1-1-2100", kMsgInvalidDate, 0, "1-1-2100"},
      {"month 13 accepted", "13-1-80", kMsgInvalidDate, 0, "13-1-80"},
      {"day 32 accepted", "1-32-80", kMsgInvalidDate, 0, "1-32-80"},
      {"month 0 accepted", "0-5-80", kMsgInvalidDate, 0, "0-5-80"},
      {"two numbers accepted as a date", "1-5", kMsgInvalidDate, 0, "1-5"},
      {"negative count checked or lost", "-7", 0, -7, "-7"},
      {"positive count checked or lost", "+3", 0, 3, "+3"},
      {"count past the last day checked", "+50000", 0, 50000, "+50000"},
      {"unsigned count not rewritten to +", "15", 0, 15, "+5"},
      {"count before a comma not a count", "20,x", 0, 20, "+0,x"},
      {"count before @ not a count", "4@abc", 0, 4, "+@abc"},
  };
  for (const DayCase& c : cases) {
    std::string text = c.text;
    // No case expects -99, so a refused date must itself set days to 0 to pass.
    int days = -99;
    EXPECT_EQ(DateToDays(text, days), c.result) << c.fault;
    EXPECT_EQ(days, c.days) << c.fault;
    // An unsigned count has its first digit overwritten with +, so 15 returns 15 but leaves +5;
    // signed counts and dates, refused ones too, stay as they were.
    EXPECT_EQ(text, c.rewritten) << c.fault;
  }
}

TEST_F(DatesTest, DateToDaysFollowsTheCountryOrder) {
  const struct {
    int order;
    const char* text;
  } cases[] = {{1, "2-1-1997"}, {2, "97-1-2"}, {0, "1-2-97"}};
  for (const auto& c : cases) {
    gCountry.dateOrder = c.order;
    std::string text = c.text;
    int days = 0;
    EXPECT_EQ(DateToDays(text, days), 0) << c.text;
    // 1997 begins on day 17 * 365 + 5 = 6210, so 2 January is 6211 whichever field comes first.
    EXPECT_EQ(days, 6211) << "order " << c.order;  // 2 January 1997
  }
}

TEST_F(DatesTest, EmptyDateIsToday) {
  std::string text;
  int days = 0;
  ASSERT_EQ(DateToDays(text, days), 0);
  int year = 0, month = 0, day = 0;
  ASSERT_EQ(DaysToDate(days, year, month, day), 0);
  const platform::LocalTime now = platform::Now();
  // DaysToDate counts years from 1900, so 2026 comes back as 126.
  EXPECT_EQ(year + 1900, now.year);
  EXPECT_EQ(month, now.month);
  EXPECT_EQ(day, now.day);
}

TEST_F(DatesTest, DaysToDateInvertsDateToDays) {
  const struct {
    const char* fault;
    int days, year, month, day;
  } cases[] = {
      {"day 0 not 1 January 1980", 0, 80, 1, 1},   {"leap day of 1980 skipped", 59, 80, 2, 29},
      {"year boundary off by one", 366, 81, 1, 1}, {"2000 not a leap year", 7364, 100, 2, 29},
      {"last day refused", 43829, 199, 12, 31},
  };
  for (const auto& c : cases) {
    int year = 0, month = 0, day = 0;
    EXPECT_EQ(DaysToDate(c.days, year, month, day), 0) << c.fault;
    EXPECT_EQ(year, c.year) << c.fault;
    EXPECT_EQ(month, c.month) << c.fault;
    EXPECT_EQ(day, c.day) << c.fault;
  }
  int year = 0, month = 0, day = 0;
  // 43829 is 31 December 2099; the day after it and the day before day 0 are both refused with 87.
  EXPECT_EQ(DaysToDate(43830, year, month, day), 87) << "day after 2099 accepted";
  EXPECT_EQ(DaysToDate(-1, year, month, day), 87) << "negative day accepted";
  // Every day number comes back from its date.
  for (int days = 0; days <= 43829; days += 97) {
    ASSERT_EQ(DaysToDate(days, year, month, day), 0);
    // Written month first to match the dateOrder 0 from SetUp; another order would read the fields
    // wrongly.
    std::string text =
        std::to_string(month) + "-" + std::to_string(day) + "-" + std::to_string(year + 1900);
    int back = -1;
    ASSERT_EQ(DateToDays(text, back), 0) << text;
    EXPECT_EQ(back, days) << text;
  }
}

TEST_F(DatesTest, ShortDateInTheThreeOrders) {
  // The year may be given in full or as two digits. A one-digit first field is padded with a
  // blank, later fields with a zero.
  const struct {
    int order;
    int year;
    const char* text;
  } cases[] = {
      {0, 1997, " 1-05-97"},
      {1, 97, " 5-01-97"},
      {2, 1997, "97-01-05"},
      {0, 2005, " 1-05-05"},
  };
  for (const auto& c : cases) {
    gCountry.dateOrder = c.order;
    EXPECT_EQ(FormatDate(1, 5, c.year), c.text) << "order " << c.order;
  }
}

TEST_F(DatesTest, TwelveAndTwentyFourHourTimes) {
  // Clock 0 gives twelve-hour time with a or p, where hours 0 and 12 both print as 12; clock 1
  // keeps hour 0 and has no suffix. One-digit hours get a leading blank.
  const struct {
    int hour, minute, second, clock;
    const char* text;
  } cases[] = {
      {0, 5, 9, 0, "12:05:09a"},   // midnight
      {12, 0, 0, 0, "12:00:00p"},  // noon
      {13, 7, 0, 0, " 1:07:00p"}, {11, 59, 59, 0, "11:59:59a"},
      {9, 5, 3, 1, " 9:05:03"},   {0, 0, 0, 1, " 0:00:00"},
  };
  for (const auto& c : cases) {
    SetClock(c.hour, c.minute, c.second, 0);
    EXPECT_EQ(FormatTime(c.clock), c.text) << c.hour << " clock " << c.clock;
  }
}

TEST_F(DatesTest, LongDateInTheCountryOrder) {
  platform::LocalTime t = platform::Now();
  t.year = 1997;
  t.month = 1;
  t.day = 5;
  // 5 January 1997 was a Sunday; the clock has to be set because FormatLongDate takes no date.
  ASSERT_EQ(platform::SetSystemClock(t), 0);
  gCountry.dateOrder = 0;
  EXPECT_EQ(FormatLongDate(0), "Sun  Jan 5, 1997");
  gCountry.dateOrder = 1;
  EXPECT_EQ(FormatLongDate(0), "Sun  5 Jan 1997");
  EXPECT_EQ(FormatLongDate(1), " 5-01-97");
}

TEST_F(DatesTest, SettingTheClockRefusesDaysThatDoNotExist) {
  platform::LocalTime t = platform::Now();
  t.year = 2025;
  t.month = 2;
  t.day = 29;
  EXPECT_NE(platform::SetSystemClock(t), 0) << "29 February of a common year";
  // A valid day again, so that only hour 24 can be the reason for the second refusal.
  t.day = 28;
  t.hour = 24;
  EXPECT_NE(platform::SetSystemClock(t), 0) << "hour 24";
}

TEST_F(DatesTest, ElapsedTimeBorrowsAcrossFieldsAndMidnight) {
  // A time earlier than the start means midnight has passed: from 23:59:59.50 to 0:00:00.25 the
  // difference is -86399.25 seconds, and adding 86400 gives 0.75.
  const struct {
    const char* fault;
    Stopwatch start;
    int hour, minute, second, hundredths;
    const char* text;
  } cases[] = {
      {"midnight not wrapped", {true, 23, 59, 59, 50}, 0, 0, 0, 25, "0:00:00.75"},
      {"seconds borrow lost", {true, 10, 0, 59, 0}, 10, 2, 4, 30, "0:01:05.30"},
      {"hours padded", {true, 1, 0, 0, 0}, 13, 30, 0, 0, "12:30:00.00"},
      {"stopped watch shows time", {false, 1, 0, 0, 0}, 13, 30, 0, 0, "0:00:00.00"},
  };
  for (const auto& c : cases) {
    platform::LocalTime now;
    now.hour = c.hour;
    now.minute = c.minute;
    now.second = c.second;
    now.hundredths = c.hundredths;
    EXPECT_EQ(FormatElapsedBetween(c.start, now), c.text) << c.fault;
  }
}

TEST_F(DatesTest, StopwatchesUseTheClockAndTheDecimalSeparator) {
  SetClock(8, 0, 0, 0);
  StartStopwatch(1);
  SetClock(8, 0, 1, 50);
  gCountry.decimal = ',';
  EXPECT_EQ(FormatElapsed(1), "0:00:01,50");
  EXPECT_EQ(FormatElapsed(0), "0:00:00,00") << "stopwatches not kept apart";
  StopwatchAt(1).running = false;
  EXPECT_EQ(FormatElapsed(1), "0:00:00,00") << "stopped watch still counting";
}

}  // namespace
}  // namespace crvn
