// The range switches and the attribute switch, read against a stopped test
// clock (16 December 2026, 08:30).

#include "shell/files/ranges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/config/options.h"
#include "shell/interp/commands.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

// Runs during static initialization, so the variable is set before any test starts. The final 1
// overwrites a value inherited from the environment, and the comparison turns success into the
// bool that SetUp asserts.
const bool kClockChosen = setenv("CRVN_TEST_CLOCK", "2026-12-16 08:30:05.00 stopped", 1) == 0;

// The packed forms, written out independently of the code under test.
constexpr uint32_t Day(int year, int month, int day) {
  // The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0. For 16 December
  // 2026 that is 46 * 512 + 12 * 32 + 16 = 23952. Years before 1980 have no packed form.
  return static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t Time(int hours, int minutes) {
  // Hours start at bit 11 and minutes at bit 5. The low five bits stay zero, so 08:30 is 16384 +
  // 960 = 17344, although the stopped clock stands five seconds later.
  return static_cast<uint16_t>(hours * 2048 + minutes * 32);
}
// With the date in the upper half, plain unsigned comparison orders by day first and by time
// second. A time of 0 opens a day, and 0xFFFF lies above every valid packed time, so it closes
// one.
constexpr uint32_t At(uint32_t day, uint16_t time) { return (day << 16) | time; }
// Must stay the same date as the one in the clock string above, because the expected values of all
// counted ranges start from it.
constexpr uint32_t kToday = Day(2026, 12, 16);

class RangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no range is compared
    // against the real date.
    ASSERT_TRUE(kClockChosen && platform::UsingTestClock());
    InitOptions(*gOptions);
    // The whole structure is kept because the country order test changes dateOrder, and the global
    // outlives this fixture.
    saved_ = gCountry;
    gCountry.dateOrder = 0;  // month-day-year
  }
  void TearDown() override { gCountry = saved_; }
  CountryInfo saved_;
};

TEST_F(RangesTest, DateRanges) {
  struct Case {
    const char* fault;
    const char* spec;
    // Both ends are expected in ascending order however the spec is written. For d1-1-95,-10 the
    // named date becomes the last day, and counting ten days back gives 22 December 1994 as the
    // first.
    uint32_t first, last;
    uint16_t stamp;
  } cases[] = {
      {"/[d] is not today", "d", At(kToday, 0), At(kToday, 0xFFFF), kStampWrite},
      {"-n does not reach back", "d-1", At(Day(2026, 12, 15), 0), At(kToday, 0xFFFF), 0},
      {"an unsigned count does not reach ahead", "d5", At(kToday, 0), At(Day(2026, 12, 21), 0xFFFF),
       0},
      {"two dates misread", "d1-1-95,1-1-96", At(Day(1995, 1, 1), 0), At(Day(1996, 1, 1), 0xFFFF),
       0},
      {"reversed dates not swapped", "d1-1-96,1-1-95", At(Day(1995, 1, 1), 0),
       At(Day(1996, 1, 1), 0xFFFF), 0},
      {"+n after a date not counted from it", "d1-1-95,+10", At(Day(1995, 1, 1), 0),
       At(Day(1995, 1, 11), 0xFFFF), 0},
      {"-n after a date not ending at it", "d1-1-95,-10", At(Day(1994, 12, 22), 0),
       At(Day(1995, 1, 1), 0xFFFF), 0},
      {"the creation stamp letter lost", "dc-2", At(Day(2026, 12, 14), 0), At(kToday, 0xFFFF),
       kStampCreation},
      {"the access stamp letter lost", "DA", At(kToday, 0), At(kToday, 0xFFFF), kStampAccess},
      {"@time not the first time of day", "d@10:00", At(kToday, Time(10, 0)), At(kToday, 0xFFFF),
       0},
      {"pm or the second @time lost", "d-1@1:30p,@11:15", At(Day(2026, 12, 15), Time(13, 30)),
       At(kToday, Time(11, 15)), 0},
      {"a count past 2099 not clamped", "d+99999", At(kToday, 0), At(Day(2099, 12, 31), 0xFFFF), 0},
      {"a count before 1980 not clamped", "d-99999", At(Day(1980, 1, 1), 0), At(kToday, 0xFFFF), 0},
  };
  for (const Case& c : cases) {
    // A new object for each row, so a bound left by one spec cannot satisfy the next.
    FileRanges ranges;
    // Leaves the test at the first spec that does not parse, since its bounds would mean nothing.
    // The comparisons below are EXPECTs, so one row can report all three fields.
    ASSERT_EQ(ParseRangeSpec(c.spec, ranges), 0) << c.fault;
    EXPECT_EQ(ranges.firstDateTime, c.first) << c.fault;
    // In d-1@1:30p,@11:15 the second field has a time but no date, so the range ends today at
    // 11:15, while the first field gives yesterday at 13:30.
    EXPECT_EQ(ranges.lastDateTime, c.last) << c.fault;
    EXPECT_EQ(ranges.dateStamp, c.stamp) << c.fault;
  }
}

