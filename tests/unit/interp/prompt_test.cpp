// The prompt's $ codes that do not depend on the clock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/base/country.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/interp/shell.h"

namespace crvn {
namespace {

namespace fs = std::filesystem;

// Runs each test inside a fresh directory whose name has a blank and mixed case. The working
// directory and the shell's globals belong to the whole process, so TearDown puts them back.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOptions(*gOptions);
    savedShellNumber_ = gOptions->ShellNumber;
    savedDirectory_ = fs::current_path();
    char pattern[] = "/tmp/crvnPromptXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    directory_ = root_ / "Mixed Case";  // shown as stored
    fs::create_directory(directory_);
    fs::current_path(directory_);
  }
  void TearDown() override {
    // Leaves the temporary directory before it is deleted, so that the process is not left in a
    // directory that no longer exists.
    fs::current_path(savedDirectory_);
    fs::remove_all(root_);
    gOptions->ShellNumber = savedShellNumber_;
    gShell = ShellState{};
  }

  uint32_t savedShellNumber_ = 0;
  fs::path savedDirectory_, root_, directory_;
};

// Codes are read from left to right in either case. In "$$G" the pair is used up first and gives
// one dollar, so the G is plain text and the result is "$G". An unknown code prints nothing, while
// a dollar at the very end stays. With ErrorLevel 7, "$R$r" gives "77".
TEST_F(PromptTest, Codes) {
  gShell.ErrorLevel = 7;
  gOptions->ShellNumber = 3;
  const std::string here = directory_.string();
  const struct {
    const char* fault;
    const char* prompt;
    std::string expected;
  } cases[] = {
      {"AmpersandWrong", "$A$a", "&&"},
      {"BarWrong", "$B$b", "||"},
      {"ParenthesesWrong", "$C$c$F$f", "(())"},
      {"AngleBracketsWrong", "$G$g$L$l", ">><<"},
      {"EqualsWrong", "$Q$q", "=="},
      {"BlankWrong", "[$S$s]", "[  ]"},
      {"LineFeedWrong", "a$_b", "a\nb"},
      {"DollarWrong", "$$$$", "$$"},
      {"DollarPairReadAsCode", "$$G", "$G"},
      {"EscapeWrong", "$E$e", "\x1b\x1b"},
      {"BackspaceWrong", "$H", "\b \b"},
      {"CodeIPrinted", "[$I$i]", "[]"},
      {"UnknownCodePrinted", "[$W$y$1]", "[]"},
      {"TrailingDollarDropped", "x$", "x$"},
      {"ErrorLevelWrong", "$R$r", "77"},
      {"ShellNumberWrong", "$Z$z", "33"},
      {"DriveLetterShown", "[$N$n]", "[]"},
      {"VersionWrong", "$V", SystemVersionText()},
      {"DirectoryWrong", "[$P]$G", "[" + here + "]>"},
      {"DirectoryCaseChanged", "$p|$X|$x", here + "|" + here + "|" + here},
      {"TextAroundCodesLost", "a$Gb", "a>b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPromptCodes(c.prompt), c.expected) << c.fault;
}

}  // namespace
}  // namespace crvn
