/*
 * Checks a printf-like formatter and a scanf-like scanner against tables of cases. A formatting
 * row goes through Format, under a fixture that fixes the thousands separator in the global
 * country settings and puts them back afterwards. A scanning row goes through RunScan, which
 * builds typed targets from a string of letters, scans into them and joins what they hold into one
 * string to compare. The table checks use EXPECT and print the row's name, so one failing row
 * neither stops nor hides the others. The template wrappers are tested apart, with plain C++
 * arguments.
 */
#include "shell/base/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/base/country.h"

namespace crvn {
namespace {

struct FormatCase {
  const char* name;
  const char* format;
  std::vector<FmtArg> args;
  const char* expected;
};

std::string Format(std::string_view format, const std::vector<FmtArg>& args) {
  std::string out;
  const int length = FormatArgs(out, format, args);
  // Checked on every call, cut output included: the returned length must be that of the text kept,
  // not the length the whole text would have had, which is what snprintf returns.
  EXPECT_EQ(length, static_cast<int>(out.size()));
  return out;
}

// The grouping cases use "." as the separator, so a fixed "," would show.
class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gCountry is shared by the whole test program, so all of it is saved here and restored in
    // TearDown; tests may then change any field.
    saved_ = gCountry;
    gCountry.thousands = '.';
  }
  void TearDown() override { gCountry = saved_; }

 private:
  CountryInfo saved_;
};

TEST_F(FormatTest, Conversions) {
  // Several rows differ from C: "+" justifies right, "%x" gives capitals, and "%n" prints the
  // count so far instead of storing it. Width counts the sign and the separators, precision counts
  // digits only: -42 under "%05d" gets two zeros, -7 under "%.4d" gets three. An argument of the
  // wrong kind prints nothing, not even its padding, but is still used up: in "[%*d]%d" the text
  // "x" is taken as the width and 1 as the number, which leaves 2 for the last conversion.
  const FormatCase cases[] = {
      {"BlankPadOnLeft", "[%5d]", {42}, "[   42]"},
      {"WidthTruncates", "[%2d]", {12345}, "[12345]"},
      {"ZeroPadBeforeSign", "[%05d]", {-42}, "[-0042]"},
      {"LeftJustify", "[%-5d]", {42}, "[42   ]"},
      {"LeftJustifyIgnoresZero", "[%-05d]", {42}, "[42   ]"},
      {"PlusIsRightJustify", "[%+4d]", {7}, "[   7]"},
      {"StarWidth", "[%*d]", {4, 7}, "[   7]"},
      {"NegativeStarWidthLeftJustifies", "[%*d]", {-4, 7}, "[7   ]"},
      {"StarPrecisionOnText", "[%.*s]", {2, "abcdef"}, "[ab]"},
      {"TextPrecisionCuts", "[%.3s]", {"abcdef"}, "[abc]"},
      {"TextPrecisionAndWidth", "[%-6.3s]", {"abcdef"}, "[abc   ]"},
      {"NegativePrecisionIsNone", "[%.-3s]", {"abcdef"}, "[abcdef]"},
      {"NumberPrecisionMinimumDigits", "[%.4d]", {-7}, "[-0007]"},
      {"PrecisionZeroOfZeroIsEmpty", "[%.0d]", {0}, "[]"},
      {"PrecisionOverridesZeroPad", "[%06.3d]", {5}, "[   005]"},
      {"DIsThirtyTwoBit", "%d", {int64_t{0x100000005}}, "5"},
      {"DSignedFromUnsigned", "%d", {uint32_t{0xFFFFFFFF}}, "-1"},
      {"UOfNegative", "%u", {-1}, "4294967295"},
      {"XUpperCase", "%x", {0xBEEF}, "BEEF"},
      {"XOfNegativeIs32Bit", "%x", {-1}, "FFFFFFFF"},
      {"QNegative64Bit", "%q", {int64_t{-5000000000}}, "-5000000000"},
      {"QMinimum", "%q", {INT64_MIN}, "-9223372036854775808"},
      {"GroupThousands", "%Ld", {1234567}, "1.234.567"},
      {"GroupNegative", "%Ld", {-1234567}, "-1.234.567"},
      {"GroupNoLeadingSeparator", "%Ld", {123456}, "123.456"},
      {"GroupWithWidth", "[%10Lu]", {1234567u}, "[ 1.234.567]"},
      {"GroupQ", "%Lq", {int64_t{-5000000000}}, "-5.000.000.000"},
      {"FAndLIgnored", "%ld %Fs", {3, "x"}, "3 x"},
      {"CharFromNumber", "[%c%-3c]", {'a', 'b'}, "[ab  ]"},
      {"NCountsOutputSoFar", "abc%n", {}, "abc3"},
      {"NTakesNoArgument", "%s%n%d", {"xy", 5}, "xy25"},
      {"PercentPercent", "100%%", {}, "100%"},
      {"UnknownConversionCopied", "%y%d", {4}, "y4"},
      {"TrailingPercentDropped", "ab%", {}, "ab"},
      {"MissingArgumentPrintsNothing", "[%5d][%s]", {}, "[][]"},
      {"TextForNumberPrintsNothing", "[%d]", {"12"}, "[]"},
      {"NumberForTextPrintsNothing", "[%s]", {12}, "[]"},
      {"WrongKindStillConsumesArgument", "%d,%d", {"x", 9}, ",9"},
      {"TextStarWidthPrintsNothing", "[%*d]%d", {"x", 1, 2}, "[]2"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Format(c.format, c.args), c.expected) << c.name;
  }
}

