// The command table lookup, the dispatch, the argument vector, the shared
// argument and switch parsers, and the usage and error reports.

#include "shell/interp/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/interp/help_texts.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

using testing::CapturedHandle;

// The command table flags, the options and the shell state are globals that these tests change
// freely. They are therefore reset on both sides of a test, so that neither an earlier test nor a
// later suite in the same program is affected.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOptions(*gOptions);
    // Changes to gOptions reach the parsers through this call, so it has to follow InitOptions
    // here and every option a test sets below.
    ApplySettings();
    ResetCommandFlags();
    gShell = ShellState{};
  }
  void TearDown() override {
    ResetCommandFlags();
    InitOptions(*gOptions);
    ApplySettings();
    gShell = ShellState{};
  }
};

// ---------------------------------------------------------------- lookup

// The name of the row found, or "" for none.
std::string Found(std::string_view text, bool includeDisabled = false) {
  // A negative row means no match, so it must be checked before CommandRow is asked for the name.
  const int row = LookupCommand(text, includeDisabled);
  return row < 0 ? std::string() : std::string(CommandRow(row).name);
}

TEST_F(CommandsTest, LookupNameEndsAtDelimiters) {
  // Each row ends the command name with a different character, and what follows plays no part in
  // the lookup. An empty expected string means that no row was found. The name DIRHISTORY has ten
  // characters, so the eleven of dirhistoryx catch a comparison that cuts the word short.
  const struct {
    const char* fault;
    const char* text;
    const char* expected;
  } cases[] = {
      {"CaseMatters", "echo", "ECHO"},
      {"MixedCaseMatters", "DiR /w", "DIR"},
      {"BlankNotEnder", "echo hi", "ECHO"},
      {"TabNotEnder", "echo\thi", "ECHO"},
      {"DotNotEnder", "echo.", "ECHO"},
      {"SemicolonNotEnder", "echo;x", "ECHO"},
      {"CommaNotEnder", "echo,x", "ECHO"},
      {"DoubleQuoteNotEnder", "echo\"x\"", "ECHO"},
      {"BackQuoteNotEnder", "echo`x`", "ECHO"},
      {"PlusNotEnder", "copy+a", "COPY"},
      {"EqualsNotEnder", "set=x", "SET"},
      {"LessNotEnder", "type<in", "TYPE"},
      {"GreaterNotEnder", "echo>out", "ECHO"},
      {"BarNotEnder", "dir|more", "DIR"},
      {"SwitchCharNotEnder", "dir/w", "DIR"},
      {"ColonNotEnder", "echo:x", "ECHO"},
      {"CommandSepNotEnder", "ver&ver", "VER"},
      {"FirstRowMissedByBisection", "?", "?"},
      {"LastRowMissedByBisection", "y", "Y"},
      {"TenCharacterNameCut", "dirhistory", "DIRHISTORY"},
      {"LongerWordTruncatedToAName", "dirhistoryx", ""},
      {"PrefixMatched", "ech", ""},
      {"LongerNameMatched", "echox", ""},
      {"LeadingBlankSkipped", " echo", ""},
      {"EmptyTextMatched", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.text), c.expected) << c.fault;
}

