// Alias expansion, the logs, and line splitting seen through ECHO.

#include "shell/interp/execute.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/vars/aliases.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

// Gives each test the same start: initial options, those options applied, and no pending break.
// There is no TearDown, so what a test changes in gOptions lasts until the next SetUp.
class ExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOptions(*gOptions);
    ApplySettings();
    gShell.BreakState = 0;
  }
};

// A fixed alias list.
AliasLookup Aliases(std::map<std::string, std::string> list) {
  // The list is captured by value, because the parameter is gone by the time the returned lookup
  // is called.
  return [list](std::string_view name) -> std::optional<std::string> {
    auto found = list.find(std::string(name));
    if (found == list.end()) return std::nullopt;
    return found->second;
  };
}

// Each row expands one line with a single alias, ll. In the second row %1 takes "*.c" and the
// unclaimed "*.h" goes behind the value, giving "dir *.c /w *.h". A parameter without an argument
// leaves its surrounding blanks, hence the two blanks in "dir  /w".
TEST_F(ExecuteTest, AliasParameters) {
  struct Case {
    const char* fault;
    const char* value;
    const char* line;
    const char* expected;
  } cases[] = {
      {"unused arguments must stay behind the value", "dir /w", "ll *.c *.h", "dir /w *.c *.h"},
      {"%1 consumes only the first argument", "dir %1 /w", "ll *.c *.h", "dir *.c /w *.h"},
      {"a missing argument expands to nothing", "dir %1 /w", "ll", "dir  /w"},
      {"%2$ takes the rest of the command", "echo [%2$]", "ll a b c", "echo [b c]"},
      {"%$ takes every argument", "echo [%$]", "ll a b", "echo [a b]"},
      {"%# counts the arguments and uses none", "echo %#", "ll a b c", "echo 3 a b c"},
      {"variables are left for variable expansion", "echo %path% %1", "ll x y", "echo %path% x y"},
      {"the rest of the line stays", "echo %1", "ll a b & echo c", "echo a b & echo c"},
      {"@ in front of the alias stays", "echo hi", "@ll", "@echo hi"},
      {"quoted % is not a parameter", "echo \"%1\" %1", "ll a", "echo \"%1\" a"},
  };
  for (const Case& c : cases) {
    std::string text = c.line;
    // ExpandAliases rewrites the text in place and returns 0 on success, so both the result and
    // the text are checked.
    EXPECT_EQ(ExpandAliases(text, Aliases({{"ll", c.value}})), 0) << c.fault;
    EXPECT_EQ(text, c.expected) << c.fault;
  }
}

TEST_F(ExecuteTest, AliasesNestAndStopAtALoop) {
  std::string text = "a x";
  // "a x" first becomes "b x", and expanding b then passes x on as its %1.
  EXPECT_EQ(ExpandAliases(text, Aliases({{"a", "b %1"}, {"b", "echo [%1]"}})), 0);
  EXPECT_EQ(text, "echo [x]");

  std::string loop = "self";
  // The capture has to be in place before the expansion, since the message goes to handle 2 during
  // the call.
  testing::CapturedHandle err(2);
  EXPECT_NE(ExpandAliases(loop, Aliases({{"self", "self"}})), 0);
  EXPECT_EQ(err.Text(), "Alias loop\n");
}

TEST_F(ExecuteTest, StarTakesTheCommandLiterallyAndSwitchesTurnAliasesOff) {
  // The star is removed and the name behind it is not looked up, although an alias for it exists.
  std::string text = "*ll";
  EXPECT_EQ(ExpandAliases(text, Aliases({{"ll", "dir"}})), 0);
  EXPECT_EQ(text, "ll");

  gOptions->ExpansionOff = kNoAliases;

  ApplySettings();
  text = "ll";
  EXPECT_EQ(ExpandAliases(text, Aliases({{"ll", "dir"}})), 0);
  EXPECT_EQ(text, "ll");

  // This replaces the earlier value, so first-level aliases work again: a gives b, but b is not
  // expanded to c.
  gOptions->ExpansionOff = kNoNestedAliases;

  ApplySettings();
  text = "a";
  EXPECT_EQ(ExpandAliases(text, Aliases({{"a", "b"}, {"b", "c"}})), 0);
  EXPECT_EQ(text, "b");
}

TEST_F(ExecuteTest, TooLongAnExpansionIsRefused) {
  std::string text = "big";
  testing::CapturedHandle err(2);
  EXPECT_NE(ExpandAliases(text, Aliases({{"big", std::string(2100, 'x')}})), 0);
  EXPECT_EQ(err.Text(), "Command line too long\n");
}

// A file that cannot be opened gives an empty string, so a missing log fails the comparison that
// follows.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST_F(ExecuteTest, CommandAndHistoryLogs) {
  char directory[] = "/tmp/crvnlogXXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string log = std::string(directory) + "/commands.log";
  const std::string history = std::string(directory) + "/history.log";
  ASSERT_EQ(ReplaceOptionString(*gOptions, gOptions->LogName, log), 0);
  ASSERT_EQ(ReplaceOptionString(*gOptions, gOptions->HistLogName, history), 0);
  gOptions->LogOn = 1;
  gOptions->HistLogOn = 1;
  {
    testing::CapturedHandle out(1);
    ExecuteLine("echo a & echo b", kLineInteractive);
    // An interactive line ends with one extra line break after the output of its commands.
    EXPECT_EQ(out.Text(), "a\nb\n\n");
  }
  const std::regex entry(R"(\[[ 0-9]{2}/[0-9]{2}/[0-9]{2} [ 0-9]{2}:[0-9]{2}:[0-9]{2}\] )");
  const std::string logged = ReadFile(log);
  EXPECT_TRUE(std::regex_search(logged, entry)) << logged;
  // The command log has one stamped entry per command, with the blank before & kept in the first.
  // The history log has the whole line once, without a stamp.
  EXPECT_NE(logged.find("] echo a \n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("] echo b\n"), std::string::npos) << logged;
  EXPECT_EQ(ReadFile(history), "echo a & echo b\n");

  // A log that cannot be written is switched off, with the reason.
  ASSERT_EQ(ReplaceOptionString(*gOptions, gOptions->LogName,
                                std::string(directory) + "/missing/commands.log"),
            0);
  testing::CapturedHandle err(2);
  {
    testing::CapturedHandle out(1);
    ExecuteLine("echo c", 0);
  }
  // The failed write clears the switch itself, and the message names the path.
  EXPECT_EQ(gOptions->LogOn, 0);
  EXPECT_NE(err.Text().find("missing/commands.log\""), std::string::npos);
}

}  // namespace
}  // namespace crvn
