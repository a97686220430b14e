/*
 * Checks small text parsers and the output routines that page text and sound a beep. The parser
 * tests are plain tables. For the output routines, ConsoleText installs a RecordingConsole as the
 * active front end and hooks the pager's line counter, so a test sees what was written and how
 * much had arrived at each count. Both hooks are global and must be undone before the fixture's
 * console is destroyed.
 */
#include "shell/base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/base/colors.h"
#include "shell/base/country.h"
#include "shell/base/frontend.h"
#include "shell/base/settings.h"

namespace crvn {
namespace {

TEST(Text, CaseAndWords) {
  // Only 'a' to 'z' move, by the ASCII distance of 32. The two bytes of the accented letter must
  // come through unchanged, or the UTF-8 sequence would break.
  for (const char c : std::string_view("az AZ 09 \xC3\xA9!"))
    EXPECT_EQ(UpperChar(c), c >= 'a' && c <= 'z' ? c - 32 : c)
        << "bytes of UTF-8 sequences must stay";
  // Leading blanks are skipped. A quoted word may contain blanks, and its quotes stay part of the
  // result.
  EXPECT_EQ(FirstWord("  copy \"a b\" c"), "copy");
  EXPECT_EQ(FirstWord("\"a b\" c"), "\"a b\"");
}

TEST(Text, Digits) {
  struct Case {
    const char* fault;
    const char* text;
    bool number;
  };
  // A comma, '@' or ']' ends the number, but only after at least one digit: "12,abc" passes while
  // ",1" does not.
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

TEST(Text, OnOffAndColours) {
  struct OnOff {
    const char* text;
    int value;
  };
  // 1 means on, 0 off and -1 neither. Case and surrounding blanks are ignored, but the word must
  // be complete.
  for (const OnOff& c : std::vector<OnOff>{
           {"ON", 1}, {" on\t", 1}, {"Off", 0}, {"of", -1}, {"onx", -1}, {"", -1}, {"1", -1}})
    EXPECT_EQ(ParseOnOff(c.text), c.value) << '"' << c.text << '"';

  struct Colour {
    const char* fault;
    const char* text;
    int attribute;
    const char* rest;
  };
  // The attribute is background * 16 + foreground, and "bri" adds 8 to a colour. "bri whi on blu"
  // is 7 + 8 = 15 on 1, so 16 + 15 = 31, or 0x1F. "bli" adds its 8 to the background instead: blue
  // becomes 9 and white stays 7, giving 0x97.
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
    const ParsedColor colour = ParseColor(c.text);
    // A colour pair is valid only when both halves are set. Otherwise the row expects -1, and
    // `rest` is not read.
    const bool both = colour.foreground >= 0 && colour.background >= 0;
    EXPECT_EQ(both ? colour.background * 16 + colour.foreground : -1, c.attribute) << c.fault;
    EXPECT_EQ(both ? colour.rest : std::string_view(c.text), c.rest) << c.fault;
  }
}

// A console of a given width that records what reaches it.
class RecordingConsole final : public FrontEnd {
 public:
  void Pump(bool) override { ++pumps; }
  // Handle 1 follows one flag and any other handle the second, so a test can redirect output and
  // input separately.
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
  // Narrow on purpose: ten characters fill a line, which keeps the paging rows short.
  int columns = 10;
  std::string written;
  int pumps = 0;
  int discards = 0;
  std::vector<std::pair<unsigned, unsigned>> tones;
};

class ConsoleText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fetched before SetFrontEnd replaces it; TearDown puts this pointer back.
    saved_ = &ActiveFrontEnd();
    SetFrontEnd(&console_);
    lines_.clear();
    // The hook captures nothing, so it can reach the list and the limit only because they are
    // static members.
    gPagerCountLine = [] {
      // The cast holds because SetUp has just made console_ the active front end.
      lines_.push_back(static_cast<RecordingConsole&>(ActiveFrontEnd()).written);
      // False asks the printer to stop. With a limit of 2 the first line returns true and the
      // second false.
      return static_cast<int>(lines_.size()) < stopAfter_;
    };
    stopAfter_ = 1000;
  }
  void TearDown() override {
    // Both globals are reset while console_ still exists; left in place, the front end pointer
    // would dangle after the test.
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
  // Each entry of `counted` is everything written up to that count. A line feed directly after ten
  // characters belongs to the same line and adds no count. In "\tab\tc" the tab reaches column 8
  // and "ab" fills the line at 10, so the second tab starts a new one.
  const Case cases[] = {
      {"short text not ended", "abc", {"abc\n"}},
      {"long line not cut at the width", "0123456789abc", {"0123456789", "0123456789abc\n"}},
      {"line ended after a full line", "0123456789", {"0123456789"}},
      {"line feed after a full line counted again",
       "0123456789\nx",
       {"0123456789\n", "0123456789\nx\n"}},
      {"line feeds not ending parts", "a\nb", {"a\n", "a\nb\n"}},
      {"tab not counted to the next stop", "\tab\tc", {"\tab", "\tab\tc\n"}},
      {"UTF-8 bytes counted as columns",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xxxxx",
       {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xxxxx"}},
      {"empty text not a line", "", {"\n"}},
  };
  for (const Case& c : cases) {
    console_.written.clear();
    lines_.clear();
    EXPECT_TRUE(PrintPaged(c.text)) << c.fault;
    EXPECT_EQ(lines_, c.counted) << c.fault;
    // Equality with the last snapshot shows that nothing was written after the final count.
    EXPECT_EQ(console_.written, c.counted.back()) << c.fault;
  }
}

TEST_F(ConsoleText, PrintPagedStopsWhenThePagerSaysSo) {
  stopAfter_ = 2;
  // The second count returns false, so "a" and "b" have been written with their line feeds and "c"
  // is never sent.
  EXPECT_FALSE(PrintPaged("a\nb\nc\nd"));
  EXPECT_EQ(console_.written, "a\nb\n");
}

TEST_F(ConsoleText, PrintPagedSendsOtherOutputWhole) {
  console_.stdoutConsole = false;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(PrintPaged("0123456789abcdef\tx"));
  // Redirected output is neither cut at ten columns nor paged, but still gets its closing line
  // feed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0123456789abcdef\tx\n");
  EXPECT_TRUE(lines_.empty()) << "the pager counted output that is not the console";
}

TEST_F(ConsoleText, BeepDiscardsTypeAheadAtTheConsoleOnly) {
  // This fixture does not reset the settings itself, so the test keeps a copy and restores it at
  // the end.
  const BaseSettings saved = gBaseSettings;
  gBaseSettings.beepFrequency = 880;
  gBaseSettings.beepLength = 3;

  Beep();
  EXPECT_EQ(console_.pumps, 1);
  EXPECT_EQ(console_.discards, 1);
  console_.stdinConsole = false;
  Beep();
  EXPECT_EQ(console_.discards, 1) << "discarded input that is not the console";
  // Both beeps sound, whatever the input is; only the discarding depends on it. A beepLength of 3
  // reaches the front end as 162 milliseconds.
  const std::vector<std::pair<unsigned, unsigned>> tones = {{880, 162}, {880, 162}};
  EXPECT_EQ(console_.tones, tones);

  gBaseSettings = saved;
}

}  // namespace
}  // namespace crvn
