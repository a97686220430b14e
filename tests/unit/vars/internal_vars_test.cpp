/*
 * Checks the text QueryInternalVariable gives for shell state, directory, clock and screen, and
 * then what QueryPowerStatus reads from a made-up sysfs tree. One table test checks just the kind
 * of each name's value; the tests after it mostly set some state and compare exact text. gShell,
 * gOptions, the current directory and the screen client are shared by the whole process, so a test
 * that changes one has to put it back. InternalVarsTest does this for the first two in TearDown,
 * and the tests themselves do it for the others.
 */
#include "shell/vars/internal_vars.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/power.h"
#include "shell/base/country.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"
#include "shell/console/screen_view.h"

namespace crvn {
namespace {

// Empty and NotProvided differ in the optional: Empty is a value holding "", NotProvided is no
// value at all. The second looks to the caller just like an unknown name.
enum class Shape {
  Number,       // signed decimal
  Text,         // any non-empty text
  Empty,        // always empty on Linux
  Any,          // empty or not, depending on the machine
  NotProvided,  // recognised, but gives nothing
};

struct NameCase {
  const char* name;
  Shape shape;
};

// Accepts "0" and "-1", which _batchline gives outside a batch file. Rejects "", a lone "-" and a
// leading plus sign.
bool IsNumber(const std::string& text) {
  size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// For names that must have a value. A missing one fails the test, but the test carries on with a
// text that no case expects; std::stoi throws on it.
std::string Query(const char* name) {
  std::optional<std::string> value = QueryInternalVariable(name);
  EXPECT_TRUE(value.has_value()) << name << " not recognised";
  return value.value_or("<none>");
}

class InternalVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOptions(*gOptions);
    ApplySettings();  // the version texts, as at start-up
    // Copied after ApplySettings, so anything that call stores in gShell survives the restore in
    // TearDown.
    saved_ = gShell;
  }
  void TearDown() override {
    gShell = saved_;
    // Puts the options back to their initial values, not to those found before the test.
    InitOptions(*gOptions);
  }
  ShellState saved_;
};

TEST_F(InternalVarsTest, EveryNameGivesAValueOfItsKind) {
  const NameCase cases[] = {
      {"_cver", Shape::Text},
      {"_?", Shape::Number},
      {"_alias", Shape::NotProvided},
      {"_ansi", Shape::Number},
      {"_apmac", Shape::Any},
      {"_apmbatt", Shape::Any},
      {"_apmlife", Shape::Any},
      {"_batch", Shape::Number},
      {"_batchline", Shape::Number},
      {"_batchname", Shape::Empty},
      {"_bg", Shape::Text},
      {"_boot", Shape::Text},
      {"_ci", Shape::Number},
      {"_co", Shape::Number},
      {"_codepage", Shape::Number},
      {"_column", Shape::Number},
      {"_columns", Shape::Number},
      {"_country", Shape::Number},
      {"_cpu", Shape::Number},
      {"_cwd", Shape::Text},
      {"_cwds", Shape::Text},
      {"_cwp", Shape::Text},
      {"_cwps", Shape::Text},
      {"_date", Shape::Text},
      {"_day", Shape::Number},
      {"_disk", Shape::Empty},
      {"_dname", Shape::Text},
      {"_dos", Shape::Text},
      {"_dosver", Shape::Text},
      {"_dow", Shape::Text},
      {"_dowi", Shape::Number},
      {"_doy", Shape::Number},
      {"_dpmi", Shape::NotProvided},
      {"_dv", Shape::NotProvided},
      {"_env", Shape::NotProvided},
      {"_fg", Shape::Text},
      {"_hlogfile", Shape::Empty},
      {"_hour", Shape::Number},
      {"_kbhit", Shape::Number},
      {"_kstack", Shape::NotProvided},
      {"_lastdisk", Shape::Empty},
      {"_logfile", Shape::Empty},
      {"_minute", Shape::Number},
      {"_monitor", Shape::Text},
      {"_month", Shape::Number},
      {"_mouse", Shape::Number},
      {"_ndp", Shape::Number},
      {"_pid", Shape::Number},
      {"_pipe", Shape::Number},
      {"_row", Shape::Number},
      {"_rows", Shape::Number},
      {"_second", Shape::Number},
      {"_selected", Shape::Empty},
      {"_shell", Shape::Number},
      {"_swapping", Shape::NotProvided},
      {"_syserr", Shape::Number},
      {"_time", Shape::Text},
      {"_transient", Shape::Number},
      {"_video", Shape::Text},
      {"_win", Shape::NotProvided},
      {"_wintitle", Shape::Any},
      {"_year", Shape::Number},
      {"_cmdproc", Shape::Text},
      {"_xpixels", Shape::Number},
      {"_ypixels", Shape::Number},
      {"_ppid", Shape::Number},
      {"_sid", Shape::Number},
      {"_ptype", Shape::Text},
  };
  // A row added to or removed from the table must change this count as well.
  EXPECT_EQ(std::size(cases), 68u) << "every internal name is in the table";
  for (const NameCase& c : cases) {
    // Asks directly instead of through Query, which would fail the test for the NotProvided names.
    const std::optional<std::string> value = QueryInternalVariable(c.name);
    if (c.shape == Shape::NotProvided) {
      EXPECT_FALSE(value.has_value()) << c.name;
      continue;
    }
    // Guards the dereferences below. As an ASSERT it ends the whole test, so names further down go
    // unchecked after a failure.
    ASSERT_TRUE(value.has_value()) << c.name << " not recognised";
    switch (c.shape) {
      case Shape::Number: EXPECT_TRUE(IsNumber(*value)) << c.name << " = '" << *value << "'"; break;
      case Shape::Text: EXPECT_FALSE(value->empty()) << c.name; break;
      case Shape::Empty: EXPECT_EQ(*value, "") << c.name; break;
      // Shape::Any lands here: having a value is enough.
      default: break;
    }
  }
}

// A name must match as a whole: "_cw" is too short, "_cwdx" and "ERRORLEVELS" are one character
// too long, and "cwd" lacks the underscore.
TEST_F(InternalVarsTest, NamesIgnoreCaseAndUnknownNamesGiveNothing) {
  EXPECT_EQ(Query("_CWD"), Query("_cwd"));
  EXPECT_EQ(Query("_BaTcH"), "0");
  EXPECT_EQ(Query("_YEAR"), Query("_year"));
  for (const char* unknown :
       {"_nosuch", "cwd", "_", "", "_cwdx", "_cw", "_a", "_zzz", "ERRORLEVELS"})
    EXPECT_FALSE(QueryInternalVariable(unknown).has_value()) << "'" << unknown << "'";
}

TEST_F(InternalVarsTest, OutsideABatchFile) {
  EXPECT_EQ(Query("_batch"), "0");
  EXPECT_EQ(Query("_batchline"), "-1");
  EXPECT_EQ(Query("_batchname"), "");
}

TEST_F(InternalVarsTest, ResultsFollowTheShellState) {
  // The two results get different values, so a name that read the wrong field would show.
  gShell.ErrorLevel = 7;
  gShell.LastCommandResultCopy = -2;
  EXPECT_EQ(Query("ERRORLEVEL"), "7");
  EXPECT_EQ(Query("errorlevel"), "7");
  EXPECT_EQ(Query("?"), "7") << "%? and ERRORLEVEL agree";
  EXPECT_EQ(Query("_?"), "-2") << "_? is the internal command's result, not ERRORLEVEL";
  // -1 read as an unsigned 32-bit number is 2^32 - 1 = 4294967295, whereas _? above keeps its
  // sign.
  gShell.ErrorLevel = -1;
  EXPECT_EQ(Query("ERRORLEVEL"), "4294967295") << "ERRORLEVEL is unsigned";

  gShell.transient = true;
  gShell.LastSystemError = 5;
  gOptions->ShellNumber = 3;
  EXPECT_EQ(Query("_transient"), "1");
  EXPECT_EQ(Query("_syserr"), "5");
  EXPECT_EQ(Query("_shell"), "3");
  EXPECT_EQ(Query("_pid"), std::to_string(getpid()));
  EXPECT_EQ(Query("_ppid"), std::to_string(getppid()));

  gShell.currentTitle = std::string(70, 't');
  EXPECT_EQ(Query("_wintitle"), std::string(63, 't')) << "title cut at 63 characters";
}

TEST_F(InternalVarsTest, CurrentDirectoryFamily) {
  const std::string before = platform::CurrentDirectory();
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/crvn_ivars_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ASSERT_EQ(chdir(pattern), 0);
  // Read back instead of using pattern: /tmp may be a symbolic link, and the two texts could then
  // differ.
  const std::string here = platform::CurrentDirectory();
  EXPECT_EQ(Query("_cwd"), here);
  EXPECT_EQ(Query("_cwp"), here) << "no drive to strip";
  EXPECT_EQ(Query("_cwds"), here + "/");
  EXPECT_EQ(Query("_cwps"), here + "/");
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(Query("_cwds"), "/") << "the root gets no second slash";
  // The current directory belongs to the process, so later tests would otherwise run in the root.
  ASSERT_EQ(chdir(before.c_str()), 0);
  rmdir(pattern);
}

TEST_F(InternalVarsTest, DateAndTimeFields) {
  const std::string dow = Query("_dow");
  const std::string days = "SunMonTueWedThuFriSat";
  const size_t at = days.find(dow);
  // The position must be a multiple of 3, or a piece across two names such as "unM" would pass.
  // "Tue" is found at 6, which gives 6 / 3 + 1 = 3 below.
  ASSERT_TRUE(dow.size() == 3 && at != std::string::npos && at % 3 == 0) << dow;
  EXPECT_EQ(Query("_dowi"), std::to_string(at / 3 + 1)) << "Sunday is 1";
  EXPECT_EQ(Query("_year").size(), 4u);
  for (const char* name : {"_date", "_time"}) {
    const std::string text = Query(name);
    EXPECT_EQ(text.size(), 8u) << name << " = '" << text << "'";
    // The length check alone would accept a field padded with a blank.
    EXPECT_EQ(text.find(' '), std::string::npos) << name << ": a leading blank becomes 0";
  }
  const int doy = std::stoi(Query("_doy"));
  EXPECT_TRUE(doy >= 1 && doy <= 366) << doy;
}

TEST_F(InternalVarsTest, PlainConsoleValues) {
  EXPECT_EQ(Query("_ptype"), "AVIO");
  EXPECT_EQ(Query("_xpixels"), "0");
  EXPECT_EQ(Query("_ypixels"), "0");
  EXPECT_EQ(Query("_disk"), "");
  // The size depends on where the test runs, so only its sign can be checked.
  EXPECT_GT(std::stoi(Query("_columns")), 0);
  EXPECT_GT(std::stoi(Query("_rows")), 0);
}

// A window's display that paints nothing.
class NoDisplay final : public ScreenClient {
  void RowsChanged(int, int, int) override {}
  void ViewChanged(int) override {}
  void ScrollRangeChanged(int, int) override {}
  void CursorChanged(bool, int, int) override {}
  void CellsWritten(int, int, int) override {}
  void Cleared(bool) override {}
  void Bell() override {}
  void Flush() override {}
  void WaitWhilePaused() override {}
};

TEST_F(InternalVarsTest, SelectedIsTheMarkedTextAcrossLines) {
  ASSERT_TRUE(ScreenResize(4000, 20));
  ScreenClear(false);
  ScreenWrite("alpha\r\nbeta gamma", -1, 0);
  // Declared before view, so it is destroyed after it.
  NoDisplay display;
  ScreenView view(TheScreen(), display);
  SetScreenClient(&view);
  const int top = view.TopRow();
  // Positions are row and column, counted from 0, and the end column is not included: column 2 of
  // "alpha" onwards gives "pha", and columns 0 to 3 of the next row give "beta". The rows are
  // joined with "\r\n".
  view.SetSelection({top, 2}, {top + 1, 4});
  EXPECT_EQ(Query("_selected"), "pha\r\nbeta");
  view.ClearSelection();
  EXPECT_EQ(Query("_selected"), "") << "nothing marked";
  // Marks the text again, so that the empty result below comes from the missing client and not
  // from a missing selection.
  view.SetSelection({top, 2}, {top + 1, 4});
  // Also needed as clean-up: view is a local, and the global client pointer must not outlive it.
  SetScreenClient(nullptr);
  EXPECT_EQ(Query("_selected"), "") << "marked text without a window";
}

// The power supply as sysfs shows it, in a scratch directory.
class PowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/crvn_power_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  // Runs even when SetUp failed. root_ is then empty and the command names nothing to remove.
  void TearDown() override { std::system(("rm -rf " + root_).c_str()); }
  // Can be called again for the same name: mkdir then fails without effect, the named files are
  // rewritten or added, and the others keep their contents. The newline after each text matches
  // how sysfs attributes read.
  void Supply(const std::string& name,
              std::initializer_list<std::pair<const char*, const char*>> files) {
    const std::string dir = root_ + "/" + name;
    mkdir(dir.c_str(), 0700);
    for (const auto& [file, text] : files) {
      FILE* f = std::fopen((dir + "/" + file).c_str(), "w");
      std::fprintf(f, "%s\n", text);
      std::fclose(f);
    }
  }
  std::string root_;
};

