/*
 * Checks how names become full paths and how they are tested for existence, with both slashes
 * taken as separators. The fixture builds a real directory tree under /tmp and moves the process
 * into it, since relative names resolve against the process's current directory; the tests of
 * plain string rules run without it. Tables pair an input with the expected result and a text
 * naming the fault a failing row would show. Quiet and reporting calls are told apart by capturing
 * standard error.
 */
#include "shell/base/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"

namespace crvn {
namespace {

// The platform's own limits, bytes without the terminating NUL.
constexpr size_t kPlatformPath = PATH_MAX - 1;
// NAME_MAX already leaves out the NUL, unlike PATH_MAX, so nothing is subtracted.
constexpr size_t kPlatformName = NAME_MAX;

// A fresh temporary directory that is the current directory while the test
// runs:
//   <root>/a/b/c          (the current directory)
//   <root>/dir/inner.txt  <root>/empty/  <root>/sq[1]/  <root>/semi;colon/
//   <root>/file.txt  <root>/Upper.DAT
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::CurrentDirectory();
    char pattern[] = "/tmp/crvn-paths-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    root_ = platform::CurrentDirectory();  // resolved, as getcwd reports it
    // Parents stand before their children, as mkdir makes a single level at a time.
    for (const char* dir : {"a", "a/b", "a/b/c", "dir", "empty", "sq[1]", "semi;colon"})
      ASSERT_EQ(mkdir((root_ + "/" + dir).c_str(), 0700), 0) << dir;
    for (const char* file : {"dir/inner.txt", "file.txt", "Upper.DAT"})
      std::ofstream(root_ + "/" + file) << "x";
    ASSERT_EQ(chdir((root_ + "/a/b/c").c_str()), 0);
  }
  void TearDown() override {
    // The process leaves the tree before it is removed, so that the next test does not start in a
    // directory that is gone. The saved path is absolute and works even when a test has removed
    // its own current directory.
    ASSERT_EQ(chdir(saved_.c_str()), 0);
    std::filesystem::remove_all(root_);
  }
  // Makes the fixture's root the current directory.
  void AtRoot() { ASSERT_EQ(chdir(root_.c_str()), 0); }

  std::string saved_;
  std::string root_;
};

TEST_F(PathsTest, FullPathResolvesAgainstTheCurrentDirectory) {
  struct Case {
    const char* fault;
    const char* name;
    std::string expected;
  };
  const std::string base = root_ + "/a/b/c";
  // The shorthand climbs one level less than it has dots: from <root>/a/b/c, three dots climb two
  // levels to <root>/a and four climb three, so "....\x" gives <root>/x. Climbing beyond the root
  // stays at "/".
  const Case cases[] = {
      {"plain name not appended", "x", base + "/x"},
      {"three dots not the parent of the parent", "...", root_ + "/a"},
      {"four dots not three levels up", "....\\x", root_ + "/x"},
      {"backslash not a separator", "x\\y", base + "/x/y"},
      {"trailing separator kept", "x/y/", base + "/x/y"},
      {"dot components kept", "./x/./y", base + "/x/y"},
      {"double separators kept", "x//y", base + "/x/y"},
      {"dots inside a name taken as shorthand", "a...b/...c", base + "/a...b/...c"},
      {"quotes and trailing blanks kept", "\"my dir\"/f \t", base + "/my dir/f"},
      {"colon taken as a drive", "c:foo", base + "/c:foo"},
      {"leading slash not the root", "/usr/lib", "/usr/lib"},
      {"leading backslash not the root", "\\usr", "/usr"},
      {"parent of the root not the root", "..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..", "/"},
      {"shorthand above the root not the root", "/a/.....", "/"},
      {"two leading separators taken as a network name", "\\\\server\\share", "/server/share"},
  };
  for (const Case& c : cases) {
    const auto full = FullPath(c.name, true);
    ASSERT_TRUE(full.has_value()) << c.fault;
    EXPECT_EQ(*full, c.expected) << c.fault;
  }
}

