// Where a command or a word ends, and the escape pairs.

#include "shell/base/scan.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/base/settings.h"
#include "shell/base/state.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

using testing::CapturedHandle;

// Gives each test default settings, since the scanner reads its separator, escape character and
// expansion switches from the global gBaseSettings.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { gBaseSettings = BaseSettings{}; }
  // Also clears gShell, because a failed scan records its result there and would otherwise leak
  // into later tests.
  void TearDown() override {
    gBaseSettings = BaseSettings{};
    gShell = ShellState{};
  }
};

// Openers whose enclosed text is skipped when looking for the end of a command. The rows that
// split words mostly pass only the two quote characters, so a parenthesis is plain text there.
constexpr const char* kCommandQuotes = "`\"(";

// FindCommandEnd returns a position, or -1 on error, and may rewrite the text it scans. The rows
// therefore check both the remainder and the whole text afterwards.
TEST_F(ScanTest, FindCommandEnd) {
  const struct {
    const char* fault;
    const char* text;
    // Scanning starts here, but the character before still matters: in "a |&b" index 3 is the '&',
    // and it does not end the command because a '|' stands in front of it.
    size_t start;
    const char* separators;  // nullptr: the end of the command
    const char* quotes;
    char commandSep;  // 0: the default
    uint8_t expansionOff;
    const char* rest;       // the text from the returned position on
    // "%+" turns into the current command separator and ends the command there, so "a%+b" becomes
    // "a&b". "%=" turns into the escape character: "a%=&b&c" becomes "a^&b&c", whose first '&' is
    // now escaped, and the scan ends at the second.
    const char* textAfter;  // nullptr: unchanged
  } cases[] = {
      // Without a separator set.
      {"PipeNotEnding", "dir | more", 0, nullptr, kCommandQuotes, 0, 0, "| more", nullptr},
      {"CommandSepNotEnding", "echo a&echo b", 0, nullptr, kCommandQuotes, 0, 0, "&echo b",
       nullptr},
      {"AndAndNotEnding", "a && b", 0, nullptr, kCommandQuotes, '~', 0, "&& b", nullptr},
      {"AndAndWithoutBlanksEnding", "a&&b", 0, nullptr, kCommandQuotes, '~', 0, "", nullptr},
      {"OtherCommandSepIgnored", "a~b&c", 0, nullptr, kCommandQuotes, '~', 0, "~b&c", nullptr},
      {"PipeWithErrorsSplit", "a |&b", 3, nullptr, kCommandQuotes, 0, 0, "", nullptr},
      {"RedirectErrorsSplit", "dir >&err", 0, nullptr, kCommandQuotes, 0, 0, "", nullptr},
      {"DoubleQuotesIgnored", "echo \"a|b&c\"&x", 0, nullptr, kCommandQuotes, 0, 0, "&x", nullptr},
      {"BackQuotesIgnored", "echo `a&b`|x", 0, nullptr, kCommandQuotes, 0, 0, "|x", nullptr},
      {"UnclosedDoubleQuoteFails", "echo \"a&b", 0, nullptr, kCommandQuotes, 0, 0, "", nullptr},
      {"ParenthesesIgnored", "(a&b)&c", 0, nullptr, kCommandQuotes, 0, 0, "&c", nullptr},
      {"NestingNotCounted", "(a(b&c)d&e)&f", 0, nullptr, kCommandQuotes, 0, 0, "&f", nullptr},
      {"UnclosedParenthesisStops", "(a&b", 0, nullptr, kCommandQuotes, 0, 0, "", nullptr},
      {"EscapeIgnored", "a^&b&c", 0, nullptr, kCommandQuotes, 0, 0, "&c", nullptr},
      {"EscapeInQuotesIgnored", "\"a^\"&b\"&c", 0, nullptr, kCommandQuotes, 0, 0, "&c", nullptr},
      {"EscapeInParensIgnored", "(a^)&b)&c", 0, nullptr, kCommandQuotes, 0, 0, "&c", nullptr},
      {"PercentPlusNotRewritten", "a%+b", 0, nullptr, kCommandQuotes, 0, 0, "&b", "a&b"},
      {"PercentPlusIgnoresSeparator", "a%+b", 0, nullptr, kCommandQuotes, '~', 0, "~b", "a~b"},
      {"PercentEqualsNotRewritten", "a%=&b&c", 0, nullptr, kCommandQuotes, 0, 0, "&c", "a^&b&c"},
      {"PercentEqualsNotRewrittenInDoubleQuotes", "\"a%=\"b\"&c", 0, nullptr, kCommandQuotes, 0, 0,
       "&c", "\"a^\"b\"&c"},
      {"PercentEqualsRewrittenInBackQuotes", "`a%=`&c", 0, nullptr, kCommandQuotes, 0, 0, "&c",
       nullptr},
      {"PercentEqualsNotRewrittenInParens", "(%=)&x)&y", 0, nullptr, kCommandQuotes, 0, 0, "&y",
       "(^)&x)&y"},
      {"CompoundOffIgnored", "a|b&c", 0, nullptr, kCommandQuotes, 0, kNoCompound, "", nullptr},
      {"VariablesOffIgnoredForPercentPlus", "a%+b", 0, nullptr, kCommandQuotes, 0, kNoVariables, "",
       nullptr},
      {"VariablesOffIgnoredForPercentEquals", "a%=&b", 0, nullptr, kCommandQuotes, 0, kNoVariables,
       "&b", nullptr},
      {"EscapeOffIgnored", "a^&b", 0, nullptr, kCommandQuotes, 0, kNoEscape, "&b", nullptr},
      {"QuotingOffIgnored", "\"a&b\"", 0, nullptr, kCommandQuotes, 0, kNoQuoting, "&b\"", nullptr},
      // With a separator set.
      {"SetMemberNotEnding", "ab,c d", 0, " ,", "`\"", 0, 0, ",c d", nullptr},
      {"QuotedSetMemberEnding", "\"a b\" c", 0, " ", "`\"", 0, 0, " c", nullptr},
      {"StartIgnored", "a b c", 2, " ", "`\"", 0, 0, " c", nullptr},
      {"SwitchCharNotEnding", "a/b", 0, " /", "`\"", 0, 0, "/b", nullptr},
      {"LoneSwitchCharEnding", "a/ b", 0, " /", "`\"", 0, 0, " b", nullptr},
      {"SwitchCharAtEndEnding", "a/", 0, "/", "`\"", 0, 0, "", nullptr},
      {"PipeEndsWordInSet", "a|b c", 0, " ", "`\"", 0, 0, " c", nullptr},
      {"MatchingCloseParenMissed", "(a(b)c)d", 0, ")", kCommandQuotes, 0, 0, ")d", nullptr},
      {"PercentPlusMissedWithSeparatorInSet", "a%+b c", 0, " &", "`\"", 0, 0, "&b c", "a&b c"},
      {"PercentPlusRewrittenWithoutSeparatorInSet", "a%+b c", 0, " ", "`\"", 0, 0, " c", nullptr},
  };
  for (const auto& c : cases) {
    // Starts each row from the defaults, so that a separator or switch set by one row cannot
    // affect the next.
    gBaseSettings = BaseSettings{};
    if (c.commandSep) gBaseSettings.commandSeparator = c.commandSep;
    gBaseSettings.expansionOff = c.expansionOff;
    std::string text = c.text;
    const long end = FindCommandEnd(text, c.start, c.separators, c.quotes);
    // Stops before the cast below: -1 would become a huge position and make substr throw.
    ASSERT_GE(end, 0) << c.fault;
    // Taken from the text after the call, because the returned position refers to the rewritten
    // form.
    EXPECT_EQ(text.substr(static_cast<size_t>(end)), c.rest) << c.fault;
    EXPECT_EQ(text, c.textAfter ? c.textAfter : c.text) << c.fault;
  }
}