TEST_F(CommandsTest, LookupBackslashNeedsFlagK) {
  // A backslash ends the name just for rows that carry the K flag. ECHO has it, so echo\x is
  // found; ECHOS and VER do not, so there the backslash counts as part of an unknown word.
  const struct {
    const char* fault;
    const char* text;
    const char* expected;
  } cases[] = {
      {"KRowRejectsBackslash", "cd\\", "CD"},
      {"KRowRejectsBackslashPath", "md\\x", "MD"},
      {"KRowEchoRejectsBackslash", "echo\\x", "ECHO"},
      {"RowWithoutKTakesBackslash", "echos\\x", ""},
      {"RowWithoutKTakesTrailingBackslash", "ver\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.text), c.expected) << c.fault;
}

TEST_F(CommandsTest, LookupFindsEveryRowInAnyCase) {
  // Walks the whole table, so a new row placed where the search cannot reach it is reported by
  // name.
  for (int row = 0; row < kCommandCount; ++row) {
    std::string name(CommandRow(row).name);
    EXPECT_EQ(LookupCommand(name), row) << name;
    // The inner cast matters because tolower is undefined for negative values, which a plain char
    // can hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(LookupCommand(name + " x"), row) << name;
  }
}

TEST_F(CommandsTest, LookupFollowsSeparatorAndSwitchOptions) {
  gOptions->CommandSep = '~';
  gOptions->SwitchChar = '-';
  // Without this call the lookup would still work with the old separator and switch character.
  ApplySettings();
  EXPECT_EQ(Found("ver~ver"), "VER");
  // Once '~' is the separator, '&' is an ordinary character, and ver&ver is one word that names no
  // command.
  EXPECT_EQ(Found("ver&ver"), "");
  EXPECT_EQ(Found("dir-w"), "DIR");
  EXPECT_EQ(Found("dir/w"), "");
}

TEST_F(CommandsTest, DisabledRowsAreFoundOnlyOnRequest) {
  const int row = LookupCommand("dir");
  ASSERT_GE(row, 0);
  // The flag is added to the present ones, so that the row's other flags survive and the disabled
  // bit is the one thing under test.
  SetCommandFlags(row, CommandFlags(row) | kDisabled);
  EXPECT_EQ(LookupCommand("dir"), -1);
  EXPECT_EQ(LookupCommand("dir", true), row);
  std::string command = "dir /w";
  // A disabled command gives the same -1 as an unknown one, so to the caller it does not look
  // internal at all.
  EXPECT_EQ(RunInternal(command), -1);

  ResetCommandFlags();
  EXPECT_EQ(LookupCommand("dir"), row);
}

// ---------------------------------------------------------------- dispatch

TEST_F(CommandsTest, RunInternalChecksBeforeTheHandler) {
  std::string notInternal = "xyzzy a b";
  EXPECT_EQ(RunInternal(notInternal), -1);

  // A batch-only command at the prompt.
  std::string gotoLabel = "goto label";
  CapturedHandle err(2);
  // The command was recognized but refused, so the result is 1 and not the -1 that stands for no
  // internal command.
  EXPECT_EQ(RunInternal(gotoLabel), 1);
  EXPECT_EQ(err.Text(), "Command only valid in batch file \"goto\"\n");
  // The recorded name comes in upper case from the table, while the report above repeats the word
  // as it was typed.
  EXPECT_EQ(gShell.currentCommandName, "GOTO");

  // /? shows the brief help before the batch-only check; later arguments do
  // not matter, and /? must be the whole first argument.
  for (const char* text : {"goto /?", "GOTO /? label", "goto/?"}) {
    std::string command = text;
    // Declared inside the loop so that every pass starts with empty text. They nest within err,
    // which is still alive.
    CapturedHandle out(1);
    CapturedHandle errors(2);
    EXPECT_EQ(RunInternal(command), 0) << text;
    EXPECT_EQ(out.Text(), BriefHelpFor("GOTO")) << text;
    EXPECT_EQ(errors.Text(), "") << text;
  }
  // One more character after /? makes it an ordinary argument, so the command goes on to the
  // batch-only check and fails there.
  std::string notHelp = "goto /?x";
  CapturedHandle out(1);
  CapturedHandle errors(2);
  EXPECT_EQ(RunInternal(notHelp), 1);
  EXPECT_EQ(out.Text(), "");
  EXPECT_NE(errors.Text(), "");
}

TEST_F(CommandsTest, RunInternalRecordsTheResult) {
  // The starting values differ from each other and from 0, so a field that was set and one left
  // alone can be told apart afterwards.
  gShell.ErrorLevel = 5;
  gShell.LastCommandResult = gShell.LastCommandResultCopy = 9;
  std::string command = "REM anything";
  EXPECT_EQ(RunInternal(command), 0);
  EXPECT_EQ(gShell.LastCommandResult, 0);
  EXPECT_EQ(gShell.LastCommandResultCopy, 0);
  EXPECT_EQ(gShell.ErrorLevel, 5);  // REM does not set ErrorLevel
  EXPECT_EQ(gShell.currentCommandName, "REM");
}

TEST_F(CommandsTest, ListCommandsShowsEnabledRowsInColumns) {
  const int dir = LookupCommand("dir");
  // Taking out one known row lets the count and the search at the end show that disabled commands
  // are left off the list.
  SetCommandFlags(dir, CommandFlags(dir) | kDisabled);
  CapturedHandle out(1);
  // Cells are 12 columns wide. A console of 80 columns takes 80 / 12 = 6 of them, and one narrower
  // than a cell still takes one.
  const size_t perLine = static_cast<size_t>(std::max(1, ConsoleWidth() / 12));
  EXPECT_EQ(ListCommands(1, nullptr), 0);
  const std::string text = out.Text();

  std::vector<std::string> lines;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    // Has to be a fatal check: with npos, end + 1 would wrap to 0 and the loop would start over
    // without end.
    ASSERT_NE(end, std::string::npos) << "the last line ends with a newline";
    lines.push_back(text.substr(start, end - start));
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Every cell is padded to its full width, the last one on a line included, so a line length is
    // a multiple of 12.
    ASSERT_EQ(line.size() % 12, 0u) << line;
    // Just the last line may be short. Adding to i instead of subtracting from size() avoids an
    // unsigned wrap when there are no lines.
    if (i + 1 < lines.size()) {
      EXPECT_EQ(line.size(), perLine * 12) << line;
    }
    for (size_t column = 0; column < line.size(); column += 12) {
      std::string cell = line.substr(column, 12);
      // The name ends at the first padding blank; with none, find gives npos and substr keeps the
      // whole cell.
      names.push_back(cell.substr(0, cell.find(' ')));
    }
  }
  ASSERT_EQ(names.size(), static_cast<size_t>(kCommandCount - 1));
  EXPECT_EQ(names.front(), "?");
  EXPECT_EQ(names.back(), "Y");
  EXPECT_EQ(std::count(names.begin(), names.end(), "DIR"), 0);
}

// ---------------------------------------------------------------- argument vector

std::vector<std::string> gSeen;  // argv as the handler saw it
// SplitArguments takes a plain function as its handler, which cannot carry state of its own, so
// the result of a call is left in these globals.
int gSeenCount = 0;
bool gSeenNullEnd = false;

// Copies the elements while the call is running, because they may point into text that the caller
// changes afterwards. The null after the last element is recorded too, as handlers may rely on it
// like a main function does.
int Capture(int argc, char** argv) {
  gSeenCount = argc;
  gSeen.clear();
  for (int i = 0; i < argc; ++i) gSeen.emplace_back(argv[i]);
  gSeenNullEnd = argv[argc] == nullptr;
  // An unusual value, so that a test can see the handler's own result being passed through.
  return 42;
}

TEST_F(CommandsTest, SplitArgumentsElements) {
  // As the rows show, E removes back quotes and translates escapes, so a^tb becomes a, a tab and
  // b. S ends each element with a NUL. Without S an element runs on to the end of the text, and a
  // b,c gives "a b,c", "b,c" and "c". Double quotes protect blanks but stay in the element under
  // both flags.
  constexpr uint32_t E = kUnescape, S = kSplitNul;
  const struct {
    const char* fault;
    const char* text;
    uint32_t flags;
    uint8_t expansionOff;
    std::vector<std::string> expected;  // elements after the name
  } cases[] = {
      {"BlankTabCommaNotSeparators", "a b\tc,d", S, 0, {"a", "b", "c", "d"}},
      {"DelimiterRunsMakeEmptyElements", "  a ,\t, b  ", S, 0, {"a", "b"}},
      {"BlankTextMakesElement", "   ", S, 0, {}},
      {"DoubleQuotesDropped", "\"a b\",c", E | S, 0, {"\"a b\"", "c"}},
      {"UnclosedDoubleQuoteLost", "x \"a b", S, 0, {"x", "\"a b"}},
      {"BackQuotesKeptWithE", "`a, b` c", E | S, 0, {"a, b", "c"}},
      {"BackQuotesRemovedWithoutE", "`a b` c", S, 0, {"`a b`", "c"}},
      {"DoubleQuoteInsideBackQuotesCloses", "`a\"b` c", E | S, 0, {"a\"b", "c"}},
      {"EscapeNotTranslatedWithE", "a^tb ^q^K", E | S, 0, {"a\tb", "\"`"}},
      {"EscapeTranslatedWithoutE", "a^tb", S, 0, {"a^tb"}},
      {"EscapedBlankSplitsRaw", "a^ b c", S, 0, {"a^ b", "c"}},
      {"EscapedBlankSplitsWithE", "a^ b c", E | S, 0, {"a b", "c"}},
      {"EscapeNotTranslatedInBackQuotes", "`x^ty`", E | S, 0, {"x\ty"}},
      {"EscapeTranslatedInDoubleQuotes", "\"x^ty\"", E | S, 0, {"\"x^ty\""}},
      {"ElementsCutWithoutS", "a b,c", E, 0, {"a b,c", "b,c", "c"}},
      {"TextNotCompactedWithoutS", "`a b` ^q x", E, 0, {"a b \" x", "\" x", "x"}},
      {"QuotesProtectWhenQuotingOff", "\"a b\"", S, kNoQuoting, {"\"a", "b\""}},
      {"EscapesHonouredWhenEscapeOff", "a^ b", E | S, kNoEscape, {"a^", "b"}},
  };
  for (const auto& c : cases) {
    // Set for every row, also when it is 0, so a row that turns quoting or escapes off does not
    // affect the next one.
    gOptions->ExpansionOff = c.expansionOff;
    ApplySettings();
    // A new copy for each row, since splitting may write into the text.
    std::string text = c.text;
    EXPECT_EQ(SplitArguments("cmd", text, Capture, c.flags), 42) << c.fault;
    std::vector<std::string> expected = {"cmd"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(gSeen, expected) << c.fault;
    EXPECT_EQ(gSeenCount, static_cast<int>(expected.size())) << c.fault;
    EXPECT_TRUE(gSeenNullEnd) << c.fault;
  }
}

TEST_F(CommandsTest, SplitArgumentsCutsTheTextInPlaceWithS) {
  std::string text = "a b";
  SplitArguments("x", text, Capture, kSplitNul);
  // The length is given because a std::string built from the bare literal would stop at the NUL.
  // The separator is overwritten in place, and the text keeps its size.
  EXPECT_EQ(text, std::string("a\0b", 3));

  text = "a b";
  SplitArguments("x", text, Capture, 0);
  EXPECT_EQ(text, "a b");
}

TEST_F(CommandsTest, SplitArgumentsNameIsElementZero) {
  std::string text = "x";
  SplitArguments("Ver", text, Capture, kSplitNul);
  EXPECT_EQ(gSeen.front(), "Ver");
  SplitArguments("Prog", text, Capture, kSplitNul | kUpperName);
  // kUpperName changes element zero alone; without it the name arrives as the caller wrote it, as
  // with Ver above.
  EXPECT_EQ(gSeen.front(), "PROG");
}

TEST_F(CommandsTest, SplitArgumentsStopsAt255Elements) {
  std::string words;
  // 300 words exceed the limit, so the tail of the text has to be left over.
  for (int i = 0; i < 300; ++i) words += "w" + std::to_string(i) + " ";
  std::string text = words;
  SplitArguments("cmd", text, Capture, kSplitNul);
  ASSERT_EQ(gSeenCount, 255);  // the name and 254 arguments
  // Counting starts at w0, so the 254th argument is w253.
  EXPECT_EQ(gSeen.back(), "w253");
  EXPECT_TRUE(gSeenNullEnd);

  // Restored because the first call wrote NULs between the words.
  text = words;
  SplitArguments("cmd", text, Capture, 0);
  ASSERT_EQ(gSeenCount, 255);
  // Without NULs the last element still runs to the end, so it holds the words that got no element
  // of their own. The blank in the search text makes sure a whole word is found.
  EXPECT_EQ(gSeen.back(), words.substr(words.find("w253 ")));
}

// ---------------------------------------------------------------- GetArgument

TEST_F(CommandsTest, GetArgumentPicksByIndex) {
  const struct {
    const char* fault;
    const char* text;
    int index;
    uint32_t options;
    bool found;
    const char* expected;
    // Position of the argument in the text, counted from 0 with leading blanks included: in "/a/b
    // c" argument 1 starts at 5. Quotes, back quotes and escapes are returned as written, so the
    // start is that of the opening quote.
    size_t start;
  } cases[] = {
      {"FirstArgumentMissed", "a bb c", 0, 0, true, "a", 0},
      {"IndexOffByOne", "a bb c", 1, 0, true, "bb", 2},
      {"LeadingBlanksCounted", "  \tx", 0, 0, true, "x", 3},
      {"TabNotSeparator", "a\tb", 1, 0, true, "b", 2},
      {"CommaNotSeparator", "a,b", 1, 0, true, "b", 2},
      {"PastTheEndFound", "a b", 2, 0, false, "", 0},
      {"EmptyTextFound", "   ", 0, 0, false, "", 0},
      {"DoubleQuotesStripped", "\"a b\" c", 0, 0, true, "\"a b\"", 0},
      {"BackQuotesStripped", "`a b` c", 0, 0, true, "`a b`", 0},
      {"EscapedBlankSplits", "a^ b c", 0, 0, true, "a^ b", 0},
      {"SwitchCharInsideAWordSplits", "x/y/z w", 0, 0, true, "x/y/z", 0},
      {"SlashedSwitchesSplit", "/a/b c", 1, 0, true, "c", 5},
      {"LoneSwitchCharSplits", "a/ b", 0, 0, true, "a/", 0},
      {"SwitchWordNotAnArgument", "/s x", 0, 0, true, "/s", 0},
      {"BackQuoteProtectsWithDoubleOnly", "`a b`", 0, kArgDoubleQuoteOnly, true, "`a", 0},
      {"BracketsIgnored", "[a b] c", 0, kArgBrackets, true, "[a b]", 0},
      {"BracketsProtectWithoutOption", "[a b] c", 0, 0, true, "[a", 0},
      {"ParenthesesIgnored", "(a b) c", 0, kArgParensAndBrackets, true, "(a b)", 0},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of what is expected, so a call that does not write it fails the row.
    bool found = !c.found;
    // No row starts at 99, so an unwritten position is noticed as well.
    size_t start = 99;
    EXPECT_EQ(GetArgument(c.text, c.index, c.options, &found, &start), c.expected) << c.fault;
    EXPECT_EQ(found, c.found) << c.fault;
    if (c.found) {
      EXPECT_EQ(start, c.start) << c.fault;
    }
  }
}

TEST_F(CommandsTest, GetArgumentLimitsAndErrors) {
  // At most 511 characters are copied.
  const std::string longWord(600, 'x');
  bool found = false;
  // A word that is too long is cut, not refused: found is still expected to be true.
  EXPECT_EQ(GetArgument("a " + longWord, 1, 0, &found), std::string(511, 'x'));
  EXPECT_TRUE(found);

  // Commas do not separate while comma suppression is on.
  gShell.commaSuppression = true;
  EXPECT_EQ(GetArgument("a,b c", 0, 0), "a,b");
  // Turned off again so that the quote check below runs under the usual separators.
  gShell.commaSuppression = false;

  // An unterminated back-quote reports and gives nothing.
  CapturedHandle err(2);
  EXPECT_EQ(GetArgument("a `b c", 1, 0, &found), "");
  // The flag was true after the first call, so this also shows that the error path writes it.
  EXPECT_FALSE(found);
  EXPECT_EQ(err.Text(), "No closing quote\n");
}

// Plain arguments (letters, digits, a few signs) are found without the
// command scanner; on generated texts, under other switch, escape and
// separator characters, every argument must be the one the scanner finds.
TEST_F(CommandsTest, GetArgumentAgreesWithTheScannerUnderAnySettings) {
  // A mix of plain characters, separators, quotes and operators. Several of the plain ones become
  // special in the settings below, which is where a shortcut for plain arguments could go wrong.
  const char* const pieces[] = {
      "a", "Z9",      "=", "+",  "-", ".", ":", "*", "_", " ",   "\t", ",",
      "/", "\"x y\"", "%", "%=", "|", "&", "^", "(", ")", "[b]", "~"};
  // The later rows turn '=', '+', '*', ':', 'a' and '_' into escape or separator characters, so no
  // character may be taken as plain without looking at the current settings.
  const struct {
    char switchChar, escape, separator;
    bool commaSuppression;
  } settings[] = {{'/', '^', '&', false},
                  {'-', '^', '&', false},
                  {'/', '=', '+', true},
                  {'/', '*', ':', false},
                  {'/', 'a', '_', false}};
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  uint32_t seed = 2024;
  // A linear congruential generator. Unsigned overflow wraps by definition, and the upper half is
  // returned because the low bits of such a sequence repeat after short periods.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  CapturedHandle err(2);  // quote errors are reported by both sides alike
  for (const auto& setting : settings) {
    gOptions->SwitchChar = static_cast<uint8_t>(setting.switchChar);
    gOptions->EscapeChar = static_cast<uint8_t>(setting.escape);
    gOptions->CommandSep = static_cast<uint8_t>(setting.separator);
    ApplySettings();
    gShell.commaSuppression = setting.commaSuppression;
    for (int round = 0; round < 4000; ++round) {
      std::string text;
      // Joins one to ten pieces. The count is drawn once, when the loop starts.
      for (uint32_t n = next() % 10 + 1; n > 0; --n) text += pieces[next() % std::size(pieces)];
      const uint32_t options = 0;
      // The walk over the arguments with the scanner alone: blanks, tabs and
      // commas separate, the switch character never does.
      std::string separators = " \t";
      if (!setting.commaSuppression) separators += ',';
      // The scanner gets its own copy, so GetArgument sees the generated text unchanged.
      std::string work = text;
      size_t position = 0;
      for (int index = 0; index < 6; ++index) {
        while (position < work.size() &&
               (IsBlank(work[position]) || (!setting.commaSuppression && work[position] == ',')))
          ++position;
        // Stays negative when the text is used up, and a negative result from the scanner counts
        // the same way: in both cases GetArgument must find nothing.
        long end = -1;
        if (position < work.size()) {
          end = FindCommandEnd(work, position, separators.c_str(), "`\"");
        }
        bool found = false;
        size_t start = 0;
        const std::string argument = GetArgument(text, index, options, &found, &start);
        // Fatal on purpose: the walk depends on the previous argument, and the five settings make
        // 20000 texts, so the first difference is enough.
        ASSERT_EQ(found, end >= 0) << '"' << text << "\" argument " << index;
        if (end < 0) break;
        ASSERT_EQ(start, position) << '"' << text << "\" argument " << index;
        ASSERT_EQ(argument, work.substr(position, static_cast<size_t>(end) - position))
            << '"' << text << "\" argument " << index;
        // The next search begins right behind this argument, and the loop above then skips the
        // separators.
        position = static_cast<size_t>(end);
      }
    }
  }
}

// ---------------------------------------------------------------- switches

int gResets = 0;
std::string gAttributeSpec;
void FakeReset() { ++gResets; }
// Keeps its own copy of the spec, because the view may refer to text that ParseSwitches edits. The
// word bad makes it fail with 2, so a test can follow an error back through the parser.
int FakeParseSpec(std::string_view spec) {
  gAttributeSpec = spec;
  return spec == "bad" ? 2 : 0;
}

// Replaces the two attribute hooks, so these tests see which calls ParseSwitches makes and with
// what text, independent of the real file selection.
class SwitchesTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    savedReset_ = gResetAttributeSelection;
    savedParse_ = gParseAttributeSpec;
    gResetAttributeSelection = FakeReset;
    gParseAttributeSpec = FakeParseSpec;
    gResets = 0;
    // Differs from an empty specification, so a call with no text can be told from no call at all.
    gAttributeSpec = "(none)";
  }
  void TearDown() override {
    // The hooks are global pointers, so the ones found in SetUp have to return before other tests
    // run.
    gResetAttributeSelection = savedReset_;
    gParseAttributeSpec = savedParse_;
    CommandsTest::TearDown();
  }

 private:
  void (*savedReset_)() = nullptr;
  int (*savedParse_)(std::string_view) = nullptr;
};