TEST_F(RangesTest, DatesFollowTheCountryOrder) {
  FileRanges ranges;
  gCountry.dateOrder = 1;
  // Day first, 1-2-95 is 1 February; read month first it would be 2 January. The 31 in the first
  // field could not be a month at all.
  ASSERT_EQ(ParseRangeSpec("d31-1-95,1-2-95", ranges), 0);
  EXPECT_EQ(ranges.firstDateTime, At(Day(1995, 1, 31), 0));
  EXPECT_EQ(ranges.lastDateTime, At(Day(1995, 2, 1), 0xFFFF));
  gCountry.dateOrder = 2;
  ASSERT_EQ(ParseRangeSpec("d95-1-31", ranges), 0);
  EXPECT_EQ(ranges.firstDateTime, At(Day(1995, 1, 31), 0));
}

TEST_F(RangesTest, TimeRanges) {
  struct Case {
    const char* fault;
    const char* spec;
    // Unlike dates, times keep their order, so first may be greater than last and the range then
    // runs over midnight. At 08:30, t-600 goes back ten hours to 22:30 and ends at 08:30. A single
    // time such as t11:00:30p also ends at the current time.
    uint16_t first, last;
  } cases[] = {
      {"a range past midnight swapped", "t22:00,2:00", Time(22, 0), Time(2, 0)},
      {"-n not the last minutes", "t-30", Time(8, 0), Time(8, 30)},
      {"an unsigned count not ahead", "t30", Time(8, 30), Time(9, 0)},
      {"+n past midnight not wrapped", "t23:50,+20", Time(23, 50), Time(0, 10)},
      {"-n before midnight not wrapped", "t-600", Time(22, 30), Time(8, 30)},
      {"-n after a time not ending at it", "t10:00,-60", Time(9, 0), Time(10, 0)},
      {"a and p ignored", "t8:00a,5:00p", Time(8, 0), Time(17, 0)},
      {"seconds taken for a/p", "t11:00:30p", Time(23, 0), Time(8, 30)},
  };
  for (const Case& c : cases) {
    FileRanges ranges;
    ASSERT_EQ(ParseRangeSpec(c.spec, ranges), 0) << c.fault;
    EXPECT_EQ(ranges.firstTime, c.first) << c.fault;
    EXPECT_EQ(ranges.lastTime, c.last) << c.fault;
  }
  // The letter after t selects a file stamp just as it does after d, but the choice is kept in
  // timeStamp, apart from dateStamp.
  FileRanges ranges;
  ASSERT_EQ(ParseRangeSpec("tc1:00", ranges), 0);
  EXPECT_EQ(ranges.timeStamp, kStampCreation);
}

TEST_F(RangesTest, SizeRanges) {
  struct Case {
    const char* fault;
    const char* spec;
    // A missing second size leaves the top open at UINT64_MAX. A reversed pair is kept as written,
    // so s2000,1000 has a smallest size above its largest, and s10,-50 stops at 0 instead of
    // wrapping below it.
    uint64_t smallest, largest;
  } cases[] = {
      {"K is not 1024", "s1K,2K", 1024, 2048},
      {"k is not 1000", "s1k,1k", 1000, 1000},
      {"a reversed pair swapped", "s2000,1000", 2000, 1000},
      {"M is not 1048576", "s1M", 1048576, UINT64_MAX},
      {"m is not a million", "s2m", 2000000, UINT64_MAX},
      {"-n not below the first size", "s100,-50", 50, 100},
      {"+n not above the first size", "s100,+50", 100, 150},
      {"a smallest size below 0 wraps", "s10,-50", 0, 10},
      {"an empty first field not 0", "s,100", 0, 100},
      {"a size past 4 GiB cut", "s5000000000", 5000000000ull, UINT64_MAX},
  };
  for (const Case& c : cases) {
    FileRanges ranges;
    ASSERT_EQ(ParseRangeSpec(c.spec, ranges), 0) << c.fault;
    EXPECT_EQ(ranges.smallestSize, c.smallest) << c.fault;
    EXPECT_EQ(ranges.largestSize, c.largest) << c.fault;
  }
}

TEST_F(RangesTest, BadDatesAndTimes) {
  struct Case {
    const char* spec;
    // An explicit date in 2100 is an error, although a count running past 2099 is clamped. A bare
    // t is refused where a bare d means today, and an unknown range letter gives 0, not an error.
    int error;
  } cases[] = {
      {"d13-1-95", kMsgInvalidDate}, {"d1-1-95,2-1-2100", kMsgInvalidDate},
      {"d1-5", kMsgInvalidDate},     {"d@25:00", kMsgInvalidTime},
      {"d@noon", kMsgInvalidTime},   {"d,@7", kMsgInvalidTime},
      {"t", kMsgInvalidTime},        {"tnoon", kMsgInvalidTime},
      {"t12:60", kMsgInvalidTime},   {"x1-1-95", 0},
  };
  for (const Case& c : cases) {
    FileRanges ranges;
    EXPECT_EQ(ParseRangeSpec(c.spec, ranges), c.error) << c.spec;
  }
}