TEST_F(PathsTest, FullPathRefusesEmptyAndOverlongNames) {
  std::string longPath;
  while (longPath.size() <= kPlatformPath) longPath += "/" + std::string(200, 'p');
  // Within the limit itself, beyond it once the current directory is put first.
  std::string relative;
  while (relative.size() + 201 < kPlatformPath - 10) relative += std::string(200, 'r') + "/";
  // Each part stays within the name limit and the whole is 10 bytes below the path limit. The
  // fixture's directory takes more than 10 bytes, so only the joined path is too long. With a
  // PATH_MAX of 4096 that is 20 parts of 201 bytes and 65 more, 4085 in all.
  relative += std::string(kPlatformPath - 10 - relative.size(), 's');
  struct Case {
    const char* fault;
    std::string name;
  };
  const Case cases[] = {
      {"empty name accepted", ""},
      {"name of quotes only accepted", "\"\" "},
      {"name longer than the platform's name limit accepted", std::string(kPlatformName + 1, 'n')},
      {"path longer than the platform's path limit accepted", longPath},
      {"relative path growing past the limit accepted", relative},
      {"dot shorthand growing past the limit accepted", std::string(kPlatformPath / 2, '.')},
  };
  for (const Case& c : cases) EXPECT_FALSE(FullPath(c.name, true).has_value()) << c.fault;

  // A name at the limits resolves.
  EXPECT_TRUE(FullPath(std::string(kPlatformName, 'n'), true).has_value());
}

// A name beyond the platform's limits is reported as too long, not as missing.
TEST_F(PathsTest, FullPathReportsTooLongUnlessQuiet) {
  // 300 bytes exceed the name limit, 255 on Linux, while the whole path stays short, so the name
  // limit alone is at fault.
  const std::string name(300, 'n');
  testing::internal::CaptureStderr();
  EXPECT_FALSE(FullPath(name, true).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  testing::internal::CaptureStderr();
  EXPECT_FALSE(FullPath(name, false).has_value());
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find(platform::Os2ErrorText(platform::kErrorFilenameExcedRange)),
            std::string::npos)
      << report;
  EXPECT_NE(report.find('"' + name + '"'), std::string::npos) << report;
}

TEST_F(PathsTest, CurrentDirectoryGoneFailsRelativeNamesOnly) {
  const std::string gone = root_ + "/a/b/c";
  // Linux lets a process remove its own empty current directory, after which getcwd fails.
  ASSERT_EQ(rmdir(gone.c_str()), 0);

  EXPECT_FALSE(CurrentDir("", true).has_value());
  EXPECT_FALSE(FullPath("x", true).has_value());
  // A rooted name needs no current directory, so it resolves all the same.
  EXPECT_EQ(FullPath("/x", true).value_or(""), "/x");

  testing::internal::CaptureStderr();
  EXPECT_FALSE(CurrentDir("", false).has_value());
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PathsTest, CurrentDirIsTheProcessDirectory) {
  // The argument names another directory and still does not change the result.
  EXPECT_EQ(CurrentDir("/usr", true).value_or(""), root_ + "/a/b/c");
}

