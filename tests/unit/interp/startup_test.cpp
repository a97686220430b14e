// The shell's command tail: joining its arguments and removing one pair of
// enclosing quotes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/config/options.h"
#include "shell/interp/shell.h"

namespace crvn {
namespace {

namespace fs = std::filesystem;

// The program name is left out, and an argument is quoted when it contains a blank or a tab.
TEST(StartupTest, JoinCommandTail) {
  const struct {
    const char* fault;
    std::vector<std::string> arguments;  // after the program name
    const char* expected;
  } cases[] = {
      {"NoArgumentsGiveText", {}, ""},
      {"ProgramNameIncluded", {"/c", "dir"}, "/c dir"},
      {"BlankNotQuoted", {"echo", "a b"}, "echo \"a b\""},
      {"TabNotQuoted", {"a\tb"}, "\"a\tb\""},
      {"PlainArgumentQuoted", {"x.btm", "-y"}, "x.btm -y"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> storage = {"crvnos2"};
    storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    // The pointers are taken after storage has its final size, because a growing vector may move
    // its strings and leave them dangling.
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The count leaves out the closing null pointer, as for the argv of main.
    EXPECT_EQ(JoinCommandTail(static_cast<int>(storage.size()), argv.data()), c.expected)
        << c.fault;
  }
}

// One outer pair of quotes goes, unless the text begins with the quoted name of an existing file.
// So "echo "a b"" loses its first and last quote and keeps the inner pair. A single quote is no
// pair and stays.
TEST(StartupTest, StripEnclosingQuotes) {
  InitOptions(*gOptions);
  char pattern[] = "/tmp/crvnStartupXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const std::string file = (root / "my file.btm").string();
  // The temporary stream closes at the end of this statement, so the file exists before the cases
  // that depend on it run.
  std::ofstream(file) << "echo x\n";

  const struct {
    const char* fault;
    std::string text;
    std::string expected;
  } cases[] = {
      {"QuotedCommandKeptQuotes", "\"echo a b\"", "echo a b"},
      {"InnerQuotesLost", "\"echo \"a b\"\"", "echo \"a b\""},
      {"UnquotedTextChanged", "echo \"a\"", "echo \"a\""},
      {"OpeningQuoteAloneStripped", "\"echo a", "\"echo a"},
      {"ExistingFileLostQuotes", "\"" + file + "\"", "\"" + file + "\""},
      {"ExistingFileWithArgumentsLostQuotes", "\"" + file + "\" \"x\"", "\"" + file + "\" \"x\""},
      {"MissingFileKeptQuotes", "\"" + (root / "none").string() + "\"", (root / "none").string()},
      {"LoneQuoteStripped", "\"", "\""},
      {"EmptyQuotesKept", "\"\"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StripEnclosingQuotes(c.text), c.expected) << c.fault;
  fs::remove_all(root);
}

}  // namespace
}  // namespace crvn
