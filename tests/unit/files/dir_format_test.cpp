// The pieces of DIR's lines and sort: the name comparison with numeric
// runs, the five-character sizes, the colour list and the description
// lines.

#include "shell/files/dir_format.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/base/output.h"
#include "shell/console/screen.h"
#include "shell/files/descriptions.h"
#include "shell/files/wildcard.h"

namespace crvn {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareListingText, NumericRunsAndCase) {
  struct Case {
    const char* a;
    const char* b;
    bool numeric;
    int expected;
  };
  const Case cases[] = {
      {"file9", "file10", true, -1},
      {"file9", "file10", false, 1},
      {"File9", "file9", true, 0},
      {"a007b", "a7b", true, 0},
      {"a007c", "a7b", true, 1},
      {"x2y10", "x2y9", true, 1},
      {"abc", "abcd", true, -1},
      {"12", "9", true, 1},
      {"99999999999999999999", "100000000000000000000", true, -1},
      {"9", "a", true, -1},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true, 0},
      {"name\xFF", "name", true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sign(CompareListingText(c.a, c.b, c.numeric)), c.expected)
        << c.a << " vs " << c.b << (c.numeric ? " numeric" : " text");
}

TEST(CompareNameKey, TheExtensionIsLeftOut) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      // Only the last dots end the comparison: a.b.c has b where a.txt has t.
      {"a.txt", "a.b.c", 1},      {"a.b.c", "a.txt", -1},
      {"abc", "abc.txt", -1},     {"abc.txt", "abc", 1},
      {"x.c", "x.h", 0},          {"a.b.c", "a.b.d", 0},
      {"a.b", "a.b.c", -1},       {"file9.txt", "file10.doc", -1},
      {"a007.x", "a7.y", 0},      {"README.md", "readme.txt", 0},
      {".profile", ".bashrc", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sign(CompareNameKey(c.a, c.b, true)), c.expected) << c.a << " vs " << c.b;
}

TEST(DisplayWidth, CellsOfATerminal) {
  struct Case {
    const char* text;
    size_t cells;
    size_t fitIn5;  // bytes of the longest start that takes 5 cells at most
  };
  const Case cases[] = {
      {"abcdefg", 7, 5},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6, 6},  // three wide characters
      {"e\xCC\x81"
       "e\xCC\x81"
       "e\xCC\x81",
       3, 9},  // e and a combining accent
      {"\xEF\xBC\xA1"
       "bc",
       4, 5},  // a full-width A
      {"ab\xFF\xFE"
       "cde",
       7, 5},                       // bytes that are not UTF-8
      {"\xF0\x9F\x98\x80x", 3, 5},  // an emoji
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayWidth(c.text), c.cells) << c.text;
    EXPECT_EQ(FitColumns(c.text, 5).size(), c.fitIn5) << c.text;
  }
}

TEST(ListingCase, LettersBeyondAscii) {
  struct Case {
    const char* text;
    bool upper;
    const char* expected;
  };
  const Case cases[] = {
      {"café.txt", true, "CAFÉ.TXT"},
      {"ÉTÉ.TXT", false, "été.txt"},
      {"ŁÓDŹ", false, "łódź"},
      {"łódź", true, "ŁÓDŹ"},
      {"ÿ", true, "Ÿ"},
      {"Ÿ", false, "ÿ"},
      {"αβγ", true, "ΑΒΓ"},
      {"ПРЁ", false, "прё"},
      {"straße", true, "STRAßE"},            // ß has no capital of its own
      {"ab\xFF.\xC3", true, "AB\xFF.\xC3"},  // bytes that are no part of a character
  };
  for (const Case& c : cases) EXPECT_EQ(ListingCase(c.text, c.upper), c.expected) << c.text;
}

TEST(ListingCase, SingleBytePageChangesBytes) {
  ASSERT_TRUE(SetCodePage(kCodePage437));
  // 0x82 is e acute and 0x90 E acute in code page 437; 0xE1 (sharp s) stays.
  EXPECT_EQ(ListingCase("caf\x82.\xE1", true), "CAF\x90.\xE1");
  EXPECT_EQ(ListingCase("CAF\x90", false), "caf\x82");
  SetCodePage(kCodePageUtf8);
}

TEST(FourColumnSize, Units) {
  struct Case {
    uint64_t size;
    const char* expected;
  };
  const Case cases[] = {
      {0, "   0K"},           {1000, "   1K"},       {1022977, "   1M"},    {1048576, " 1.0M"},
      {1572864, " 1.5M"},     {10485759, " 9.9M"},   {10485760, "  10M"},   {999 * 1024, " 999K"},
      {1000 * 1024, "   1M"}, {5ull << 30, "   5G"}, {3ull << 40, "   3T"}, {UINT64_MAX, "  16E"},
  };
  for (const Case& c : cases) EXPECT_EQ(FourColumnSize(c.size), c.expected) << c.size;
}

TEST(AttributeLetters, Order) {
  EXPECT_EQ(AttributeLetters(0x21), "R__A_");
  EXPECT_EQ(AttributeLetters(0x37), "RHSAD");
  EXPECT_EQ(AttributeLetters(0), "_____");
}

TEST(DirColours, ListAndMatching) {
  // "bri whi on blu" is 0x1F; patterns without a colour of their own take
  // the next one; a last pattern without any gets white; a colour without a
  // background keeps the console's.
  const auto colours = ParseDirColours("exe com: bri whi on blu; t?t : red;dirs:gre; zip");
  ASSERT_EQ(colours.size(), 5u);
  EXPECT_EQ(DirColourFor(colours, "run.EXE", 0x20), 0x1F);
  EXPECT_EQ(DirColourFor(colours, "a.com", 0x20), 0x1F);
  EXPECT_EQ(DirColourFor(colours, "notes.txt", 0x20), kKeepBackground + 4);  // red
  EXPECT_EQ(DirColourFor(colours, "sub", 0x10), kKeepBackground + 2);
  EXPECT_EQ(DirColourFor(colours, "sub.exe", 0x10), 0x1F);  // the extension comes first
  EXPECT_EQ(DirColourFor(colours, "a.zip", 0x20), kKeepBackground + 7);
  EXPECT_EQ(DirColourFor(colours, "a.c", 0x20), -1);
  EXPECT_EQ(DirColourFor(colours, "exe", 0x20), -1);  // no extension at all
}

TEST(DescriptionLines, PlainQuotedAndForeignData) {
  std::string name, text;
  ASSERT_TRUE(ParseDescriptionLine("readme.txt Read me first", name, text));
  EXPECT_EQ(name, "readme.txt");
  EXPECT_EQ(text, "Read me first");
  ASSERT_TRUE(
      ParseDescriptionLine("\"my long file.txt\" ,\tLong one\x04kept by others", name, text));
  EXPECT_EQ(name, "my long file.txt");
  EXPECT_EQ(text, "Long one");
  ASSERT_TRUE(ParseDescriptionLine("a,b", name, text));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(text, "b");
  EXPECT_FALSE(ParseDescriptionLine("\"unclosed name", name, text));
  EXPECT_FALSE(ParseDescriptionLine(" no name", name, text));
  EXPECT_EQ(DescriptionFromAttribute(std::string("\xFD\xFF\x05\x00hello!", 10)), "hello");
  EXPECT_EQ(DescriptionFromAttribute(std::string("\xFE\xFF\x02\x00hi", 6)), "");
}

}  // namespace
}  // namespace crvn
