/*
 * Runs ExpandVariables over tables of command lines and compares the rewritten line, or the return
 * code and the text sent to handle 2, with what is expected. The fixture rebuilds options,
 * environment and FOR state before each test, so a case may rely on the variables SetUp defines.
 * Tables of good lines go through Expand, which insists on silence and a zero result; failing
 * lines go through ExpectErrors. A test that changes gOptions->ExpansionOff calls ApplySettings
 * before it expands anything.
 */
#include "shell/vars/expand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/stores/stores.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

struct Case {
  const char* name;
  std::string line;
  std::string expanded;
};

struct ErrorCase {
  const char* name;
  std::string line;
  const char* message;  // a part of what is reported
};

class ExpandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ExpansionOffBits leaves its last bit set in the global options, so each test starts by
    // initialising them again.
    InitOptions(*gOptions);
    ApplySettings();
    LoadEnvironment();
    // NEST and SELF hold references in their values, and HAS_SEP holds a command separator. In the
    // last entry the hex escape ends before i, which is no hex digit, so the name is byte 1
    // followed by i; that is the entry %i reads, as "echo %ix" giving "echo vx" shows.
    for (std::string_view entry : std::initializer_list<std::string_view>{
             "A=1", "B=x", "TARGET=/bin:/usr/bin", "N=TARGET", "NEST=%B%", "SELF=%SELF%",
             "12=twelve", "HAS_SEP=a & b", "\x01i=v"})
      SetVar(entry, Environment());
    gForLoopsRunning = 1;  // as while a FOR runs: %i is its variable
    NoteForVariable('i');
  }
  void TearDown() override {
    gForLoopsRunning = 0;
    ForgetForVariables();
  }

  // Expands in `mode` and fails the test on any error message.
  static std::string Expand(std::string line, int mode = kExpandCommand) {
    // Must exist before the call, or a message would go to the real handle 2 and Text() would miss
    // it.
    testing::CapturedHandle err(2);
    // Rewrites line in place. The parameter is a copy, so the caller's table stays intact, and the
    // failure messages below show the line as the call left it.
    const int rc = ExpandVariables(line, mode);
    EXPECT_EQ(err.Text(), "") << line;
    EXPECT_EQ(rc, 0) << line;
    return line;
  }

  static void ExpectExpansions(std::initializer_list<Case> cases, int mode = kExpandCommand) {
    for (const Case& c : cases) EXPECT_EQ(Expand(c.line, mode), c.expanded) << c.name;
  }

  static void ExpectErrors(std::initializer_list<ErrorCase> cases, int mode = kExpandCommand) {
    for (const ErrorCase& c : cases) {
      std::string line = c.line;
      // A new capture for each case keeps an earlier case's message from satisfying a later one.
      testing::CapturedHandle err(2);
      EXPECT_EQ(ExpandVariables(line, mode), 2) << c.name;
      EXPECT_NE(err.Text().find(c.message), std::string::npos) << c.name;
    }
  }
};

// A value is put in place of its reference and scanned again: %NEST% becomes %B%, then x. That is
// also why HAS_SEP stops the scan: its value brings in an &, and the %A% behind it stays
// unexpanded. With brackets, %[N] looks up N and gives TARGET, while %[%N%] first expands the
// inside to TARGET and then gives that variable's value.
TEST_F(ExpandTest, ReferenceForms) {
  ExpectExpansions({
      {"PercentPairIsOneLiteralPercent", "echo 100%%", "echo 100%"},
      {"KeptPercentNotExpandedAgain", "echo %%A%%", "echo %A%"},
      {"TrailingPercentDropped", "echo 100%", "echo 100"},
      {"LonePercentDeleted", "echo a % b", "echo a  b"},
      {"UndefinedIsNothing", "echo %undefined%x", "echo x"},
      {"ClosingPercentOptional", "echo %A %A%", "echo 1 1"},
      {"ClosingPercentConsumedOnce", "echo %A%%A%", "echo 11"},
      {"NameRunEndsAtPunctuation", "echo %A.txt", "echo 1.txt"},
      {"NameCaseIgnored", "echo %a%", "echo 1"},
      {"StarIsNoReference", "echo %*", "echo *"},
      {"DigitsAreANameOutsideBatchFiles", "echo %12", "echo twelve"},
      {"NoParametersOutsideBatchFiles", "echo %$", "echo "},
      {"ForVariableTakesOneCharacter", "echo %ix", "echo vx"},
      {"ValueScannedAgain", "echo %NEST%", "echo x"},
      {"IndirectName", "echo %[N]", "echo TARGET"},
      {"IndirectExpandsItsText", "echo %[%N%]", "echo /bin:/usr/bin"},
      {"DoubleQuotesDoNotProtect", "echo \"%A%\"", "echo \"1\""},
      {"BackQuotesProtect", "echo `%A%` %A%", "echo `%A%` 1"},
      {"EscapedPercentKept", "echo ^%A %A%", "echo ^%A 1"},
      {"PercentEqualsEscapesNextCharacter", "echo %=%A", "echo ^%A"},
      {"PercentPlusEndsTheCommand", "echo %A%%+echo %A%", "echo 1&echo %A%"},
      {"StopsAtCommandEnd", "echo %A% & echo %A%", "echo 1 & echo %A%"},
      {"StopsAtPipe", "echo %A% | echo %A%", "echo 1 | echo %A%"},
      {"SeparatorInValueEndsTheCommand", "echo %HAS_SEP% %A%", "echo a & b %A%"},
      {"FunctionArgumentsExpandedFirst", "echo %@eval[%A% * 3]", "echo 3"},
      {"FunctionNameCaseIgnored", "echo %@EvAl[2*3]", "echo 6"},
      {"GroupSkippedAtCommandLevel", "(echo %A%) %A%", "(echo %A%) 1"},
  });
}