TEST_F(FormatTest, NoSeparatorWhenCountryHasNone) {
  // A zero character means that there is no separator; the digits must come out ungrouped, with no
  // zero byte between them.
  gCountry.thousands = '\0';
  EXPECT_EQ(Format("%Ld", {1234567}), "1234567");
}

TEST_F(FormatTest, OutputIsCutAtBufferSize) {
  // Twice the buffer size, so the text alone overfills it, and the "xyz" that follows it in the
  // last row must add nothing.
  const std::string longText(kFormatBufferSize * 2, 'a');
  const struct {
    const char* name;
    const char* format;
    std::vector<FmtArg> args;
  } cases[] = {
      {"LongText", "%s", {longText}},
      {"HugeWidth", "%999999d", {1}},
      {"HugeStarWidth", "%*d", {-1000000000, 1}},
      {"HugePrecision", "%.999999d", {1}},
      {"LiteralsAfterFull", "%sxyz", {longText}},
  };
  for (const auto& c : cases) {
    // Only the size is compared. Every row asks for more than fits, by text, width or precision,
    // and must stop at one character less than the buffer size.
    EXPECT_EQ(Format(c.format, c.args).size(), kFormatBufferSize - 1) << c.name;
  }
}

TEST_F(FormatTest, TemplateWrapperPassesTypedArguments) {
  // Starts with old text to show that FormatText replaces the string rather than appending to it;
  // the second call checks the same with no arguments.
  std::string out = "old";
  const std::string name = "file";
  const int length = FormatText(out, "%s has %u bytes", name, 10u);
  EXPECT_EQ(out, "file has 10 bytes");
  EXPECT_EQ(length, 17);
  EXPECT_EQ(FormatText(out, "plain"), 5);
  EXPECT_EQ(out, "plain");
}

// Scan cases: `kinds` lists the targets (i int32_t, u uint32_t, s string,
// c char); each starts as a sentinel, and `values` shows them afterwards
// joined by "|".
struct ScanCase {
  const char* name;
  const char* text;
  const char* format;
  const char* kinds;
  // Conversions stored in a target. Unlike in sscanf, "%n" counts too, so "ab 12" under "%s %d%n"
  // gives 3, and input that ends early gives 0 rather than EOF. Suppressed conversions are not
  // counted.
  int count;
  const char* values;
};

// Each target type has a vector of its own, because ScanArg takes a typed address. The result of
// the scan goes to `count`, the targets' values to the returned string.
std::string RunScan(const ScanCase& c, int& count) {
  std::vector<int32_t> ints;
  std::vector<uint32_t> uints;
  std::vector<std::string> texts;
  std::vector<char> chars;
  const std::string kinds = c.kinds;
  // Reserve first so the addresses stay valid.
  ints.reserve(kinds.size());
  // Each vector gets room for all the letters, since they may all ask for the same type. A
  // reallocation would leave earlier ScanArgs pointing at freed memory.
  uints.reserve(kinds.size());
  texts.reserve(kinds.size());
  chars.reserve(kinds.size());
  std::vector<ScanArg> args;
  for (char k : kinds) {
    switch (k) {
      case 'i': args.emplace_back(&ints.emplace_back(-99)); break;
      case 'u': args.emplace_back(&uints.emplace_back(99)); break;
      case 's': args.emplace_back(&texts.emplace_back("?")); break;
      default: args.emplace_back(&chars.emplace_back('?')); break;
    }
  }
  count = ScanArgs(c.text, c.format, args);
  std::string shown;
  // One index per vector: walking `kinds` again in the same order pairs each letter with the
  // element made for it. For "sii" that is texts[0], ints[0], ints[1], shown as "ab|12|5".
  size_t i = 0, u = 0, s = 0, ch = 0;
  for (char k : kinds) {
    if (!shown.empty()) shown += '|';
    switch (k) {
      case 'i': shown += std::to_string(ints[i++]); break;
      case 'u': shown += std::to_string(uints[u++]); break;
      case 's': shown += texts[s++]; break;
      default: shown += chars[ch++]; break;
    }
  }
  return shown;
}

