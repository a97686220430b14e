// File-name completion's pure parts: which word a completion replaces, the
// pattern it searches, quoting, and the FileCompletion rules; and the
// search itself in a directory of the test's own.

#include "shell/editor/completion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace crvn {
namespace {

// Pins the completion functions with tables of inputs and expected results, then runs the search
// over real files. A word passes through them in order: FindCompletionWord gives the range to
// replace, MakeCompletionPattern turns text into a wildcard pattern plus a directory prefix, and
// CompletionMatches reports each hit to a callback. Quoting and the per-command rules are also
// checked alone, as plain string functions. The table tests share no state, while the search tests
// get their directory from a fixture.
TEST(CompletionWordTest, FindsTheWordAroundTheCursor) {
  // `|` marks the cursor; the result is the word's text, and the part a
  // list context completes.
  const struct {
    std::u32string line;
    std::u32string word, part;
    bool list, firstWord;
    const char* what;
  } cases[] = {
      {U"copy fi|", U"fi", U"fi", false, false, "the word before the cursor"},
      {U"copy fi|le.txt x", U"file.txt", U"file.txt", false, false, "and on to the next blank"},
      {U"di|", U"di", U"di", false, true, "the first word is the command"},
      {U"  di|", U"di", U"di", false, true, "after leading blanks too"},
      {U"copy /usr/lo|", U"/usr/lo", U"/usr/lo", false, false, "'/' belongs to a path"},
      {U"echo a>out|", U"out", U"out", false, false, "a redirection ends a word"},
      {U"x \"my fi\"|", U"\"my fi\"", U"\"my fi\"", false, false,
       "a closing quote: back to its opening one"},
      {U"x \"my|", U"\"my", U"\"my", false, false,
       "an opening quote after a blank starts the word"},
      {U"set p=/bin;/usr/b|", U"/bin;/usr/b", U"/usr/b", true, false,
       "a path list completes its last part"},
      {U"x a;;b|", U"a;;b", U"a;;b", false, false, "';;' is no list separator"},
      {U"if x==y|", U"y", U"y", false, false, "'=' ends a word"},
  };
  for (const auto& c : cases) {
    std::u32string line = c.line;
    // Erasing the bar leaves its index as the cursor: "copy fi|le.txt x" gives 7, between "fi" and
    // "le". Every row needs a bar, because without one find returns npos and erase throws.
    const size_t cursor = line.find(U'|');
    line.erase(cursor, 1);
    const CompletionWord word = FindCompletionWord(line, cursor, U'/');
    EXPECT_EQ(line.substr(word.start, word.end - word.start), c.word) << c.what;
    // The part shares the word's end and differs only in its start. In "set p=/bin;/usr/b" the
    // word starts at 6 and the part at 11, after the semicolon.
    EXPECT_EQ(line.substr(word.partStart, word.end - word.partStart), c.part) << c.what;
    EXPECT_EQ(word.list, c.list) << c.what;
    EXPECT_EQ(word.firstWord, c.firstWord) << c.what;
  }
  // Another switch character is a delimiter.
  const CompletionWord afterSwitch = FindCompletionWord(U"dir -sx", 7, U'-');
  // The dash is at index 4, so the word is "sx" without it.
  EXPECT_EQ(afterSwitch.start, 5u);
}

TEST(CompletionPatternTest, PatternAndDirectory) {
  const struct {
    // The directory keeps its trailing slash, so a found name can be appended directly. Quotes are
    // dropped and backslashes become slashes.
    std::string word, pattern, directory;
  } cases[] = {
      {"fi", "fi*", ""},
      {"src\\ma", "src/ma*", "src/"},
      {"\"my fi\"", "my fi*", ""},
      {"/usr/lo", "/usr/lo*", "/usr/"},
      {"/", "/*", "/"},
  };
  for (const auto& c : cases) {
    const CompletionPattern pattern = MakeCompletionPattern(c.word);
    EXPECT_EQ(pattern.pattern, c.pattern) << c.word;
    EXPECT_EQ(pattern.directory, c.directory) << c.word;
  }
  // "." and ".." become full paths.
  const CompletionPattern dots = MakeCompletionPattern("/usr/..");
  // "/usr/.." resolves to the root before the star is added; a plain "/usr/..*" would look for
  // names beginning with two dots.
  EXPECT_EQ(dots.pattern, "/*");
  EXPECT_EQ(dots.directory, "/");
}

TEST(CompletionQuoteTest, NamesThatNeedQuotes) {
  // A trailing slash stays outside the closing quote, and a slash alone calls for no quotes.
  const std::pair<std::string, std::string> cases[] = {
      {"plain.txt", "plain.txt"}, {"my file.txt", "\"my file.txt\""}, {"a,b", "\"a,b\""},
      {"x&y", "\"x&y\""},         {"my dir/", "\"my dir\"/"},         {"dir/", "dir/"},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuoteCompletion(name), quoted) << name;
}

TEST(CompletionRulesTest, ExtensionsAndAttributes) {
  // Semicolons separate the commands; after each colon come blank-separated extensions, which may
  // hold wildcards, or attribute words.
  const std::string rules = "cd: dirs; type: txt c*; del: rdonly";
  const struct {
    std::string command, name;
    uint32_t attributes;
    bool accepted;
    const char* what;
  } cases[] = {
      {"cd", "docs", 0x10, true, "cd takes directories"},
      {"CD", "notes.txt", 0x20, false, "and nothing else, whatever the case of the command"},
      {"type", "a.TXT", 0x20, true, "an extension listed"},
      {"type", "main.cpp", 0x20, true, "an extension matching a wildcard"},
      {"type", "run.sh", 0x20, false, "an extension not listed"},
      {"del", "locked", 0x01, true, "an attribute word"},
      {"copy", "anything", 0x20, true, "a command without rules takes everything"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompletionRulesAccept(rules, c.command, c.name, c.attributes), c.accepted) << c.what;
  // Empty rules restrict nothing, not even for cd with a name that has no attribute bits.
  EXPECT_TRUE(CompletionRulesAccept("", "cd", "x", 0));
}

// GoogleTest builds a new fixture object for each test and calls SetUp before it and TearDown
// after it. The process id in the path keeps test processes running at the same time out of each
// other's files.
class CompletionSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() / ("crvn-completion-" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "docs");
    for (const char* name : {"file1.txt", "file2.txt", "my file.txt", ".hidden", "run.btm"})
      std::ofstream(root_ / name) << "x";
    std::ofstream(root_ / "tool") << "#!/bin/sh\n";
    // The execute bit is what lets "tool", which has no extension, count as a command. The file
    // must exist first, or permissions throws.
    std::filesystem::permissions(root_ / "tool", std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::vector<std::string> Matches(const std::string& word, CompletionContext context = {}) {
    // An empty word leaves the path ending in a slash, so the pattern covers the whole directory.
    CompletionPattern pattern = MakeCompletionPattern(root_.string() + "/" + word);
    std::vector<std::string> found;
    CompletionMatches(pattern, context, [&](const CompletionMatch& match) {
      // Matches come back with the full directory in front and without quotes, so cutting the root
      // and one slash leaves the bare name.
      found.push_back(match.text.substr(root_.string().size() + 1));
      // Returning true keeps the search going, which the tests expecting several names depend on.
      return true;
    });
    // Directory order is unspecified, so the expected lists must be written in byte order.
    std::sort(found.begin(), found.end());
    return found;
  }

  std::filesystem::path root_;
};

TEST_F(CompletionSearchTest, WhatEachWordIsOffered) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(Matches("fi"), (Names{"file1.txt", "file2.txt"}));
  EXPECT_EQ(Matches(""),
            (Names{"docs", "file1.txt", "file2.txt", "my file.txt", "run.btm", "tool"}))
      << "hidden files are left out";
  EXPECT_EQ(Matches(".h"), (Names{".hidden"})) << "unless the name begins with the dot";
  CompletionContext command;
  command.firstWord = true;
  // "docs/" has its slash here although appendToDir was not set; being the first word is enough.
  EXPECT_EQ(Matches("", command), (Names{"docs/", "run.btm", "tool"}))
      << "a command: directories, batch files and executables";
  CompletionContext argument;
  argument.appendToDir = true;
  EXPECT_EQ(Matches("d", argument), (Names{"docs/"})) << "AppendToDir";
  argument.list = true;
  // appendToDir is still true from the check above, so this shows that list overrides it.
  EXPECT_EQ(Matches("d", argument), (Names{"docs"})) << "never in a list";
  CompletionContext cd;
  cd.command = "cd";
  cd.rules = "cd: dirs";
  EXPECT_EQ(Matches("", cd), (Names{"docs"})) << "FileCompletion";
}

}  // namespace
}  // namespace crvn
