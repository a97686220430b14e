// REBOOT through its seam: the login manager's calls are answered by this
// program, so the confirmation, the exit file and every refusal are seen
// without a system bus, and nothing here can restart the machine.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/base/frontend.h"
#include "shell/base/interpreter.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/interp/system_commands.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

namespace fs = std::filesystem;
using Reply = platform::LoginManagerReply;
using Status = platform::LoginManagerReply::Status;

// What the fake login manager was asked, and what it answers.
struct Call {
  // The fake stores the name without judging it, so a test has to compare it with the call it
  // expects.
  std::string method;
  // Empty for the question and set for the request. This is the only thing by which the fake tells
  // the two apart.
  std::optional<bool> interactive;
  bool exitFileHadRun = false;
};
std::vector<Call> gCalls;
Reply gQuestionReply, gRequestReply;
fs::path gMarker;

// Picks the answer by whether `interactive` holds a value, whatever the method name, so a wrong
// name still gets an answer and then fails the test's comparison. The marker is looked up at the
// moment of the call, which lets a test prove that the exit file ran between the question and the
// request.
Reply FakeLoginManager(std::string_view method, std::optional<bool> interactive,
                       const std::function<void()>&) {
  gCalls.push_back({std::string(method), interactive, fs::exists(gMarker)});
  return interactive ? gRequestReply : gQuestionReply;
}

Reply Answered(std::string value = {}) { return {Status::kAnswered, std::move(value), {}}; }

// Standard input read from a pipe that holds `typed`.
class TypedInput {
 public:
  // The text is written in full before anybody reads, which works because a few keys fit in a
  // pipe's buffer. The write end is then closed, so the reader meets the end of the input after
  // the last key instead of waiting for more.
  explicit TypedInput(const std::string& typed) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(ends[1]);
    saved_ = dup(0);
    dup2(ends[0], 0);
    close(ends[0]);
    // Descriptor 0 was replaced without the front end taking part, so it is told here, and again
    // after the destructor has put the old one back.
    ActiveFrontEnd().HandlesChanged();
  }
  ~TypedInput() {
    dup2(saved_, 0);
    close(saved_);
    ActiveFrontEnd().HandlesChanged();
  }

 private:
  int saved_ = -1;
};

class RebootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOptions(*gOptions);
    ApplySettings();
    gShell.BreakState = 0;
    gShell.exitCounter = 0;
    char pattern[] = "/tmp/crvnRebootXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // No file of this name exists until the exit file's redirected echo creates it, so its
    // existence means that the exit file has run.
    gMarker = dir_ / "exit-file-ran";
    // The exit file, found where CVStartPath points.
    std::ofstream(dir_ / "CVEXIT.btm") << "@echo ran>" << gMarker.string() << "\n";
    ReplaceOptionString(*gOptions, gOptions->CVStartPath, dir_.string());
    gCalls.clear();
    gQuestionReply = Answered("yes");
    gRequestReply = Answered();
    // The real function is kept before the fake takes its place, and TearDown puts it back for the
    // tests that follow.
    saved_ = gLoginManagerCall;
    gLoginManagerCall = FakeLoginManager;
  }
  void TearDown() override {
    gLoginManagerCall = saved_;
    fs::remove_all(dir_);
  }

  // Runs the line with `typed` as standard input; returns the result, with
  // what went to standard error in `errors`.
  int Run(const std::string& line, const std::string& typed, std::string& errors) {
    // Declared before the captures and so destroyed after them: standard input is restored last.
    // The errors are copied out while their capture still exists.
    TypedInput input(typed);
    testing::CapturedHandle out(1), err(2);
    const int result = ExecuteLine(line, 0);
    errors = err.Text();
    return result;
  }

  fs::path dir_;
  platform::LoginManagerCall saved_ = nullptr;
};