TEST(ScanTest, Conversions) {
  // A conversion that fails ends the scan and leaves its target and the later ones at their
  // sentinels: "1 x 3" gives 1|-99|-99. Width includes the sign, so "%3d" reads -12 from "-123".
  // Hexadecimal digits fill an int32_t bit by bit, which makes FFFFFFFF -1. A blank in the format
  // matches any run of blanks and tabs, even an empty one.
  const ScanCase cases[] = {
      {"SignedDecimal", "-42", "%d", "i", 1, "-42"},
      {"PlusSign", "+42", "%d", "i", 1, "42"},
      {"NumberSkipsBlanksAndTabs", " \t 17", "%d", "i", 1, "17"},
      {"DIntoUnsignedTarget", "-1", "%d", "u", 1, "4294967295"},
      {"Unsigned", "4000000000", "%u", "u", 1, "4000000000"},
      {"UnsignedTakesNoSign", "-5", "%u", "u", 0, "99"},
      {"HexBothCases", "fF10", "%x", "u", 1, "65296"},
      {"HexIntoIntTarget", "FFFFFFFF", "%x", "i", 1, "-1"},
      {"WidthLimitsDigits", "12345", "%2d%d", "ii", 2, "12|345"},
      {"WidthCountsSign", "-123", "%3d", "i", 1, "-12"},
      {"SignWithoutDigitsFails", "-x", "%d", "i", 0, "-99"},
      {"NoDigitNotCounted", "abc", "%d", "i", 0, "-99"},
      {"NoDigitStopsScan", "1 x 3", "%d %d %d", "iii", 1, "1|-99|-99"},
      {"WordSkipsBlanksStopsAtTab", "  ab\tcd", "%s%s", "ss", 2, "ab|cd"},
      {"WordWidth", "abcdef", "%3s%s", "ss", 2, "abc|def"},
      {"WordAtEndFails", "   ", "%s", "s", 0, "?"},
      {"CharKeepsBlank", " x", "%c", "c", 1, " "},
      {"CharWidthIntoString", "abcd", "%3c", "s", 1, "abc"},
      {"CharAtEndFails", "", "%c", "c", 0, "?"},
      {"SetRange", "abc1", "%[a-z]%d", "si", 2, "abc|1"},
      {"SetComplement", "one,two", "%[^,],%s", "ss", 2, "one|two"},
      {"SetCloseBracketFirstIsMember", "]]x", "%[]]", "s", 1, "]]"},
      {"SetTrailingDashIsMember", "a-b", "%[a-]", "s", 1, "a-"},
      {"SetEmptyMatchFails", "1", "%[a-z]", "s", 0, "?"},
      {"SetWidth", "abcdef", "%2[a-z]", "s", 1, "ab"},
      {"UnclosedSetStops", "abc", "%[abc", "s", 0, "?"},
      {"CountConsumed", "ab 12", "%s %d%n", "sii", 3, "ab|12|5"},
      {"CountAtStart", "xyz", "%n", "i", 1, "0"},
      {"SuppressSkipsTarget", "1 2", "%*d %d", "i", 1, "2"},
      {"SuppressedNotCounted", "7", "%*d", "", 0, ""},
      {"LiteralMatch", "a=5", "a=%d", "i", 1, "5"},
      {"LiteralMismatchStops", "a:5", "a=%d", "i", 0, "-99"},
      {"LiteralMismatchKeepsEarlier", "1;2", "%d,%d", "ii", 1, "1|-99"},
      {"BlankMatchesNone", "1,2", "%d ,%d", "ii", 2, "1|2"},
      {"BlankMatchesRun", "1 \t ,2", "%d ,%d", "ii", 2, "1|2"},
      {"PercentLiteral", "50%", "%d%%%n", "ii", 2, "50|3"},
      {"SizeLettersIgnored", "5 6", "%ld %Fu", "iu", 2, "5|6"},
      {"WrongTargetNotCounted", "5 x", "%d %s", "si", 0, "?|-99"},
      {"MissingTargetNotCounted", "5 6", "%d %d", "i", 1, "5"},
      {"UnknownConversionStops", "5", "%q", "i", 0, "-99"},
  };
  for (const ScanCase& c : cases) {
    int count = -1;
    const std::string values = RunScan(c, count);
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(values, c.values) << c.name;
  }
}

TEST(ScanTest, TemplateWrapperPassesTypedTargets) {
  int32_t day = 0;
  uint32_t year = 0;
  std::string month;
  char sep = 0;
  // "%d" stops at the first dash, "%c" stores it, the set takes the letters, and the literal dash
  // uses up the second one, so that "%u", which accepts no sign, starts at 2024.
  EXPECT_EQ(ScanText("12-Mar-2024", "%d%c%[A-Za-z]-%u", &day, &sep, &month, &year), 4);
  EXPECT_EQ(day, 12);
  EXPECT_EQ(sep, '-');
  EXPECT_EQ(month, "Mar");
  EXPECT_EQ(year, 2024u);
  // Matching literal text alone counts nothing, so a full match without conversions returns 0,
  // just as a mismatch would.
  EXPECT_EQ(ScanText("abc", "abc"), 0);
}

}  // namespace
}  // namespace crvn