TEST_F(ScanTest, UnclosedBackQuoteIsAnError) {
  // Runs once without and once with a separator set. The cast is needed because nullptr and a
  // string literal give the braced list no common type to deduce.
  for (const char* separators : {static_cast<const char*>(nullptr), " "}) {
    std::string text = "`a b&c";
    // Has to exist before the scan so that the message on handle 2 is caught. An unclosed double
    // quote, by contrast, just runs to the end of the text in the table above.
    CapturedHandle err(2);
    EXPECT_EQ(FindCommandEnd(text, 0, separators, "`\""), -1);
    EXPECT_EQ(err.Text(), "No closing quote\n");
    EXPECT_EQ(gShell.LastCommandResult, 2);
  }
}

TEST_F(ScanTest, Unescape) {
  // Pairs are consumed from left to right and never read again. In "^^t" the first two characters
  // give "^", and the "t" after them is plain, so the result is "^t" and not a tab. An escape with
  // nothing after it is dropped.
  const struct {
    const char* fault;
    const char* text;
    std::string expected;
  } cases[] = {
      {"LettersNotTranslated", "^b^c^e^f^k^n^q^r^s^t", "\b,\x1b\f`\n\"\r \t"},
      {"UpperCaseNotTranslated", "^B^C^E^F^K^N^Q^R^S^T", "\b,\x1b\f`\n\"\r \t"},
      {"OtherCharacterChanged", "a^x^&^|", "ax&|"},
      {"EscapedEscapeLost", "^^", "^"},
      {"DoubledPairsMisread", "^^t", "^t"},
      {"TrailingEscapeKept", "a^", "a"},
      {"PlainTextChanged", "plain text", "plain text"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    Unescape(text);
    EXPECT_EQ(text, c.expected) << c.fault;
  }
}

TEST_F(ScanTest, UnescapeFollowsTheEscapeOptions) {
  // Only the configured character introduces a pair: "~t" becomes a tab, while "^t" now stays as
  // two ordinary characters.
  gBaseSettings.escapeChar = '~';
  std::string text = "~t^t";
  Unescape(text);
  EXPECT_EQ(text, "\t^t");

  // The switch wins over the character, which is still '~' here, so the text must come back
  // untouched.
  gBaseSettings.expansionOff = kNoEscape;
  // Set again because the first call changed the string in place.
  text = "~t^t";
  Unescape(text);
  EXPECT_EQ(text, "~t^t");
}

}  // namespace
}  // namespace crvn