// With /v the command reads keys until one decides. For "xy" the x is skipped and the y restarts,
// so `asks` is true. The empty text ends at once and counts as a refusal. A refusal still returns
// 0 and prints no error.
TEST_F(RebootTest, TheConfirmationDecides) {
  const struct {
    const char* fault;
    const char* typed;
    bool asks;
  } cases[] = {
      {"n must leave the system alone", "n", false},
      {"N must leave the system alone", "N", false},
      {"Esc must leave the system alone", "\x1b", false},
      {"the end of the input is no answer", "", false},
      {"a key that is no answer is passed over", "xy", true},
      {"y restarts", "y", true},
      {"Y restarts", "Y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // SetUp runs once per test, not once per row, so the calls and the marker of the previous row
    // are removed here.
    gCalls.clear();
    fs::remove(gMarker);
    std::string errors;
    EXPECT_EQ(Run("reboot /v", c.typed, errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(!gCalls.empty(), c.asks);
    EXPECT_EQ(fs::exists(gMarker), c.asks) << "the exit file runs only for a restart";
  }
}

TEST_F(RebootTest, AskedOfTheLoginManagerAfterTheExitFile) {
  const struct {
    const char* fault;
    const char* line;
    const char* question;
    const char* request;
  } cases[] = {
      {"a restart must ask Reboot", "reboot", "CanReboot", "Reboot"},
      {"/S must power off instead", "reboot /s", "CanPowerOff", "PowerOff"},
      {"the switches are read in any order and case", "reboot /v /S", "CanPowerOff", "PowerOff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    gCalls.clear();
    fs::remove(gMarker);
    std::string errors;
    EXPECT_EQ(Run(c.line, "y", errors), 0);
    EXPECT_EQ(errors, "");
    // An assertion rather than an expectation, because the lines below index both calls.
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].method, c.question);
    EXPECT_FALSE(gCalls[0].interactive.has_value());
    EXPECT_FALSE(gCalls[0].exitFileHadRun) << "nothing happens before the manager is found";
    EXPECT_EQ(gCalls[1].method, c.request);
    EXPECT_EQ(gCalls[1].interactive, std::optional<bool>(true)) << "polkit may ask the user";
    EXPECT_TRUE(gCalls[1].exitFileHadRun);
  }
}

TEST_F(RebootTest, RefusalsAreReportedWithTheSystemsReason) {
  const struct {
    const char* fault;
    Reply question;
    Reply request;
    const char* errors;
    // Goes with `calls`: a failure at the question stops after one call with the exit file not
    // run, while a failure at the request comes after two calls, when the exit file has already
    // run.
    bool exitFileRuns;
    size_t calls;
  } cases[] = {
      {"no login manager: nothing may happen",
       {Status::kUnreachable, {}, "Failed to connect to socket /run/dbus/system_bus_socket"},
       Answered(),
       "The login manager (logind) cannot be reached \"Failed to connect to socket "
       "/run/dbus/system_bus_socket\"\n",
       false,
       1},
      {"a system that cannot restart: nothing may happen", Answered("na"), Answered(),
       "The login manager refused \"not possible on this system\"\n", false, 1},
      {"a user without the right gets the manager's reason",
       Answered("challenge"),
       {Status::kFailed, {}, "Interactive authentication required."},
       "The login manager refused \"Interactive authentication required.\"\n",
       true,
       2},
      {"a manager gone between the two calls",
       Answered("yes"),
       {Status::kUnreachable, {}, "The system bus closed the connection"},
       "The login manager (logind) cannot be reached \"The system bus closed the connection\"\n",
       true,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    gCalls.clear();
    fs::remove(gMarker);
    gQuestionReply = c.question;
    gRequestReply = c.request;
    std::string errors;
    // Standard input is empty, yet the command goes ahead, because without /v it asks for no
    // confirmation. The answer "challenge" does not stop it either; the refusal then comes from
    // the request.
    EXPECT_EQ(Run("reboot", "", errors), 2);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(gCalls.size(), c.calls);
    EXPECT_EQ(fs::exists(gMarker), c.exitFileRuns);
  }
}

TEST_F(RebootTest, ABadSwitchShowsTheUsageAndAsksNothing) {
  std::string errors;
  // A usage error gives 1, where a refusal by the login manager gives 2. The typed y must not
  // matter, since the switch is rejected before any call.
  EXPECT_EQ(Run("reboot /x", "y", errors), 1);
  EXPECT_NE(errors.find("Usage : REBOOT [/SV]\n"), std::string::npos);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(RebootTest, TheExitFileRunsOnceWhenTheSystemGoesDown) {
  std::string errors;
  EXPECT_EQ(Run("reboot", "", errors), 0);
  // SetUp set the counter to 0, so 1 means that the command itself counted this run of the exit
  // file.
  EXPECT_EQ(gShell.exitCounter, 1) << "the shell's own exit must not run the exit file again";
}

}  // namespace
}  // namespace crvn