TEST_F(ExpandTest, FragmentsExpandGroups) {
  // The same group is left alone in kExpandCommand mode, as GroupSkippedAtCommandLevel shows.
  ExpectExpansions({{"GroupExpandedInFragment", "(echo %A%)", "(echo 1)"}}, kExpandFragment);
}

TEST_F(ExpandTest, EnvironmentHidesInternalVariables) {
  EXPECT_EQ(Expand("%_cwd"), std::filesystem::current_path().string());
  // The environment is asked before the internal variables, and case is ignored there too: the
  // entry stored as _CWD answers %_cwd.
  SetVar("_CWD=mine", Environment());
  EXPECT_EQ(Expand("%_cwd"), "mine");
}

// SELF expands to its own reference, so rescanning never gets past it and ends only through the
// loop check. The name in FunctionNameOverTen has 11 letters, one more than allowed.
TEST_F(ExpandTest, Errors) {
  ExpectErrors({
      {"ValueNamingItself", "echo %SELF%", "Variable loop"},
      {"UnclosedFunction", "echo %@eval[1", "Syntax error"},
      {"EmptyFunctionName", "echo %@[1]", "Syntax error"},
      {"FunctionNameOverTen", "echo %@abcdefghijk[1]", "Syntax error"},
      {"FunctionWithoutBracket", "echo %@eval", "Syntax error"},
      {"UnclosedIndirect", "echo %[A", "Syntax error"},
      {"UnclosedBackQuote", "echo `%A%", "No closing quote"},
      {"UnknownFunctionNamesTheReference", "echo %@nosuch[x]", "@nosuch[x]"},
  });
  // A function that reported its own error passes the failure up.
  std::string line = "echo %@eval[1/0]";
  testing::CapturedHandle err(2);
  EXPECT_EQ(ExpandVariables(line, kExpandCommand), 2);
  EXPECT_NE(err.Text(), "");
}

// Nested(2) gives "%@eval[%@eval[1]]". Evaluating 1 gives 1 at each level, so the expected result
// doesn't depend on the depth.
std::string Nested(int depth) {
  std::string text = "1";
  for (int i = 0; i < depth; ++i) text = "%@eval[" + text + "]";
  return text;
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Pairs of cases sit on both sides of each limit. A command line may grow to 2046 characters: 5 +
// 1041 + 1000 passes, and one more y fails. An undefined %u% vanishes, so the next one lands on
// the same spot; 17 of them pass and the 18th counts as a loop.
TEST_F(ExpandTest, Limits) {
  SetVar("V1000=" + std::string(1000, 'v'), Environment());
  SetVar("V1022=" + std::string(1022, 'v'), Environment());
  SetVar("V1023=" + std::string(1023, 'v'), Environment());
  const std::string prefix = "echo ";
  ExpectExpansions({
      {"LongestValue", "%V1022%", std::string(1022, 'v')},
      {"LineJustBelowLimit", prefix + std::string(1041, 'y') + "%V1000%",
       prefix + std::string(1041, 'y') + std::string(1000, 'v')},
      {"SeventeenReferencesAtOnePlace", Repeated("%u%", 17) + "x", "x"},
      {"ElevenNestedFunctions", Nested(11), "1"},
      {"BracketTextJustBelowLimit", "%[" + std::string(1022, 'b') + "]", ""},
  });
  // The stored name is exactly 80 characters, A and 79 x. The reference adds yyy and still finds
  // it, because characters past the 80th are dropped.
  SetVar("A" + std::string(79, 'x') + "=cut", Environment());
  ExpectExpansions({{"NameCutTo80", "%A" + std::string(79, 'x') + "yyy%", "cut"}});
  // Fragments have a lower limit than command lines: 22 + 1000 = 1022 passes, 1023 fails.
  ExpectExpansions({{"FragmentJustBelowLimit", std::string(22, 'y') + "%V1000%",
                     std::string(22, 'y') + std::string(1000, 'v')}},
                   kExpandFragment);
  ExpectErrors({
      {"ValueOverLimit", "%V1023%", "Command line too long"},
      {"LineReachesLimit", prefix + std::string(1042, 'y') + "%V1000%", "Command line too long"},
      {"EighteenReferencesAtOnePlace", Repeated("%u%", 18) + "x", "Variable loop"},
      {"TwelveNestedFunctions", Nested(12), "Variable loop"},
      {"BracketTextOverLimit", "%[" + std::string(1023, 'b') + "]", "Command line too long"},
  });
  ExpectErrors(
      {{"FragmentReachesLimit", std::string(23, 'y') + "%V1000%", "Command line too long"}},
      kExpandFragment);
}

// Each assignment replaces the previous bit, so one switch is tested at a time.
TEST_F(ExpandTest, ExpansionOffBits) {
  gOptions->ExpansionOff = kNoVariables;
  ApplySettings();
  ExpectExpansions({{"NothingExpanded", "echo %A% %=x %+y", "echo %A% %=x %+y"}});
  gOptions->ExpansionOff = kNoNestedVariables;
  ApplySettings();
  // NEST's value stays as %B%, but scanning goes on behind it, so %A% still becomes 1.
  ExpectExpansions({{"ValueNotScannedAgain", "echo %NEST% %A%", "echo %B% 1"}});
  gOptions->ExpansionOff = kNoQuoting;
  ApplySettings();
  ExpectExpansions({{"BackQuotesNotHonoured", "echo `%A%`", "echo `1`"}});
  gOptions->ExpansionOff = kNoEscape;
  ApplySettings();
  ExpectExpansions({{"EscapeNotHonoured", "echo ^%A%", "echo ^1"}});
}

}  // namespace
}  // namespace crvn