// A word that begins with '/' is a path when it holds a second '/' or names
// an entry of the root directory, and "/" alone is the root; "//" is a
// directive, "/[" a range switch.
TEST(PathParts, AbsolutePathArguments) {
  // "/tmp" has no second '/', so it depends on the real root directory, where the fixture needs it
  // as well. "/x/y" need not exist, since its second '/' settles it.
  const struct {
    const char* word;
    bool path;
  } cases[] = {
      {"/tmp", true},          {"/tmp/", true},
      {"/x/y", true},          {"/s", false},
      {"/a:h", false},         {"//Window=No", false},
      {"/[d1/2/2026]", false}, {"/no-such-root-entry", false},
      {"tmp", false},          {"/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAbsolutePathArgument(c.word), c.path) << c.word;
  EXPECT_TRUE(platform::IsRootEntry("tmp"));
  EXPECT_FALSE(platform::IsRootEntry("."));
  EXPECT_FALSE(platform::IsRootEntry("tmp/x"));
  EXPECT_FALSE(platform::IsRootEntry(""));
}

TEST(PathParts, JoinPath) {
  struct Case {
    const char* fault;
    std::string path;
    const char* name;
    std::string expected;
  };
  // JoinPath changes its first argument in place and gives 0 on success. In the last row three
  // bytes are left: the separator takes one and "abcdef" is cut to "ab", which still counts as
  // success.
  const Case cases[] = {
      {"separator missing", "/usr", "bin", "/usr/bin"},
      {"separator doubled", "/usr/", "bin", "/usr/bin"},
      {"separator before a relative name", "", "bin", "bin"},
      {"separator doubled before a rooted name", "a", "\\b", "a/b"},
      {"backslashes kept", "a\\b", "c\\d", "a/b/c/d"},
      {"limit overrun", std::string(kPlatformPath - 3, 'p'), "abcdef",
       std::string(kPlatformPath - 3, 'p') + "/ab"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(JoinPath(path, c.name), 0) << c.fault;
    EXPECT_EQ(path, c.expected) << c.fault;
  }
  // One byte is left, enough for the separator but not for a character after it, so the join is
  // refused with 2.
  std::string full(kPlatformPath - 1, 'p');
  EXPECT_EQ(JoinPath(full, "x"), 2);
  EXPECT_EQ(full.size(), kPlatformPath - 1) << "a refused join changed the path";
}

TEST(PathParts, StripQuotes) {
  std::string text = "\"a b\" c\"d\" \t ";
  StripQuotes(text);
  // Quotes go wherever they stand, and blanks and tabs at the end go too, while the blanks inside
  // remain.
  EXPECT_EQ(text, "a b cd");
}

TEST(PathParts, NoCaseChangesAndDotNames) {
  std::string shown = "/home/Mixed/Case";
  DisplayCase(shown);
  EXPECT_EQ(shown, "/home/Mixed/Case");

  EXPECT_TRUE(IsDotName("."));
  EXPECT_TRUE(IsDotName(".."));
  EXPECT_FALSE(IsDotName("..."));
  EXPECT_FALSE(IsDotName(".x"));
}

TEST(PathParts, ConsoleNames) {
  // The DOS names match in either case and with either separator; "/dev/tty" is a real file name,
  // so its case counts.
  for (const char* name : {"CON", "con", "\\DEV\\CON", "/dev/con", "/dev/tty"})
    EXPECT_TRUE(IsConsoleName(name)) << name;
  for (const char* name : {"CONX", "CO", "/dev/tty1", "/DEV/TTY", "c:\\con", ""})
    EXPECT_FALSE(IsConsoleName(name)) << name;
}

TEST_F(PathsTest, ExistenceTests) {
  AtRoot();
  struct Case {
    const char* fault;
    const char* name;
    bool file;       // FileExists
    bool directory;  // IsDirectory
  };
  // A name with a wildcard is answered by FileExists alone: "*" matches directories here too, yet
  // IsDirectory gives false. Brackets and semicolons count as plain characters only inside quotes.
  const Case cases[] = {
      {"directory not found", "dir", false, true},
      {"trailing slash not ignored", "dir/", false, true},
      {"trailing backslash not ignored", "dir\\", false, true},
      {"file not found", "file.txt", true, false},
      {"missing name found", "missing", false, false},
      {"missing directory's contents found", "missing/*", false, false},
      {"star not matched", "*.txt", true, false},
      {"question mark not matched", "di?", false, false},
      {"directory not preferred over files", "*", true, false},
      {"dot entries of an empty directory counted", "empty/*", false, false},
      {"wildcard matched case-sensitively", "dir/*.TXT", true, false},
      {"star dot star not matching a name without a dot", "emp*.*", false, false},
      {"pattern matched as a prefix", "file.tx", false, false},
      {"star pattern matched as a prefix", "*.tx", false, false},
      {"case-insensitive fallback missing for a file", "upper.dat", true, false},
      {"case-insensitive fallback missing for a directory", "DIR", false, true},
      {"root not a directory", "/", false, true},
      {"current directory not a directory", ".", false, true},
      {"unquoted bracket accepted", "sq[1]", false, false},
      {"quoted bracket refused", "\"sq[1]\"", false, true},
      {"unquoted semicolon accepted", "semi;colon", false, false},
      {"quoted semicolon refused", "\"semi;colon\"", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.name), c.file) << c.fault;
    EXPECT_EQ(IsDirectory(c.name), c.directory) << c.fault;
  }
}

TEST_F(PathsTest, ExistenceTestsStayQuiet) {
  testing::internal::CaptureStderr();
  // The existence tests take no quiet argument, so an over-long name must come back as a plain
  // false with nothing on standard error.
  const std::string overlong(300, 'n');
  EXPECT_FALSE(FileExists(overlong));
  EXPECT_FALSE(IsDirectory(overlong));
  EXPECT_FALSE(IsDirectory(""));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace crvn
