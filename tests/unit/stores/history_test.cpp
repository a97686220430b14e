// The history list format and its rules: adding with the size limit and the
// duplicate rule, walking with and without wrap, deleting, the command
// history's add rules, private resizing, and the saved history files.

#include "shell/stores/history.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/config/options.h"

namespace crvn {
namespace {

using Lines = std::vector<std::string>;

// A history list in memory of the test's own. The list functions get a pointer and a size, so the
// vector must keep its length while they work on it. A block of zeros is already a valid empty
// list, because its first byte serves as the end mark.
struct Block {
  std::vector<char> bytes;
  explicit Block(size_t size) : bytes(size, '\0') {}
  char* list() { return bytes.data(); }
  size_t size() const { return bytes.size(); }
  Lines lines() { return HistoryListLines(list(), size()); }
  // Adds the texts oldest first and drops the results, so a refused text shows only by its absence
  // from lines().
  void add(const Lines& texts) {
    for (const std::string& text : texts) HistoryListAppend(list(), size(), text);
  }
};

TEST(HistoryList, LayoutIsLinesThenAnEmptyLine) {
  Block block(16);
  // The end mark counts as used: an empty list uses 1 byte, and "a" and "bb" with their NULs bring
  // it to 2 + 3 + 1 = 6.
  EXPECT_EQ(HistoryListUsed(block.list(), block.size()), 1u);
  block.add({"a", "bb"});
  EXPECT_EQ(std::string(block.list(), 6), std::string("a\0bb\0\0", 6));
  EXPECT_EQ(HistoryListUsed(block.list(), block.size()), 6u);
}

TEST(HistoryList, SizeLimitDeletesTheOldestLines) {
  struct Case {
    size_t size;
    Lines added;
    Lines kept;
  } cases[] = {
      // 100-character lines in 256 bytes: the two newest stay.
      {256,
       {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')},
       {std::string(100, 'b'), std::string(100, 'c')}},
      // used + length + 2 must stay below the size: "abc" needs 6 < 8 with an empty list.
      {8, {"ab", "abc"}, {"abc"}},
      {9, {"ab", "abc"}, {"abc"}},
      {10, {"ab", "abc"}, {"ab", "abc"}},
      // One long line pushes out several short ones in one move.
      {20, {"1", "2", "3", "4", "5", "6", "7", "8", "0123456789"}, {"6", "7", "8", "0123456789"}},
      // Duplicates are kept in a list without the duplicate rule.
      {64, {"dir", "dir"}, {"dir", "dir"}},
  };
  // In the 20-byte row the eight short lines use 17 bytes. The long text needs used + 10 + 2 < 20,
  // so used must fall to 7, which leaves three short lines and the end mark.
  for (const Case& c : cases) {
    Block block(c.size);
    block.add(c.added);
    EXPECT_EQ(block.lines(), c.kept) << c.size;
    EXPECT_LT(HistoryListUsed(block.list(), block.size()), c.size);
  }
}

TEST(HistoryList, TextThatCanNeverFitIsNotAddedAndTheListStays) {
  Block block(512);
  block.add({"/home", "/tmp"});
  // Even an empty list uses 1 byte, so 1 + length + 2 < 512 allows at most 508 characters. That
  // row pushes out both paths, while a refused text must not cost the list a line. A NUL inside a
  // text is refused as well, since it would split the text into two lines.
  const struct {
    std::string text;
    bool added;
  } cases[] = {
      {std::string(4095, 'p'), false},
      {std::string(510, 'p'), false},
      {std::string(509, 'p'), false},
      {std::string(508, 'p'), true},
      {"", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    // Each row adds to a copy, so the row that pushes out both paths does not take them from the
    // rows after it.
    Block copy = block;
    EXPECT_EQ(HistoryListAppend(copy.list(), copy.size(), c.text), c.added) << c.text.size();
    EXPECT_EQ(copy.lines(), c.added ? Lines{c.text} : Lines({"/home", "/tmp"}));
  }
}

TEST(HistoryList, DamagedListIsCutBackToItsLastWholeLine) {
  // A line is whole only if there is still room for the end mark after its NUL. In the last row
  // the NUL of "e" is the final byte of the 8, so "e" is dropped although it is terminated.
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {std::string("abc\0def", 7) + std::string(1, 'x'), {"abc"}},
      {std::string(8, 'x'), {}},
      {std::string("ab\0cd\0ef", 8), {"ab", "cd"}},
      {std::string("ab\0cd\0e\0", 8), {"ab", "cd"}},
  };
  for (const auto& c : cases) {
    Block block(c.bytes.size());
    std::memcpy(block.list(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(block.lines(), c.lines);
    // Adding must work on the damaged bytes directly. It may cost older lines: "ab" and "cd" use 7
    // bytes, and 7 + 1 + 2 is not below 8, so "ab" has to go. That is why only the newest line is
    // compared.
    EXPECT_TRUE(HistoryListAppend(block.list(), block.size(), "z"));
    EXPECT_EQ(block.lines().back(), "z");
  }
}

TEST(HistoryList, DirectoryDuplicateRule) {
  // `same` stands for the file system: the pairs that name one directory.
  auto same = [](std::string_view a, std::string_view b) {
    // The pair is listed in both orders, so the answer does not depend on which argument is the
    // stored line.
    return (a == "/mnt/fat/A" && b == "/mnt/fat/a") || (a == "/mnt/fat/a" && b == "/mnt/fat/A");
  };
  const struct {
    Lines added;
    Lines kept;
  } cases[] = {
      {{"/a", "/b", "/a"}, {"/b", "/a"}},
      // Another case is another directory on Linux: both stay.
      {{"/home/A", "/home/B", "/home/a"}, {"/home/A", "/home/B", "/home/a"}},
      // Unless the file system says they are one: the newest name stays.
      {{"/mnt/fat/A", "/b", "/mnt/fat/a"}, {"/b", "/mnt/fat/a"}},
      {{"/x", "/x", "/x"}, {"/x"}},
  };
  for (const auto& c : cases) {
    Block block(512);
    // The predicate compares a stored line with the path being added. A line it accepts is dropped
    // and the new path stands at the end, so adding "/a" again moves it behind "/b" instead of
    // leaving it in its old place.
    for (const std::string& path : c.added)
      HistoryListAppend(block.list(), block.size(), path, [&](std::string_view line) {
        return SameDirectoryEntry(line, path, same);
      });
    EXPECT_EQ(block.lines(), c.kept);
  }
}

TEST(HistoryList, WalkingWithAndWithoutWrap) {
  Block block(64);
  block.add({"one", "two", "three"});  // starts 0, 4, 8; end mark at 14
  using P = std::optional<size_t>;
  // Positions are byte offsets, and no position means the place after the newest line. Going back
  // from there gives 8; going on gives nothing, or the oldest line at 0 with wrap. A walk without
  // wrap that reaches either end stays on that line and does not return an empty result.
  const struct {
    bool previous;
    P from;
    bool wrap;
    P to;
  } cases[] = {
      {true, std::nullopt, false, 8},
      {true, std::nullopt, true, 8},
      {true, 8, false, 4},
      {true, 4, true, 0},
      {true, 0, false, 0},
      {true, 0, true, 8},
      {true, 6, false, 4},  // inside a line: that line's start
      {true, 14, false, 8},
      {false, std::nullopt, false, std::nullopt},
      {false, std::nullopt, true, 0},
      {false, 0, false, 4},
      {false, 5, true, 8},
      {false, 8, false, 8},
      {false, 8, true, 0},
  };
  for (const auto& c : cases) {
    const P got = c.previous ? HistoryListPrevious(block.list(), block.size(), c.from, c.wrap)
                             : HistoryListNext(block.list(), block.size(), c.from, c.wrap);
    // 99 stands for "no position" in the failure message; it lies outside the 64-byte block, so it
    // cannot be mistaken for a real offset.
    EXPECT_EQ(got, c.to) << c.previous << " " << c.from.value_or(99) << " " << c.wrap;
  }
  // Wrap must not turn an empty list into offset 0, where only the end mark stands.
  Block empty(64);
  EXPECT_EQ(HistoryListPrevious(empty.list(), empty.size(), std::nullopt, true), std::nullopt);
  EXPECT_EQ(HistoryListNext(empty.list(), empty.size(), std::nullopt, true), std::nullopt);
}

TEST(HistoryList, DeleteAndClear) {
  // Offset 5 lies inside "two", which starts at 4, and the whole line goes. Offset 14 is the end
  // mark and 40 is unused space behind it, so both are refused and the list stays.
  const struct {
    size_t position;
    bool deleted;
    Lines kept;
  } cases[] = {
      {0, true, {"two", "three"}},
      {5, true, {"one", "three"}},
      {8, true, {"one", "two"}},
      {14, false, {"one", "two", "three"}},
      {40, false, {"one", "two", "three"}},
  };
  for (const auto& c : cases) {
    Block block(64);
    block.add({"one", "two", "three"});
    EXPECT_EQ(HistoryListDelete(block.list(), block.size(), c.position), c.deleted);
    EXPECT_EQ(block.lines(), c.kept);
  }
  Block block(64);
  block.add({"one"});
  HistoryListClear(block.list());
  EXPECT_EQ(block.lines(), Lines{});
}

// The shell's lists over blocks of the test's own.
class ShellHistory : public ::testing::Test {
 protected:
  // The 4 bytes over 8192 make room for the list size that Attach writes at the front of the
  // block.
  std::vector<uint8_t> commands = std::vector<uint8_t>(8192 + 4);
  std::vector<uint8_t> directories = std::vector<uint8_t>(8192 + 4);
  ShellOptions options;
  ShellOptions* saved = nullptr;
  std::string stateHome;

  void SetUp() override {
    // The lists are attached only after gOptions points at the fixture's own options, so a test
    // can change a rule by setting a field of `options`.
    saved = gOptions;
    InitOptions(options);
    gOptions = &options;
    // mkdtemp writes the generated name over the X characters, so it needs a writable array.
    // Setting the state home to this directory keeps the saved files of the tests out of the
    // user's own.
    char temp[] = "/tmp/crvn_history_XXXXXX";
    stateHome = mkdtemp(temp);
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    Attach(HistoryKind::Commands, commands, options.History, false);
    Attach(HistoryKind::Directories, directories, options.DirHistory, false);
  }
  void TearDown() override {
    // The stores point into blocks that are destroyed with the fixture, so they are detached
    // first. gOptions goes back as well, because `options` ends with the fixture too.
    DetachHistoryStore(HistoryKind::Commands);
    DetachHistoryStore(HistoryKind::Directories);
    std::system(("rm -rf " + stateHome).c_str());
    gOptions = saved;
  }
  // Empties the block, writes the list size in front and hands the block over as the store of that
  // kind. With `created` true the saved file is loaded into the list, with false the list starts
  // empty. Calling it again for the same kind starts that list afresh.
  void Attach(HistoryKind kind, std::vector<uint8_t>& block, uint32_t size, bool created) {
    std::fill(block.begin(), block.end(), 0);
    std::memcpy(block.data(), &size, sizeof size);
    HistoryStore store;
    store.area = block.data();
    store.blockSize = block.size();
    AttachHistoryStore(kind, store, created);
  }
  std::string FileText(HistoryKind kind) {
    std::ifstream in(HistoryFileName(kind), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteFile(HistoryKind kind, const std::string& bytes) {
    // Later calls find the directory already there; mkdir then fails without harm, so its result
    // is not looked at.
    mkdir((stateHome + "/crvnos2").c_str(), 0700);
    std::ofstream(HistoryFileName(kind), std::ios::binary) << bytes;
  }
};

TEST_F(ShellHistory, AddRules) {
  options.HistMin = 3;
  const struct {
    std::string text;
    bool added;
  } cases[] = {
      {"cd", false},
      {"dir", true},
      {"  \t dir /w", true},
      {"@echo off", false},
      {"   @x y", false},
      {"", false},
      {"   ", false},
      {std::string(1023, 'x'), false},  // length + 2 exceeds History (1024)
      {std::string(1021, 'x'), false},  // with the end mark it could never fit
      {std::string(1020, 'x'), true},
  };
  // The rows share one list. The last text needs 1 + 1020 + 2 = 1023 < 1024, which holds only once
  // the list is empty, so it pushes out both "dir" lines. With 1021 characters the sum is 1024 and
  // the text is refused.
  for (const auto& c : cases) EXPECT_EQ(AddHistoryLine(c.text), c.added) << c.text;
  EXPECT_EQ(HistoryLines(HistoryKind::Commands), Lines{std::string(1020, 'x')});
}

TEST_F(ShellHistory, RecallPositionBlocksAddsUntilReset) {
  ASSERT_TRUE(AddHistoryLine("first"));
  ASSERT_TRUE(AddHistoryLine("second"));
  const auto newest = PreviousLine(std::nullopt);
  // "first" and its NUL take 6 bytes, so "second" starts at 6. This has to be an ASSERT, because
  // the value is dereferenced next.
  ASSERT_EQ(newest, 6u);
  EXPECT_EQ(HistoryLineAt(*newest), "second");
  SetRecallPosition(newest);
  // Equal command lines may follow each other in this list, so it is the recall position that
  // causes the refusal, not a duplicate rule.
  EXPECT_FALSE(AddHistoryLine("second"));
  EXPECT_EQ(RecallPosition(), newest);
  ResetRecallPosition();
  EXPECT_TRUE(AddHistoryLine("third"));
  EXPECT_EQ(RecallPosition(), std::nullopt);
  options.HistWrap = 0;
  EXPECT_EQ(PreviousLine(0), 0u);
  EXPECT_EQ(NextLine(std::nullopt), std::nullopt);
  options.HistWrap = 1;
  EXPECT_EQ(HistoryLineAt(*PreviousLine(0)), "third");
  EXPECT_TRUE(DeleteLine(HistoryKind::Commands, 0));
  EXPECT_EQ(HistoryLines(HistoryKind::Commands), Lines({"second", "third"}));
  ClearList(HistoryKind::Commands);
  EXPECT_EQ(HistoryLines(HistoryKind::Commands), Lines{});
}

TEST_F(ShellHistory, PrivateListTakesTheRequestedSizeAtTheNextAdd) {
  options.History = options.HistoryRequested = 256;
  Attach(HistoryKind::Commands, commands, 256, false);
  const std::string line(100, 'a');
  const struct {
    uint8_t local;
    uint32_t requested;
    size_t kept;
  } cases[] = {{0, 1024, 2}, {1, 1024, 7}, {1, 256, 2}};
  // The rows build on each other. With LocalHistory 0 the request for 1024 has no effect and 256
  // bytes hold two lines. With 1 the list grows and five more make seven, using 1 + 7 * 101 = 708
  // bytes. Asking for 256 again cuts it back to the newest two.
  for (const auto& c : cases) {
    options.LocalHistory = c.local;
    options.HistoryRequested = c.requested;
    for (int i = 0; i < 5; ++i) AddHistoryLine(line);
    EXPECT_EQ(HistoryLines(HistoryKind::Commands).size(), c.kept) << int(c.local) << c.requested;
  }
  EXPECT_EQ(options.History, 256u);
}

TEST_F(ShellHistory, DirectoryHistoryKeepsPathsAndRefusesOnesThatCannotFit) {
  AddDirectoryHistory("/a");
  AddDirectoryHistory("/b");
  AddDirectoryHistory("/A");
  AddDirectoryHistory("/a");
  AddDirectoryHistory(std::string(4095, 'p'));
  // The second "/a" replaces the first and moves to the end, "/A" counts as another directory, and
  // the refused long path leaves the list as it was.
  EXPECT_EQ(HistoryLines(HistoryKind::Directories), Lines({"/b", "/A", "/a"}));
  ClearList(HistoryKind::Directories);
  EXPECT_EQ(HistoryLines(HistoryKind::Directories), Lines{});
}

TEST_F(ShellHistory, SavedFileIsWrittenPrivateAndLoadedNewestFirst) {
  for (const char* line : {"one", "two", "three"}) AddHistoryLine(line);
  SaveHistoryFile(HistoryKind::Commands, commands.data(), commands.size());
  // The file holds the lines oldest first, each with its NUL, but not the end mark: 4 + 4 + 6 = 14
  // bytes. The length is passed because a plain literal would end at the first NUL.
  EXPECT_EQ(FileText(HistoryKind::Commands), std::string("one\0two\0three\0", 14));
  struct stat info;
  ASSERT_EQ(stat(HistoryFileName(HistoryKind::Commands).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A new store loads it; with a smaller History only the newest lines fit.
  options.History = 256;
  WriteFile(HistoryKind::Commands, std::string(100, 'a') + '\0' + std::string(100, 'b') + '\0' +
                                       std::string(100, 'c') + '\0');
  Attach(HistoryKind::Commands, commands, 256, true);
  EXPECT_EQ(HistoryLines(HistoryKind::Commands),
            Lines({std::string(100, 'b'), std::string(100, 'c')}));

  // SaveHistory No: neither written nor loaded.
  options.SaveHistory = 0;
  Attach(HistoryKind::Commands, commands, 1024, true);
  EXPECT_EQ(HistoryLines(HistoryKind::Commands), Lines{});
  AddHistoryLine("kept only here");
  SaveHistoryFile(HistoryKind::Commands, commands.data(), commands.size());
  // The file still begins with the line written by WriteFile above. Had the save gone through, it
  // would begin with "kept only here".
  EXPECT_EQ(FileText(HistoryKind::Commands).substr(0, 100), std::string(100, 'a'));
}

TEST_F(ShellHistory, DamagedSavedFilesLoadWhatIsWhole) {
  const struct {
    HistoryKind kind;
    std::string bytes;
    Lines lines;
  } cases[] = {
      // Cut short: the last piece has no NUL.
      {HistoryKind::Commands, std::string("dir\0echo hal", 12), {"dir"}},
      // Not UTF-8: bytes are kept as they are.
      {HistoryKind::Commands, std::string("\xff\xfe x\0ok\0", 8), {"\xff\xfe x", "ok"}},
      // Line breaks never come from a typed line: damage, left out.
      {HistoryKind::Commands, std::string("a\nb\0c\0", 6), {"c"}},
      {HistoryKind::Commands, std::string("\0\0\0", 3), {}},
      {HistoryKind::Commands, std::string(5000, 'z') + '\0' + "y" + '\0', {"y"}},
      {HistoryKind::Directories, std::string("/a\0/b\0/c", 8), {"/a", "/b"}},
  };
  // Attach empties the list for each row, so nothing is left from the row before. A bad piece
  // costs only itself: the 5000-character line is too long for the list and is skipped, yet "y"
  // after it is loaded.
  for (const auto& c : cases) {
    WriteFile(c.kind, c.bytes);
    Attach(c.kind, c.kind == HistoryKind::Commands ? commands : directories,
           c.kind == HistoryKind::Commands ? options.History : options.DirHistory, true);
    EXPECT_EQ(HistoryLines(c.kind), c.lines);
  }
}

}  // namespace
}  // namespace crvn