TEST_F(RangesTest, ParseRangesTakesTheSwitchesOut) {
  std::string args = "/[s1k] *.c /[d-1] /[!*.bak \"x]y\"] rest";
  FileRanges ranges;
  ASSERT_EQ(ParseRanges(args, ranges, false), 0);
  // Just the switches are cut out and the blanks around them stay, which is why three blanks now
  // stand between *.c and rest.
  EXPECT_EQ(args, " *.c   rest");
  EXPECT_EQ(ranges.smallestSize, 1000u);
  EXPECT_EQ(ranges.firstDateTime, At(Day(2026, 12, 15), 0));
  ASSERT_NE(ranges.exclusions, nullptr);
  EXPECT_EQ(*ranges.exclusions, "*.bak \"x]y\"") << "a ']' in quotes ends the switch";

  // A second scan starts from nothing.
  args = "/[s5]";
  ASSERT_EQ(ParseRanges(args, ranges, false), 0);
  EXPECT_EQ(ranges.exclusions, nullptr);
  // Zero is the open lower bound. Its counterpart at the upper end is 0xFFFFFFFF, which the next
  // test relies on.
  EXPECT_EQ(ranges.firstDateTime, 0u);
}

TEST_F(RangesTest, LeadingOnlyStopsAtTheFirstOtherArgument) {
  std::string args = "/[s1k]  (a.txt) /[d] echo";
  FileRanges ranges;
  ASSERT_EQ(ParseRanges(args, ranges, true), 0);
  // With leadingOnly set, the blanks after a removed switch go as well, so the text starts right
  // at the first other argument. The later /[d] stays in place.
  EXPECT_EQ(args, "(a.txt) /[d] echo");
  EXPECT_EQ(ranges.smallestSize, 1000u);
  EXPECT_EQ(ranges.lastDateTime, 0xFFFFFFFFu) << "a range after the first argument was read";
}

TEST_F(RangesTest, ParseRangesErrors) {
  struct Case {
    const char* args;
    const char* report;
  } cases[] = {
      {"/[!a] x /[!b]", "Already excluded files \"/[!b]\"\n"},
      {"/[s1k x", ""},
      {"/[d13-1-95] x", "Invalid date \"/[d13-1-95]\"\n"},
      {"x /[t25:00]", "Invalid time \"/[t25:00]\"\n"},
  };
  for (const Case& c : cases) {
    std::string args = c.args;
    FileRanges ranges;
    // Opened anew for each row, so a report is compared without the text of earlier rows.
    testing::CapturedHandle errors(2);
    // ParseRanges returns 2 for every failure here, while ParseRangeSpec returns the message
    // number. An unclosed switch fails too, but prints nothing.
    EXPECT_EQ(ParseRanges(args, ranges, false), 2) << c.args;
    EXPECT_EQ(errors.Text(), c.report) << c.args;
  }
}

TEST_F(RangesTest, AttributeSwitch) {
  struct Case {
    const char* text;
    // The index of the first character not taken: rx ends at 1 because x is no attribute letter.
    size_t end;
    // A minus applies to the next letter alone, and a later mention of the same letter wins. In
    // -hH the first h is excluded and the second moves it back to required, which leaves 0x02 and
    // 0.
    uint8_t required, excluded;
  } cases[] = {
      {":-d", 3, 0, 0x10}, {"hs", 2, 0x06, 0},  {":", 1, 0, 0},           {"-hH", 3, 0x02, 0},
      {"rx", 1, 0x01, 0},  {"N_a", 3, 0x20, 0}, {"-rA-s", 5, 0x20, 0x05},
  };
  for (const Case& c : cases) {
    // Presets that match no expected result, so a mask the call failed to write shows up, even in
    // the row with a lone colon.
    gRequiredAttributes = gExcludedAttributes = 0xFF;
    gDirAttributeMask = 0;
    EXPECT_EQ(ParseAttributeSwitch(c.text), c.end) << c.text;
    EXPECT_EQ(gRequiredAttributes, c.required) << c.text;
    EXPECT_EQ(gExcludedAttributes, c.excluded) << c.text;
    EXPECT_EQ(gDirAttributeMask, 0x417u) << c.text;
  }
}

TEST_F(RangesTest, TheSwitchParserReachesTheAttributeSwitch) {
  std::string text = "/A:-d x";
  uint32_t bits = 0;
  ASSERT_EQ(ParseSwitches(text, "*Q", bits, false), 0);
  EXPECT_EQ(bits, 1u);
  EXPECT_EQ(gExcludedAttributes, 0x10);

  // The h is valid but z is not, so the specification is not used up and the whole switch is
  // refused.
  text = "/A:hz x";
  testing::CapturedHandle errors(2);
  EXPECT_EQ(ParseSwitches(text, "*Q", bits, false), 2);
  EXPECT_EQ(errors.Text(), "Invalid argument \"A:hz\"\n");
}

}  // namespace
}  // namespace crvn
