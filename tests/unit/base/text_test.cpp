#include "shell/base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/base/settings.h"
#include "shell/base/frontend.h"
#include "shell/base/country.h"

namespace crvn {
namespace {

TEST(Text, CaseAndSmallEdits) {
  std::string text = "abc XYZ 09 \xC3\xA9!";
  UpperText(text);
  EXPECT_EQ(text, "ABC XYZ 09 \xC3\xA9!") << "bytes of UTF-8 sequences must stay";

  text = " ,\tword, ";
  StripLeading(text, " ,\t");
  EXPECT_EQ(text, "word, ");
  StripTrailing(text, " ,");
  EXPECT_EQ(text, "word");

  text = "tail";
  InsertText(text, "head-");
  EXPECT_EQ(text, "head-tail");

  EXPECT_EQ(FindText("Hello World", "WORLD"), 6u);
  EXPECT_EQ(FindText("Hello", "hello world"), std::string_view::npos);
  EXPECT_EQ(FindText("abc", "x"), std::string_view::npos);
  EXPECT_EQ(LastChar(""), '\0');
  EXPECT_EQ(LastChar("ab"), 'b');
  for (char c : {'\0', ' ', '\t', ','}) EXPECT_TRUE(IsDelimiter(c)) << int(c);
  EXPECT_FALSE(IsDelimiter(';'));
}

TEST(Text, Words) {
  EXPECT_EQ(FirstWord("  copy \"a b\" c"), "copy");
  EXPECT_EQ(FirstWord("\"a b\" c"), "\"a b\"");

  struct Case {
    const char* fault;
    const char* text;
    int count;
    const char* expected;
  };
  const Case cases[] = {
      {"quoted argument split", "copy \"a b\"  c", 1, "\"a b\"  c"},
      {"comma not a separator", "a,b c", 1, "b c"},
      {"text left after the last argument", "a b", 2, ""},
      {"text left beyond the arguments", "a b", 5, ""},
      {"text changed when nothing is dropped", " a b", 0, " a b"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    DropWords(text, c.count);
    EXPECT_EQ(text, c.expected) << c.fault;
  }

  int count = -1;
  EXPECT_EQ(LastArgument("copy \"a b\" \"c d\"", &count), "\"c d\"");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(LastArgument("   ", &count), "");
  EXPECT_EQ(count, 0);
}

TEST(Text, CollapseBlanks) {
  struct Case {
    const char* fault;
    const char* text;
    const char* set;
    const char* expected;
  };
  const Case cases[] = {
      {"blanks around the character kept", "a = b", "=", "a=b"},
      {"tabs and runs kept", "x\t +  y", "+", "x+y"},
      {"only the first character of the set collapsed", "a , b + c", "+,", "a,b+c"},
      {"quoted character collapsed", "\"a = b\" = c", "=", "\"a = b\"=c"},
      {"unrelated blanks removed", "a b = c d", "=", "a b=c d"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    CollapseBlanks(text, c.set);
    EXPECT_EQ(text, c.expected) << c.fault;
  }
}

// The cases use "." for thousands and "," for decimals, so fixed separators
// would show.
class CountryText : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gCountry;
    gCountry.thousands = '.';
    gCountry.decimal = ',';
  }
  void TearDown() override { gCountry = saved_; }

 private:
  CountryInfo saved_;
};

TEST_F(CountryText, Numbers) {
  struct Case {
    const char* fault;
    const char* text;
    bool number;
  };
  const Case cases[] = {
      {"digits refused", "12345", true},
      {"sign refused", "-12", true},
      {"plus sign refused", "+7", true},
      {"country decimal refused", "3,25", true},
      {"fixed decimal point accepted", "3.25", false},
      {"second decimal accepted", "1,2,3", false},
      {"sign alone accepted", "-", false},
      {"empty accepted", "", false},
      {"decimal alone accepted", ",", false},
      {"inner sign accepted", "1-2", false},
      {"blank accepted", " 12", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNumber(c.text), c.number) << c.fault;

  const Case digits[] = {
      {"digits refused", "0123", true},
      {"comma not ending the digits", "12,abc", true},
      {"at sign not ending the digits", "7@x", true},
      {"bracket not ending the digits", "42]", true},
      {"letter accepted", "12a", false},
      {"sign accepted", "-1", false},
      {"empty accepted", "", false},
      {"nothing before the comma accepted", ",1", false},
  };
  for (const Case& c : digits) EXPECT_EQ(AllDigits(c.text), c.number) << c.fault;
}

TEST_F(CountryText, GroupThousands) {
  struct Case {
    const char* fault;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"seven digits grouped wrongly", "1234567", "1.234.567"},
      {"three digits grouped", "123", "123"},
      {"four digits not grouped", "1234", "1.234"},
      {"decimals grouped", "1234567,891", "1.234.567,891"},
      {"sign grouped", "-1234", "-1.234"},
      {"no digits touched", "abc", "abc"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    GroupThousands(text);
    EXPECT_EQ(text, c.expected) << c.fault;
  }
}

TEST(Text, ShortNames) {
  struct Case {
    const char* fault;
    const char* name;
    bool shortName;
  };
  const Case cases[] = {
      {"eight-three name refused", "ABCDEFGH.TXT", true},
      {"name without extension refused", "README", true},
      {"nine before the dot accepted", "ABCDEFGHI.TX", false},
      {"four after the dot accepted", "A.HTML", false},
      {"two dots accepted", "A.B.C", false},
      {"nine without a dot accepted", "ABCDEFGHI", false},
      {"blank accepted", "A B.TXT", false},
      {"comma accepted", "A,B", false},
      {"pipe accepted", "A|B", false},
      {"empty accepted", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShortName(c.name), c.shortName) << c.fault;
}

TEST(Text, OnOffAndColours) {
  struct OnOff {
    const char* text;
    int value;
  };
  for (const OnOff& c : std::vector<OnOff>{{"ON", 1},
                                           {" on\t", 1},
                                           {"Off", 0},
                                           {"of", -1},
                                           {"onx", -1},
                                           {"", -1},
                                           {"1", -1}})
    EXPECT_EQ(ParseOnOff(c.text), c.value) << '"' << c.text << '"';

  struct Colour {
    const char* fault;
    const char* text;
    int attribute;
    const char* rest;
  };
  const Colour cases[] = {
      {"bright foreground lost", "bri whi on blu", 0x1F, ""},
      {"missing background accepted", "red on", -1, "red on"},
      {"unknown colour accepted", "purple on blue", -1, "purple on blue"},
      {"rest of the text lost", "yel on bla  some text", 0x06, "some text"},
      {"bright background lost", "bri red on bri blu", 0x9C, ""},
      {"colour numbers refused", "15 on 4", 0x4F, ""},
      {"ON required", "whi blu", 0x17, ""},
      {"blink lost", "bli whi on blu", 0x97, ""},
  };
  for (const Colour& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ColourAttribute(text), c.attribute) << c.fault;
    EXPECT_EQ(text, c.rest) << c.fault;
  }
}

TEST(Text, RandomSequenceFromAKnownState) {
  SeedRandom(1);
  EXPECT_EQ(RandomBetween(0, 0xFFFFFFFFll), 3804233769ll) << "halves not swapped, or full range";
  EXPECT_EQ(RandomBetween(1, 6), 3);
  EXPECT_EQ(RandomBetween(0, 99), 6);
  SeedRandom(0x12345678);
  EXPECT_EQ(RandomBetween(-500, 499), -99);

  for (int i = 0; i < 200; ++i) {
    const int64_t value = RandomBetween(10, 12);
    ASSERT_GE(value, 10);
    ASSERT_LE(value, 12);
  }
}

// A console of a given width that records what reaches it.
class RecordingConsole final : public FrontEnd {
 public:
  void Pump(bool) override { ++pumps; }
  bool IsConsole(int fd) override { return fd == 1 ? stdoutConsole : stdinConsole; }
  void HandlesChanged() override {}
  void WriteConsole(int, std::string_view text, int) override { written += text; }
  size_t ReadConsoleLine(std::string&, size_t) override { return 0; }
  int ReadConsoleKey() override { return -1; }
  void ShowMessageBox(std::string_view, std::string_view) override {}
  int ConsoleColumns() override { return columns; }
  int ConsoleRows() override { return 25; }
  std::string_view BreakEcho() override { return "^C\n"; }
  void SetTitle(std::string_view) override {}
  void Sound(unsigned frequency, unsigned milliseconds) override {
    tones.push_back({frequency, milliseconds});
  }
  void DiscardTypeAhead() override { ++discards; }
  void WaitForHandle(int) override {}
  bool WaitForInput(int, int) override { return true; }

  bool stdoutConsole = true;
  bool stdinConsole = true;
  int columns = 10;
  std::string written;
  int pumps = 0;
  int discards = 0;
  std::vector<std::pair<unsigned, unsigned>> tones;
};

class ConsoleText : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = &ActiveFrontEnd();
    SetFrontEnd(&console_);
    lines_.clear();
    gPagerCountLine = [] {
      lines_.push_back(static_cast<RecordingConsole&>(ActiveFrontEnd()).written);
      return static_cast<int>(lines_.size()) < stopAfter_;
    };
    stopAfter_ = 1000;
  }
  void TearDown() override {
    gPagerCountLine = nullptr;
    SetFrontEnd(saved_);
  }

