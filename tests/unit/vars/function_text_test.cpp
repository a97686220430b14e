/*
 * Checks the helpers that take function arguments apart and put results into text: splitting at
 * commas, scanning integers, handling characters, and reading size units and grouping digits. Each
 * test runs a table through one helper and then tries single calls for related helpers or edge
 * cases. The `fault` text of a row names what has gone wrong if that row fails, and it is printed
 * with the failure. The helpers give their results through return values and reference parameters,
 * and the tests share no state, so they can run in any order.
 */
#include "shell/vars/function_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace crvn {
namespace {

// Both kinds of quote hide a comma: in "a,b",c with its double quotes the comma at 2 is passed
// over and the one at 5 is found. A quote that is never closed hides the rest of the text, so no
// comma is found at all.
TEST(FunctionText, TheArgumentCommaIsTheFirstOutsideQuotes) {
  struct Case {
    const char* fault;
    std::string_view text;
    size_t comma;
  };
  const Case cases[] = {
      {"first comma missed", "a,b,c", 1},
      {"comma in double quotes taken", "\"a,b\",c", 5},
      {"comma in back-quotes taken", "`a,b`,c", 5},
      {"unclosed quote not running to the end", "\"a,b", std::string_view::npos},
      {"no comma found", "abc", std::string_view::npos},
      {"leading comma missed", ",x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindArgumentComma(c.text), c.comma) << c.fault;

  std::string_view first, rest;
  EXPECT_TRUE(SplitAtComma("a,b", first, rest));
  EXPECT_EQ(first, "a");
  EXPECT_EQ(rest, "b");
  EXPECT_TRUE(SplitAtComma(",b", first, rest)) << "an empty first part is allowed";
  // The two sides are not treated alike: an empty first part is accepted, but an empty rest makes
  // the split fail.
  EXPECT_FALSE(SplitAtComma("a,", first, rest)) << "nothing after the comma is an error";
  EXPECT_FALSE(SplitAtComma("a", first, rest)) << "no comma is an error";
}

TEST(FunctionText, IntegersAreReadAsTheLibraryScannerReadsThem) {
  struct Case {
    const char* fault;
    std::string_view text;
    bool read;
    int64_t value;
    std::string_view rest;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const Case cases[] = {
      {"plain number", "42,x", true, 42, ",x"},
      {"white space before it", " \t 7", true, 7, ""},
      {"sign", "-3", true, -3, ""},
      {"plus sign", "+3", true, 3, ""},
      {"sign without digits read", "-x", false, 0, "-x"},
      {"empty text read", "", false, 0, ""},
      {"blank between sign and digits allowed", "- 3", false, 0, "- 3"},
      {"huge value wrapped", "99999999999999999999", true, kMax, ""},
      {"huge negative value wrapped", "-99999999999999999999", true, kMin, ""},
      {"largest value lost", "9223372036854775807", true, kMax, ""},
      {"digits stop at a letter", "12ab", true, 12, "ab"},
  };
  // The scanner moves `text` past what it has read, so a caller can go on with the remainder, such
  // as ",x" after 42. On failure the view must be unchanged, sign included. Numbers out of range
  // stop at the nearest limit of int64_t.
  for (const Case& c : cases) {
    std::string_view text = c.text;
    int64_t value = 0;
    EXPECT_EQ(ScanInteger(text, value), c.read) << c.fault;
    // The value is compared only after a successful read; a failed one promises nothing about it.
    if (c.read) EXPECT_EQ(value, c.value) << c.fault;
    EXPECT_EQ(text, c.rest) << c.fault;
  }

  // Blanks before the comma are skipped and the comma itself is consumed, which leaves just "x".
  std::string_view text = "  ,x";
  EXPECT_TRUE(ScanComma(text));
  EXPECT_EQ(text, "x");
  text = "x,";
  EXPECT_FALSE(ScanComma(text));
  EXPECT_EQ(text, "x,") << "a missing comma must leave the text";
}

TEST(FunctionText, CharactersOfUtf8AreCodePointsAndStrayBytesCountAlone) {
  struct Case {
    const char* fault;
    std::string_view text;
    size_t count;
  };
  const Case cases[] = {
      {"ASCII", "abc", 3},
      {"two-byte sequence counted twice", "caf\xC3\xA9", 4},
      {"three-byte sequences", "\xE6\x97\xA5\xE6\x9C\xAC", 2},
      {"four-byte sequence", "\xF0\x9F\x98\x80", 1},
      {"stray continuation byte lost",
       "a\x80"
       "b",
       3},
      {"cut sequence swallowing the next byte",
       "\xC3"
       "a",
       2},
      {"overlong form taken as one character", "\xC0\xAF", 2},
      {"surrogate taken as one character", "\xED\xA0\x80", 3},
  };
  // Bytes that form no valid sequence count one by one: the overlong form gives 2 and the
  // surrogate 3. A cut sequence must not take the byte after it, so \xC3 followed by "a" gives 2.
  for (const Case& c : cases) EXPECT_EQ(CountCharacters(c.text, true), c.count) << c.fault;
  EXPECT_EQ(CountCharacters("caf\xC3\xA9", false), 5u) << "a single-byte page counts bytes";

  // The "b" is a literal of its own because a hex escape takes every hex digit that follows, and
  // "\xA9b" would be read as one escape. The text has three characters in four bytes, starting at
  // offsets 0, 1 and 3.
  const std::string_view text =
      "a\xC3\xA9"
      "b";
  EXPECT_EQ(CharacterOffset(text, 0, true), 0u);
  EXPECT_EQ(CharacterOffset(text, 2, true), 3u);
  EXPECT_EQ(CharacterOffset(text, 99, true), text.size()) << "past the end is the end";

  size_t length = 0;
  EXPECT_EQ(CharacterAt(text, 1, true, length), U'\u00E9');
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(CharacterAt("\x80", 0, true, length), 0x80u) << "a stray byte is its value";
  EXPECT_EQ(length, 1u);
}

TEST(FunctionText, CharactersAreWrittenInTheFormOfThePage) {
  struct Case {
    const char* fault;
    char32_t code;
    bool utf8;
    bool written;
    std::string_view text;
  };
  const Case cases[] = {
      {"ASCII", U'A', true, true, "A"},
      {"two bytes", 0xE9, true, true, "\xC3\xA9"},
      {"three bytes", 0x65E5, true, true, "\xE6\x97\xA5"},
      {"four bytes", 0x1F600, true, true, "\xF0\x9F\x98\x80"},
      {"surrogate written", 0xD800, true, false, ""},
      {"beyond Unicode written", 0x110000, true, false, ""},
      {"single-byte page byte", 0xE9, false, true, "\xE9"},
      {"single-byte page beyond a byte", 0x100, false, false, ""},
  };
  // The page decides the form: 0xE9 becomes two bytes in UTF-8 and one byte otherwise. A refused
  // code must append nothing, which the empty expected text checks.
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(AppendCharacter(text, c.code, c.utf8), c.written) << c.fault;
    EXPECT_EQ(text, c.text) << c.fault;
  }
}

TEST(FunctionText, UnitLettersAndGrouping) {
  struct Case {
    const char* fault;
    std::string_view text;
    bool read;
    uint64_t unit;
    bool grouped;
  };
  const Case cases[] = {
      {"no unit is not bytes", "", true, 1, false},
      {"b is not bytes", "b", true, 1, false},
      {"k is not 1000", "k", true, 1000, false},
      {"K is not 1024", "K", true, 1024, false},
      {"m is not a million", "m", true, 1000000, false},
      {"M is not 2^20", "M", true, 1048576, false},
      {"c does not group", "kc", true, 1000, true},
      {"C does not group", "MC", true, 1048576, true},
      {"unknown letter accepted", "x", false, 1, false},
      {"trailing letter accepted", "kx", false, 1000, false},
      {"third letter accepted", "kcc", false, 1000, true},
  };
  // A small letter counts in powers of 1000, a capital in powers of 1024, and a following c or C
  // asks for grouping. `unit` starts at 0, so the rows that expect 1 show that it was really set.
  // For refused texts the outputs are not compared.
  for (const Case& c : cases) {
    uint64_t unit = 0;
    bool grouped = false;
    EXPECT_EQ(ParseSizeUnit(c.text, unit, grouped), c.read) << c.fault;
    if (c.read) {
      EXPECT_EQ(unit, c.unit) << c.fault;
      EXPECT_EQ(grouped, c.grouped) << c.fault;
    }
  }
  EXPECT_EQ(GroupDigits("1234567", ','), "1,234,567");
  EXPECT_EQ(GroupDigits("123", ','), "123");
  // Only the leading run of digits is grouped, counted from its right end, so "5678" after the
  // point stays whole.
  EXPECT_EQ(GroupDigits("1234.5678", '.'), "1.234.5678") << "what follows the run stays";
  EXPECT_EQ(GroupDigits("", ','), "");
  // The largest uint64_t value has 20 digits, which gives a first group of two and six groups of
  // three.
  EXPECT_EQ(FormatCount(18446744073709551615u, true, ' '), "18 446 744 073 709 551 615");
  EXPECT_EQ(FormatCount(1000, false, ','), "1000");
}

}  // namespace
}  // namespace crvn
