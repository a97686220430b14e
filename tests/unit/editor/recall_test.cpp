// History recall with a prefix over a history list of the test's own: the
// walk back and forth, ASCII case ignored, and where it stops with and
// without wrapping.

#include "shell/editor/recall.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/stores/history.h"

namespace crvn {
namespace {

class RecallTest : public ::testing::Test {
 protected:
  void Fill(const std::vector<std::string>& lines) {
    HistoryListClear(list_);
    for (const std::string& line : lines) HistoryListAppend(list_, sizeof list_, line);
  }
  HistoryWalk Walk(bool wrap) {
    HistoryWalk walk;
    walk.previous = [this, wrap](std::optional<size_t> at) {
      return HistoryListPrevious(list_, sizeof list_, at, wrap);
    };
    walk.next = [this, wrap](std::optional<size_t> at) {
      return HistoryListNext(list_, sizeof list_, at, wrap);
    };
    walk.lineAt = [this](size_t at) { return std::string(list_ + at); };
    return walk;
  }
  // The lines a series of searches shows, each from the one before.
  std::vector<std::string> Walked(const std::string& prefix, bool backwards, bool wrap, int times) {
    const HistoryWalk walk = Walk(wrap);
    std::vector<std::string> shown;
    std::optional<size_t> at;
    for (int i = 0; i < times; ++i) {
      const std::optional<size_t> match = FindHistoryMatch(walk, at, prefix, backwards);
      if (!match) {
        shown.push_back("(beep)");
        continue;
      }
      shown.push_back(walk.lineAt(*match));
      at = match;
    }
    return shown;
  }

  char list_[256] = {};
};

TEST_F(RecallTest, PrefixWalks) {
  Fill({"dir /w", "echo a", "DIR x", "cd y", "dir z"});
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Walked("", true, true, 2), (Lines{"dir z", "cd y"})) << "no prefix: every line";
  EXPECT_EQ(Walked("di", true, true, 4), (Lines{"dir z", "DIR x", "dir /w", "dir z"}))
      << "the prefix ignores case; the walk wraps";
  EXPECT_EQ(Walked("di", true, false, 4), (Lines{"dir z", "DIR x", "dir /w", "(beep)"}))
      << "without HistWrap the oldest is the end";
  EXPECT_EQ(Walked("di", false, false, 1), (Lines{"(beep)"}))
      << "forward from no position without HistWrap: nothing";
  EXPECT_EQ(Walked("di", false, true, 3), (Lines{"dir /w", "DIR x", "dir z"}))
      << "forward with HistWrap starts at the oldest";
  EXPECT_EQ(Walked("xyz", true, true, 1), (Lines{"(beep)"})) << "no match ends the walk";
}

TEST_F(RecallTest, OneCharacterIntoALineRecallsThatLine) {
  // After an unchanged recalled line ran, the position rests one byte into
  // it: the next search back shows it first.
  Fill({"one", "two", "three"});
  const HistoryWalk walk = Walk(true);
  const std::optional<size_t> two = FindHistoryMatch(walk, std::nullopt, "tw", true);
  ASSERT_TRUE(two);
  const std::optional<size_t> again = FindHistoryMatch(walk, *two + 1, "", true);
  ASSERT_TRUE(again);
  EXPECT_EQ(walk.lineAt(*again), "two");
}

TEST(RecallPrefixTest, FromTheFirstCharacter) {
  EXPECT_EQ(RecallPrefix("  di r"), "di r");
  EXPECT_EQ(RecallPrefix("\t"), "");
}

}  // namespace
}  // namespace crvn
