// The key loop, through EditLine with keys from a scripted console (a front
// end that is the console, as the window is, its output going into the
// screen model): what each series of keys leaves in the line under each
// flag, and the history bookkeeping at the end of a command line.

#include "shell/editor/editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <variant>
#include <vector>

#include "shell/base/frontend.h"
#include "shell/base/interpreter.h"
#include "shell/base/line_editor.h"
#include "shell/config/options.h"
#include "shell/console/key_codes.h"
#include "shell/console/screen.h"
#include "shell/editor/edit_text.h"
#include "shell/stores/history.h"

namespace crvn {
namespace {

// Keys by their KeyCodes.
constexpr int kHome = 327, kEnd = 335, kLeft = 331, kRight = 333, kIns = 338, kDel = 339;
constexpr int kCtrlLeft = 371, kCtrlUp = 397, kCtrlDown = 401, kCtrlHome = 375, kF3 = 317;
constexpr int kShiftLeft = 456, kEnter = 13, kEsc = 27, kBksp = 8, kCtrlK = 11, kCtrlE = 5;

// Takes the place of the window for EditLine: keys come from a list, and output goes into the
// screen model, where a test can read it back.
class ScriptedConsole final : public FrontEnd {
 public:
  std::vector<int> keys;
  // The index of the next key to hand out; Edit sets it back to 0 for each new list.
  size_t next = 0;
  // Counts the beeps, the one sign that a key was refused.
  int sounds = 0;

  void Pump(bool) override {}
  bool IsConsole(int) override { return true; }
  void HandlesChanged() override {}
  void WriteConsole(int, std::string_view text, int attribute) override {
    ScreenWrite(text, attribute, 0);
  }
  size_t ReadConsoleLine(std::string&, size_t) override { return 0; }
  // After the last key comes -1, the end of the input. A key list without Enter therefore ends the
  // edit instead of hanging it.
  int ReadConsoleKey() override { return next < keys.size() ? keys[next++] : -1; }
  void ShowMessageBox(std::string_view, std::string_view) override {}
  // The size must agree with the 80 by 25 that SetUp gives the screen model, or lines would wrap
  // in different places.
  int ConsoleColumns() override { return 80; }
  int ConsoleRows() override { return 25; }
  std::string_view BreakEcho() override { return "^C\n"; }
  void SetTitle(std::string_view) override {}
  void Sound(unsigned, unsigned) override { ++sounds; }
  void DiscardTypeAhead() override {}
  bool WindowFrontEndActive() override { return true; }
  void WaitForHandle(int) override {}
  // Input is reported just while keys are left, in step with ReadConsoleKey.
  bool WaitForInput(int, int) override { return next < keys.size(); }
};

// Keys as a list: text for its characters, numbers for other keys.
struct Keys {
  std::vector<int> codes;
  // Not explicit, so that a test can pass a braced list mixing text and key numbers straight to
  // Edit.
  Keys(std::initializer_list<std::variant<const char*, int>> parts) {
    for (const auto& part : parts) {
      if (std::holds_alternative<int>(part)) {
        codes.push_back(std::get<int>(part));
        continue;
      }
      // Characters as the window's key buffer gives them.
      for (char32_t c : DecodeLine(std::get<const char*>(part), kCodePageUtf8))
        codes.push_back(CharacterKey(c));
    }
  }
};

class EditorTest : public ::testing::Test {
 protected:
  // The options come first, as the size of the history list is read from them. The old options and
  // front end are kept so that TearDown can put them back.
  void SetUp() override {
    saved_ = gOptions;
    InitOptions(options_);
    gOptions = &options_;
    previous_ = &ActiveFrontEnd();
    SetFrontEnd(&console_);
    ScreenSetWindowSize(80, 25);
    // A zeroed block whose first four bytes hold the size of the list stands for an empty history.
    // The size is copied in with memcpy because the block is plain bytes.
    std::fill(block_.begin(), block_.end(), 0);
    const uint32_t size = options_.History;
    std::memcpy(block_.data(), &size, sizeof size);
    HistoryStore store;
    store.area = block_.data();
    store.blockSize = block_.size();
    AttachHistoryStore(HistoryKind::Commands, store, false);
  }
  void TearDown() override {
    // The store points into block_, which goes away with the fixture, so it has to be detached
    // here.
    DetachHistoryStore(HistoryKind::Commands);
    SetFrontEnd(previous_);
    gOptions = saved_;
  }