  FrontEnd* saved_ = nullptr;
  RecordingConsole console_;
  // What the console had received each time the pager counted a line.
  static inline std::vector<std::string> lines_;
  static inline int stopAfter_ = 1000;
};

TEST_F(ConsoleText, PrintPagedCountsScreenLines) {
  struct Case {
    const char* fault;
    const char* text;
    std::vector<std::string> counted;
  };
  const Case cases[] = {
      {"short text not ended", "abc", {"abc\n"}},
      {"long line not cut at the width", "0123456789abc", {"0123456789", "0123456789abc\n"}},
      {"line ended after a full line", "0123456789", {"0123456789"}},
      {"line feed after a full line counted again", "0123456789\nx",
       {"0123456789\n", "0123456789\nx\n"}},
      {"line feeds not ending parts", "a\nb", {"a\n", "a\nb\n"}},
      {"tab not counted to the next stop", "\tab\tc", {"\tab", "\tab\tc\n"}},
      {"UTF-8 bytes counted as columns", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xxxxx",
       {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xxxxx"}},
      {"empty text not a line", "", {"\n"}},
  };
  for (const Case& c : cases) {
    console_.written.clear();
    lines_.clear();
    EXPECT_TRUE(PrintPaged(c.text)) << c.fault;
    EXPECT_EQ(lines_, c.counted) << c.fault;
    EXPECT_EQ(console_.written, c.counted.back()) << c.fault;
  }
}

TEST_F(ConsoleText, PrintPagedStopsWhenThePagerSaysSo) {
  stopAfter_ = 2;
  EXPECT_FALSE(PrintPaged("a\nb\nc\nd"));
  EXPECT_EQ(console_.written, "a\nb\n");
}

TEST_F(ConsoleText, PrintPagedSendsOtherOutputWhole) {
  console_.stdoutConsole = false;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(PrintPaged("0123456789abcdef\tx"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0123456789abcdef\tx\n");
  EXPECT_TRUE(lines_.empty()) << "the pager counted output that is not the console";
}

TEST_F(ConsoleText, BeepDiscardsTypeAheadAtTheConsoleOnly) {
  const BaseSettings saved = gBaseSettings;
  gBaseSettings.beepFrequency = 880;
  gBaseSettings.beepLength = 3;

  Beep();
  EXPECT_EQ(console_.pumps, 1);
  EXPECT_EQ(console_.discards, 1);
  console_.stdinConsole = false;
  Beep();
  EXPECT_EQ(console_.discards, 1) << "discarded input that is not the console";
  const std::vector<std::pair<unsigned, unsigned>> tones = {{880, 162}, {880, 162}};
  EXPECT_EQ(console_.tones, tones);

  gBaseSettings = saved;
}

}  // namespace
}  // namespace crvn