// The stages build on each other in one directory, from no supply to mains alone to mains with a
// battery, so their order matters.
TEST_F(PowerTest, SysfsReadsAsAcLineBatteryAndLife) {
  platform::PowerStatus status;
  EXPECT_FALSE(platform::QueryPowerStatus(status, root_ + "/missing")) << "no sysfs class";
  EXPECT_FALSE(platform::QueryPowerStatus(status, root_)) << "no supply at all";

  Supply("AC", {{"type", "Mains"}, {"online", "1"}});
  ASSERT_TRUE(platform::QueryPowerStatus(status, root_));
  EXPECT_EQ(status.acLine, 1);
  EXPECT_EQ(status.lifePercent, 255) << "no battery: life unknown";

  Supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "42"}});
  ASSERT_TRUE(platform::QueryPowerStatus(status, root_));
  EXPECT_EQ(status.battery, 3) << "charging";
  EXPECT_EQ(status.lifePercent, 42);

  // The type and capacity files of the earlier call remain, so this is still a battery at 42
  // percent. Only status changes, and capacity_level is new.
  Supply("BAT0", {{"status", "Discharging"}, {"capacity_level", "Low"}});
  Supply("AC", {{"online", "0"}});
  ASSERT_TRUE(platform::QueryPowerStatus(status, root_));
  EXPECT_EQ(status.acLine, 0);
  EXPECT_EQ(status.battery, 1) << "the kernel's level wins";
}

}  // namespace
}  // namespace crvn