  // The line after the keys (and the bytes EditLine reported).
  std::string Edit(const Keys& keys, uint32_t flags = 0, std::string line = {},
                   size_t maximum = 1023, size_t* consumed = nullptr) {
    console_.keys = keys.codes;
    console_.next = 0;
    // Each edit starts on a fresh row after a prompt of two cells.
    ScreenWrite("\n$ ", -1, 0);
    // The line goes in as the initial text, which counts with kEditKeepText, and comes back
    // edited. The result is the number of characters taken, or 0 at the end of the input.
    const size_t taken = EditLine(line, maximum, flags);
    if (consumed) *consumed = taken;
    return line;
  }

  ShellOptions options_;
  ShellOptions* saved_ = nullptr;
  FrontEnd* previous_ = nullptr;
  ScriptedConsole console_;
  // The parentheses make this 8192 zero bytes; in braces the number would be read as the value of
  // one element.
  std::vector<uint8_t> block_ = std::vector<uint8_t>(8192);
};

// Every case is an edit of its own, ended by Enter. In "copy a b" Ctrl+Left puts the cursor before
// b, and key 12 then deletes "a " to its left. In "abcdef" two Shift+Left select "ef", and Z
// replaces both letters, also in overstrike, where no further character may be lost.
TEST_F(EditorTest, KeysAndFlags) {
  const struct {
    Keys keys;
    uint32_t flags;
    std::string initial;
    size_t maximum;
    std::string line;
    const char* what;
  } cases[] = {
      {{"echo abc", kLeft, kLeft, "X", kEnter}, 0, "", 1023, "echo aXbc", "inserted in the middle"},
      {{"abc", kHome, kIns, "XY", kEnter}, 0, "", 1023, "XYc", "Ins: overstrike"},
      {{"abc", kHome, kIns, kRight, kRight, kRight, "de", kEnter},
       0,
       "",
       1023,
       "abcde",
       "overstrike at the end appends"},
      {{"abcd", kEnter}, 0, "", 3, "abc", "the maximum refuses the fourth key"},
      {{"abc", kHome, kIns, "xyz", kEnter}, 0, "", 3, "xyz", "overstrike at the maximum replaces"},
      {{"a1b2", kEnter}, kEditDigits, "", 1023, "12", "digits only"},
      {{kBksp, "!", kEnter}, kEditKeepText, "hello", 1023, "hell!", "the kept text is edited"},
      {{"x", kEnter}, 0, "hello", 1023, "x", "without KeepText the line starts empty"},
      {{"copy a b", kCtrlLeft, 12, kEnter},
       0,
       "",
       1023,
       "copy b",
       "Ctrl+L deletes a word to the left"},
      {{"one two", kCtrlLeft, kCtrlHome, kEnter},
       0,
       "",
       1023,
       "two",
       "Ctrl+Home deletes to the start"},
      {{"one two", kHome, kDel, kDel, kDel, kDel, kEnter}, 0, "", 1023, "two", "Del"},
      {{"abcdef", kShiftLeft, kShiftLeft, "Z", kEnter},
       0,
       "",
       1023,
       "abcdZ",
       "a character replaces the selection"},
      {{"abcdef", kShiftLeft, kShiftLeft, kIns, "Z", kEnter},
       0,
       "",
       1023,
       "abcdZ",
       "in overstrike too, and no more"},
      {{"abc", kEsc, "d", kEnter}, 0, "", 1023, "d", "Esc erases the line"},
      {{"ab", 255, 8, kEnter}, 0, "", 1023, "ab\b", "CommandEscape inserts the next key as it is"},
      {{"ü漢", kLeft, kBksp, kEnter}, 0, "", 1023, "漢", "one character a key"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Edit(c.keys, c.flags, c.initial, c.maximum), c.line) << c.what;
}

TEST_F(EditorTest, EndsOfTheInput) {
  size_t consumed = 0;
  // The key that ends the line counts as consumed, so an empty line gives 1 and can be told from
  // the end of the input, which gives 0.
  EXPECT_EQ(Edit({kEsc}, kEditEraseEnds, "", 1023, &consumed), "");
  EXPECT_EQ(consumed, 1u) << "Esc on an empty line ends it with EraseEnds";
  Edit({"abc"}, 0, "", 1023, &consumed);
  EXPECT_EQ(consumed, 0u) << "the end of the keys is the end of the input";
  EXPECT_EQ(Edit({"abc", kEnter}, 0, "", 1023, &consumed), "abc");
  // Three letters and the Enter.
  EXPECT_EQ(consumed, 4u);
}

TEST_F(EditorTest, HistoryRecallAndItsBookkeeping) {
  for (const char* line : {"dir one", "echo two", "DIR three"}) AddHistoryLine(line);
  using Lines = std::vector<std::string>;
  // "di" is the prefix for both searches: the first shows "DIR three", since case is ignored, and
  // the second passes over "echo two" to "dir one".
  EXPECT_EQ(Edit({"di", kCtrlUp, kCtrlUp, kEnter}, kEditCommandLine), "dir one");
  EXPECT_FALSE(AddHistoryLine("dir one")) << "an unchanged recalled line is not added again";
  EXPECT_EQ(HistoryLines(HistoryKind::Commands), (Lines{"dir one", "echo two", "DIR three"}));
  // The position rests at the line just run, so one step back shows that line first and not the
  // one before it.
  EXPECT_EQ(Edit({kCtrlUp, kEnter}, kEditCommandLine), "dir one")
      << "the next recall goes on from it";
  EXPECT_EQ(Edit({kCtrlUp, "!", kEnter}, kEditCommandLine), "dir one!");
  EXPECT_TRUE(AddHistoryLine("dir one!")) << "a changed line is added";
  options_.HistMove = 1;
  // Ctrl+E shows the newest line, "dir one!", and the two steps back from there go over "DIR
  // three" to "echo two".
  EXPECT_EQ(Edit({kCtrlE, kCtrlUp, kCtrlUp, kEnter}, kEditCommandLine), "echo two");
  EXPECT_TRUE(AddHistoryLine("echo two"));
  EXPECT_EQ(HistoryLines(HistoryKind::Commands),
            (Lines{"dir one", "DIR three", "dir one!", "echo two"}))
      << "HistMove moves it to the end";
  options_.HistMove = 0;
  options_.HistWrap = 0;
  // Earlier edits may have beeped, so the count starts again for the one that follows.
  console_.sounds = 0;
  EXPECT_EQ(Edit({kCtrlE, kCtrlDown, kEnter}, kEditCommandLine), "echo two");
  EXPECT_GT(console_.sounds, 0) << "without HistWrap the newest line is the end";
  ResetRecallPosition();
  // The last line is "echo two". With two characters typed, F3 takes it from offset 2, "ho two",
  // and adds that to "ab".
  EXPECT_EQ(Edit({"ab", kF3, kEnter}, kEditCommandLine), "abho two")
      << "F3 copies the last line from the cursor's offset on";
  EXPECT_EQ(Edit({"gone", kCtrlK, kEnter}, kEditCommandLine), "");
  EXPECT_EQ(HistoryLines(HistoryKind::Commands).back(), "gone") << "Ctrl+K saves the line";
  // Without kEditCommandLine the key leaves the line as it was typed.
  EXPECT_EQ(Edit({"x", kCtrlUp, kEnter}), "x") << "no recall outside the command line";
}

// A command of the window's menu asked for while a line is typed runs with
// its output below the line, and then the prompt and the line are shown
// again, as after any command.
TEST_F(EditorTest, MenuCommandOutputIsFollowedByThePromptAndTheLine) {
  // The command's output as line execution would write it (the test's
  // process runs no interpreter).
  InterpreterCalls calls{};
  // Prints what follows the first blank, so "echo from the menu" writes "from the menu". Text
  // without a blank would be printed whole, since npos + 1 is 0.
  calls.executeLine = [](std::string_view text, int) {
    const std::string shown = std::string(text.substr(text.find(' ') + 1)) + "\n";
    ScreenWrite(shown, -1, 0);
    return 0;
  };
  SetInterpreterCalls(calls);
  // Clearing the screen keeps output of earlier edits out of the six rows read below.
  ScreenClear(false);
  // The request has to be waiting before the keys run: kSelectionKey just marks that there is one
  // and doesn't carry the command.
  RequestMenuCommand("echo from the menu");
  // The window's marker for the request, as its key buffer gives it.
  EXPECT_EQ(Edit({"ab", kSelectionKey, kEnter}, kEditCommandLine), "ab");
  std::vector<std::string> rows;
  for (int row = 0; row < 6; ++row) {
    std::string text;
    for (const ScreenCell& cell : ScreenReadCells(row, 0, 20))
      if (cell.character < 128) text += static_cast<char>(cell.character);
    // In a blank row find_last_not_of gives npos, and npos + 1 is 0, so the row becomes an empty
    // string.
    rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  const auto output = std::find(rows.begin(), rows.end(), "from the menu");
  ASSERT_NE(output, rows.end()) << ::testing::PrintToString(rows);
  // The row after the output must exist before output[1] may be read.
  ASSERT_NE(output + 1, rows.end());
  EXPECT_EQ(output[1], "$ ab") << ::testing::PrintToString(rows);
}

}  // namespace
}  // namespace crvn