// Takes the system text from strerror, so the expected report follows the wording of the C library
// in use.
std::string InvalidParameter(const char* argument) {
  return std::string(std::strerror(EINVAL)) + " \"" + argument + "\"\n";
}

TEST_F(SwitchesTest, ParseSwitches) {
  const struct {
    const char* fault;
    const char* text;
    const char* letters;
    bool stopAtFirst;
    int result;
    // The bit number is the letter's index in the letters string, and a leading star takes index
    // 0. With "*QS", /q therefore gives 0b010; with "QSW", /QS gives 0b011.
    uint32_t bits;
    // Removed switches leave their blanks behind, so "/q /w x" becomes two blanks and x. With
    // stopAtFirst the blanks after a switch go too, and "/q x /s" becomes "x /s".
    const char* textAfter;
    std::string errors;
  } cases[] = {
      {"OnlyFirstLetterOfSwitchRead", "/QS x", "QSW", false, 0, 0b011, " x", ""},
      {"SwitchesNotCombined", "/q /w x", "QSW", false, 0, 0b101, "  x", ""},
      {"SlashedWordTakenForSwitches", "/q/w", "QSW", false, 0, 0, "/q/w", ""},
      {"PathTakenForSwitch", "/q /tmp x/y/z", "QSW", false, 0, 0b001, " /tmp x/y/z", ""},
      {"PathEndsStopWalk", "/tmp/x /q", "QT", true, 0, 0, "/tmp/x /q", ""},
      {"RangeSwitchWithSlashesNotAPath", "/q /[d12/1/2026]", "QSW", false, 0, 0b001,
       " /[d12/1/2026]", ""},
      {"SwitchAfterArgumentMissed", "x /s y", "QSW", false, 0, 0b010, "x  y", ""},
      {"StopFlagIgnored", "/q x /s", "QSW", true, 0, 0b001, "x /s", ""},
      {"DigitsInLetterStringMissed", "/2W", "W2", false, 0, 0b11, "", ""},
      {"DigitDoesNotEndSwitch", "/Q2S x", "QS", false, 0, 0b01, " x", ""},
      {"ColonDoesNotEndSwitch", "/q:S", "QS", false, 0, 0b01, "", ""},
      {"LoneSlashMinusRemoved", "/- x", "QS", false, 0, 0, "/- x", ""},
      {"LoneSlashMinusEndsStopWalk", "/- /q x", "QS", true, 0, 0b01, "/- x", ""},
      {"LoneSwitchCharRemoved", "/ x", "QS", false, 0, 0, "/ x", ""},
      {"QuotedSwitchParsed", "\"/q\"", "QS", false, 0, 0, "\"/q\"", ""},
      {"UnknownLetterAccepted", "/QX", "QS", false, 2, 0, "/QX", InvalidParameter("QX")},
      {"StarCountsAsLetter", "/*", "*QS", false, 0, 0, "/*", ""},
      {"StarSkippedInBitNumbers", "/q", "*QS", false, 0, 0b010, "", ""},
      {"AttributeSwitchNotBitZero", "/a:-rh x", "*AQ", false, 0, 0b001, " x", ""},
      {"AttributeSwitchWithoutStarTakenAsSpec", "/A:q", "QA", false, 0, 0b10, "", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // A preset with many bits set, so a row without any switch also checks that the parser clears
    // the result.
    uint32_t bits = 0xDEAD;
    CapturedHandle err(2);
    EXPECT_EQ(ParseSwitches(text, c.letters, bits, c.stopAtFirst), c.result) << c.fault;
    EXPECT_EQ(err.Text(), c.errors) << c.fault;
    // After an error neither the bits nor the text are compared, so those columns are mere filler
    // in the failing row.
    if (c.result == 0) {
      EXPECT_EQ(bits, c.bits) << c.fault;
      EXPECT_EQ(text, c.textAfter) << c.fault;
    }
  }
}

// Switches and paths share '/': a word is a switch unless it is a path.
TEST_F(SwitchesTest, IsSwitchWordTellsSwitchesFromPaths) {
  // A second slash makes a word a path unless it is a range in brackets. /tmp and /no-such-entry
  // have the same form, so the table counts on the first being present on the machine and the
  // second being absent.
  const struct {
    const char* word;
    bool isSwitch;
  } cases[] = {
      {"/s", true},
      {"/a:-rh", true},
      {"/[d-1]", true},
      {"/[d12/1/2026]", true},
      {"/no-such-entry", true},
      {"/tmp", false},
      {"/tmp/", false},
      {"/home/me", false},
      {"/q/w", false},
      {"x/y", false},
      {"-s", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSwitchWord(c.word), c.isSwitch) << c.word;
}

TEST_F(SwitchesTest, AttributeSelectionGoesToTheFileSelector) {
  std::string text = "/a:-rh x";
  uint32_t bits = 0;
  EXPECT_EQ(ParseSwitches(text, "*AQ", bits, false), 0);
  EXPECT_EQ(gResets, 1);
  // The hook receives just the part after the colon, and the single reset shows that an earlier
  // selection is dropped first.
  EXPECT_EQ(gAttributeSpec, "-rh");

  // Without a leading * the selection is left alone.
  gResets = 0;
  gAttributeSpec = "(none)";
  text = "/a:-rh";
  EXPECT_EQ(ParseSwitches(text, "AQ", bits, false), 0);
  EXPECT_EQ(gResets, 0);
  EXPECT_EQ(gAttributeSpec, "(none)");

  // An error in the specification is the parser's error.
  text = "/a:bad";
  // The 2 is the value FakeParseSpec returned.
  EXPECT_EQ(ParseSwitches(text, "*AQ", bits, false), 2);
}

TEST_F(SwitchesTest, ErrorRecordsTheResult) {
  std::string text = "/z";
  uint32_t bits = 0;
  CapturedHandle err(2);
  EXPECT_EQ(ParseSwitches(text, "Q", bits, false), 2);
  EXPECT_EQ(gShell.LastCommandResult, 2);
  // The same system code as in the InvalidParameterText row further down, whose text comes from
  // EINVAL.
  EXPECT_EQ(gShell.LastSystemError, 87);
}

// ---------------------------------------------------------------- reports

TEST_F(CommandsTest, ShowUsageExpandsPlaceholders) {
  // Set by hand because no command is run here, and ShowUsage takes the name for its report from
  // the shell state.
  gShell.currentCommandName = "COPY";
  CapturedHandle err(2);
  EXPECT_EQ(ShowUsage("[/Q] ? ~ [#]"), 1);
  // In the template, ? stands for [path]name, ~ for pathname and # for the color syntax. The outer
  // brackets around the last one belong to the template itself.
  EXPECT_EQ(err.Text(), "Usage : COPY [/Q] [path]name pathname [[BRI] fg ON [BRI] bg]\n");
  EXPECT_EQ(gShell.LastCommandResult, 1);
  EXPECT_EQ(gShell.LastCommandResultCopy, 1);
}

TEST_F(CommandsTest, ReportErrorTexts) {
  const struct {
    const char* fault;
    int code;
    const char* argument;  // nullptr: none
    int errnoBefore;
    std::string expected;
    // Shell messages leave the field alone, system codes are stored in it, and code 0 takes its
    // error from errno: EACCES is stored as 5.
    int systemError;  // -1: LastSystemError untouched
  } cases[] = {
      {"ShellMessageWrong", kMsgUnknownCommand, nullptr, 0, "Unknown command\n", -1},
      {"LastShellMessageWrong", kMsgCantInstallHook, nullptr, 0, "Can't install hook\n", -1},
      {"ArgumentNotQuoted", kMsgCantOpen, "a b", 0, "Can't open \"a b\"\n", -1},
      {"EmptyArgumentDropped", kMsgCantOpen, "", 0, "Can't open \"\"\n", -1},
      {"QuotedArgumentQuotedAgain", kMsgCantOpen, "\"a b\"", 0, "Can't open \"a b\"\n", -1},
      {"FileNotFoundText", 2, "x", 0, std::string(std::strerror(ENOENT)) + " \"x\"\n", 2},
      {"InvalidParameterText", 87, nullptr, 0, std::string(std::strerror(EINVAL)) + "\n", 87},
      {"ZeroIgnoresErrno", 0, nullptr, EACCES, std::string(std::strerror(EACCES)) + "\n", 5},
  };
  for (const auto& c : cases) {
    // Matches the untouched value in the table, so a write by a shell message would be seen.
    gShell.LastSystemError = -1;
    gShell.LastCommandResult = gShell.LastCommandResultCopy = 0;
    CapturedHandle err(2);
    // Set last before the call, because opening the capture makes system calls of its own that
    // could change errno.
    errno = c.errnoBefore;
    // A null argument selects the form without one. That differs from an empty string, which is
    // still printed as a pair of quotes.
    const int result = c.argument ? ReportError(c.code, c.argument) : ReportError(c.code);
    EXPECT_EQ(result, 2) << c.fault;
    EXPECT_EQ(err.Text(), c.expected) << c.fault;
    EXPECT_EQ(gShell.LastCommandResult, 2) << c.fault;
    EXPECT_EQ(gShell.LastCommandResultCopy, 2) << c.fault;
    EXPECT_EQ(gShell.LastSystemError, c.systemError) << c.fault;
  }
}

TEST_F(CommandsTest, ReportErrorNamesTheShellWhenDebugging) {
  // With this debug setting the product name comes before the message, while the other report
  // tests run without it and expect the bare text.
  gOptions->Debug = 2;
  ApplySettings();
  CapturedHandle err(2);
  ReportError(kMsgSyntaxError);
  EXPECT_EQ(err.Text(), "Corvane for OS/2: Syntax error\n");
}

}  // namespace
}  // namespace crvn
