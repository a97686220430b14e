// FindFile over small directories made for each test: include lists, the set
// retry, the flags and filters, the result forms and the error reports.

#include "shell/files/findfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/base/country.h"
#include "shell/config/options.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

namespace fs = std::filesystem;

// Every test works in a temporary directory of its own. A search is begun with FindMode::First and
// carried on with FindMode::Next on the same FileEntry, which holds the state of the search, its
// ranges and its last error.
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOptions(*gOptions);
    // mkdtemp writes the final name over the X's, so this has to be an array and not a pointer to
    // a literal.
    char name[] = "/tmp/crvn-find-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    // These masks are global, and the filter test sets them; without the reset they would reach
    // into later tests.
    gRequiredAttributes = gExcludedAttributes = 0;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The name may hold directories, which are created as needed. The file is closed at the end of
  // the write statement, so its size is final when the path is returned.
  std::string Make(const std::string& name, size_t size = 0) {
    const std::string path = dir_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << std::string(size, 'x');
    return path;
  }
  void MakeDir(const std::string& name) { fs::create_directories(dir_ + "/" + name); }
  // A record as the shell writes it: its directory is marked first.
  void Record(const std::string& name, const char* letters) {
    // Without the marker on the parent directory the record would not be read.
    Mark(fs::path(dir_ + "/" + name).parent_path());
    RecordOnly(name, letters);
  }
  // A record as another program may write it, the marker left as it is.
  void RecordOnly(const std::string& name, const char* letters) {
    // The value is the letters alone, without a terminating zero.
    ASSERT_EQ(
        setxattr((dir_ + "/" + name).c_str(), "user.crvn.attrib", letters, strlen(letters), 0), 0);
  }
  void Mark(const std::string& directory) {
    // The value is empty: it is the presence of the attribute that marks the directory.
    ASSERT_EQ(setxattr(directory.c_str(), "user.crvn.attrdir", "", 0, 0), 0);
  }
  // Sets both stamps to a local time.
  void Stamp(const std::string& name, int year, int month, int day, int hour, int minute) {
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0. The -1 in tm_isdst lets mktime find out
    // whether summer time applied on that date.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    const time_t when = mktime(&t);
    // The first is the access time, the second the write time.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir_ + "/" + name).c_str(), times, 0), 0);
  }

  // Every result of a search, in the order found, or sorted.
  std::vector<std::string> Find(std::string pattern, uint32_t flags, bool sorted = true,
                                bool outPath = false) {
    std::vector<std::string> found;
    std::string path;
    // The pattern is this function's own copy, since FindFile changes it while it walks an include
    // list. The result points into entry_ or path, which the next call fills again, so each one is
    // copied at once.
    for (const std::string* r =
             FindFile(FindMode::First, pattern, flags, entry_, outPath ? &path : nullptr);
         r; r = FindFile(FindMode::Next, pattern, flags, entry_, outPath ? &path : nullptr))
      found.push_back(*r);
    // Directories list their names in no fixed order, so results are sorted unless the order
    // itself is tested.
    if (sorted) std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<std::string> FindIn(const std::string& names, uint32_t flags) {
    return Find(dir_ + "/" + names, flags);
  }

  using Names = std::vector<std::string>;
  std::string dir_;
  FileEntry entry_;
};

TEST_F(FindFileTest, IncludeListWalksEveryElementOfOnePath) {
  for (const char* name : {"a.c", "b.h", "make.mk", "c.txt"}) Make(name);
  std::string pattern = dir_ + "/*.c;*.h;make*";
  std::vector<std::string> found;
  std::string path;
  // Not sorted here: each element matches one file, so the results must come in the order of the
  // list.
  for (auto r = FindFile(FindMode::First, pattern, 0, entry_, &path); r;
       r = FindFile(FindMode::Next, pattern, 0, entry_, &path))
    found.push_back(path);
  EXPECT_EQ(found, (Names{dir_ + "/a.c", dir_ + "/b.h", dir_ + "/make.mk"}));
  EXPECT_EQ(pattern, dir_ + "/make*") << "the last element takes the first one's place";
}

TEST_F(FindFileTest, ListsOfExactAndQuotedNames) {
  for (const char* name : {"sub dir/one.txt", "sub dir/two.txt", "sub dir/x.c"}) Make(name);
  // The second element has no path and is looked for in the directory of the first.
  EXPECT_EQ(FindIn("sub dir/one.txt;two.txt", 0), (Names{"one.txt", "two.txt"}));
  EXPECT_EQ(Find("\"" + dir_ + "/sub dir/one*\";tw*;*.c", 0), (Names{"one.txt", "two.txt", "x.c"}))
      << "the quote of the path took in the later elements";
}

TEST_F(FindFileTest, ALaterElementWithAPathIsASyntaxError) {
  Make("a.c");
  // Handle 2 is captured so that the report can be compared instead of going to the test's output.
  testing::CapturedHandle errors(2);
  EXPECT_TRUE(FindIn("*.c;sub/*.h", 0).empty());
  EXPECT_EQ(errors.Text(), "Syntax error \"sub/*.h\"\n");
}

TEST_F(FindFileTest, ANameWithBracketsIsFoundLiterallyFirst) {
  for (const char* name : {"x[1].txt", "x1.txt", "x2.txt", "y1.txt"}) Make(name);
  EXPECT_EQ(FindIn("x[1].txt", 0), (Names{"x[1].txt"}));
  // No name holds "[12]" literally, so x?.txt is searched and the set keeps x1.txt and x2.txt. For
  // "*[1]*" above, the literal match was enough and x1.txt is not listed.
  EXPECT_EQ(FindIn("*[1]*", 0), (Names{"x[1].txt"}));
  // Not there literally: the sets are applied to what '?' finds.
  EXPECT_EQ(FindIn("x[12].txt", 0), (Names{"x1.txt", "x2.txt"}));
  EXPECT_EQ(FindIn("[xy]1.*", 0), (Names{"x1.txt", "y1.txt"}));
  EXPECT_EQ(FindIn("*[2]*", 0), (Names{"x2.txt"}));
}

TEST_F(FindFileTest, ResultForms) {
  Make("sub dir/a.c");
  std::string pattern = "\"" + dir_ + "/sub dir/*.c\"";
  std::string path;
  const std::string* result = FindFile(FindMode::First, pattern, 0, entry_, &path);
  // The address tells the two forms apart: the caller's path when one is given, otherwise the name
  // inside the entry.
  ASSERT_EQ(result, &path);
  EXPECT_EQ(path, dir_ + "/sub dir/a.c");
  // Backslashes are taken as separators, and the name differs in case from the stored one.
  pattern = dir_ + "\\sub dir\\A.C";
  result = FindFile(FindMode::First, pattern, 0, entry_);
  ASSERT_EQ(result, &entry_.name);
  EXPECT_EQ(entry_.name, "a.c") << "the stored name, found ignoring case";
  EXPECT_EQ(FindFile(FindMode::Next, pattern, 0, entry_), nullptr)
      << "an exact name yields one entry";
}

TEST_F(FindFileTest, AnExactNameIsPreferredToOneThatDiffersInCase) {
  Make("readme");
  Make("README");
  EXPECT_EQ(FindIn("readme", 0), (Names{"readme"}));
  // Neither name matches exactly, and capitals sort before small letters in byte order.
  EXPECT_EQ(FindIn("ReadMe", 0), (Names{"README"})) << "the first in byte order";
}

TEST_F(FindFileTest, FlagsAndTheAttributeMask) {
  Make("f");
  MakeDir("d");
  Make(".hidden");
  Make("rech");
  Record("rech", "HA");
  Make("sys");
  Record("sys", "S");
  // The target is relative to the directory of the link, so ld leads to the d made above.
  ASSERT_EQ(symlink("d", (dir_ + "/ld").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir_ + "/dang").c_str()), 0);
  struct Case {
    const char* fault;
    // The low bits are the attributes to let in besides ordinary files: 0x02 hidden, 0x04 system,
    // 0x10 directories. A name with a leading dot counts as hidden without any record.
    uint32_t flags;
    Names names;
  } cases[] = {
      {"directories without 0x10", 0, {"dang", "f"}},
      {"the directory mask", 0x10, {".", "..", "d", "dang", "f", "ld"}},
      {"FIND_NO_DOTS", 0x10 | FIND_NO_DOTS, {"d", "dang", "f", "ld"}},
      {"FIND_DIRS_ONLY", 0x10 | FIND_DIRS_ONLY, {"d", "ld"}},
      {"hidden and system",
       0x17 | FIND_NO_DOTS,
       {".hidden", "d", "dang", "f", "ld", "rech", "sys"}},
      {"hidden without system", 0x12 | FIND_NO_DOTS, {".hidden", "d", "dang", "f", "ld", "rech"}},
      {"system without hidden", 0x04, {"dang", "f", "sys"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindIn("*", c.flags), c.names) << c.fault;

  std::string link = dir_ + "/ld";
  ASSERT_NE(FindFile(FindMode::First, link, 0x10, entry_), nullptr);
  EXPECT_TRUE(entry_.IsDirectory() && entry_.IsLink()) << "a link to a directory";
  std::string dangling = dir_ + "/dang";
  ASSERT_NE(FindFile(FindMode::First, dangling, 0, entry_), nullptr);
  EXPECT_TRUE(!entry_.IsDirectory() && entry_.IsLink()) << "a dangling link is a file";
}

// A large directory has its records read ahead on a second thread as it is
// listed: every name still gets its own record, across batch ends, on the
// shared and on an own listing, and a search given up halfway ends cleanly.
TEST_F(FindFileTest, RecordsOfALargeDirectory) {
  constexpr int kFiles = 700;
  Names visible, visibleOrHidden;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    Make(name);
    const bool hidden = i % 7 == 0, system = i % 11 == 0;
    // For example f0 and f77 are both hidden and system, f7 is hidden and f11 is system. The other
    // files get no record at all and must still be listed as ordinary ones.
    if (hidden || system) Record(name, hidden && system ? "HS" : hidden ? "H" : "SA");
    if (!hidden && !system) visible.push_back(name);
    if (!system) visibleOrHidden.push_back(name);
  }
  // Find sorts as text, where f10 comes before f2, so the expected names need the same order and
  // not that of the numbers.
  std::sort(visible.begin(), visible.end());
  std::sort(visibleOrHidden.begin(), visibleOrHidden.end());
  // Once on the shared listing and once on one of the search's own.
  for (uint32_t own : {0u, FIND_OWN_HANDLE}) {
    EXPECT_EQ(FindIn("f*", own), visible) << "hidden or system files were listed";
    EXPECT_EQ(FindIn("f*", own | 0x02), visibleOrHidden) << "system files were listed";
    EXPECT_EQ(FindIn("f*", own | 0x06).size(), size_t{kFiles});
    // Names the pattern rejects are never handed to the thread.
    Names ones;
    std::copy_if(visible.begin(), visible.end(), std::back_inserter(ones),
                 [](const std::string& n) { return n[1] == '1'; });
    EXPECT_EQ(FindIn("f1*", own), ones);
  }
  std::string pattern = dir_ + "/f*";
  int seen = 0;
  // Stops after 150 results with the search still open, while records may still be being read
  // ahead.
  for (const std::string* r = FindFile(FindMode::First, pattern, 0x02, entry_); r && seen < 150;
       r = FindFile(FindMode::Next, pattern, 0x02, entry_), ++seen) {
    const int i = std::stoi(r->substr(1));
    // Mask 0x02 leaves out system files, so a multiple of 7 seen here has the record "H" and
    // nothing else. The rest have no record and show the archive attribute by default.
    EXPECT_EQ(entry_.Attributes(), i % 7 == 0 ? platform::kAttrHidden : platform::kAttrArchive)
        << *r;
  }
  // Ends the unfinished search before TearDown removes the directory under it.
  entry_.CloseSearch();
}

// Records count only in a directory that carries the marker: elsewhere a
// record (one written by another program) is not read, on every way the
// engine reaches a file, and a marker set later is seen by the next search.
TEST_F(FindFileTest, RecordsCountOnlyInMarkedDirectories) {
  Names all = {"h", "plain", "s"};
  for (const std::string& name : all) Make(name);
  Make(".dot");
  RecordOnly("h", "H");
  RecordOnly("s", "S");
  // Enough names for the records thread, had the directory been marked.
  for (int i = 0; i < 100; ++i) {
    const std::string name = "n" + std::to_string(i);
    Make(name);
    // Had these records been read, all hundred names would be missing from the result, as mask 0
    // lets in neither hidden nor system files.
    RecordOnly(name, "HS");
    all.push_back(name);
  }
  std::sort(all.begin(), all.end());
  Make("sub/x");
  RecordOnly("sub/x", "H");

  for (uint32_t own : {0u, FIND_OWN_HANDLE})
    EXPECT_EQ(FindIn("*", own), all) << "a record in an unmarked directory was read";
  std::string exact = dir_ + "/h";
  ASSERT_NE(FindFile(FindMode::First, exact, 0, entry_), nullptr) << "an exact name";
  EXPECT_EQ(entry_.Attributes(), platform::kAttrArchive);
  EXPECT_EQ(platform::RecordAttributes(dir_ + "/h", "h"), platform::kAttrArchive);
  // A leading dot hides a file without any record, so it works in an unmarked directory too.
  EXPECT_EQ(platform::RecordAttributes(dir_ + "/.dot", ".dot"),
            platform::kAttrHidden | platform::kAttrArchive);

  // From here on the same records count: h, s and the hundred n files drop out and just plain is
  // left.
  Mark(dir_);
  for (uint32_t own : {0u, FIND_OWN_HANDLE})
    EXPECT_EQ(FindIn("*", own), (Names{"plain"})) << "the marker set since was not seen";
  {
    // A name that isn't found is reported on handle 2, and the capture keeps that out of the
    // test's output.
    testing::CapturedHandle errors(2);
    EXPECT_TRUE(FindIn("h", 0).empty()) << "an exact name that is hidden now";
  }
  exact = dir_ + "/h";
  ASSERT_NE(FindFile(FindMode::First, exact, 0x17, entry_), nullptr);
  EXPECT_EQ(entry_.Attributes(), platform::kAttrHidden);
  EXPECT_EQ(platform::RecordAttributes(dir_ + "/h", "h"), platform::kAttrHidden);
  // sub/x has a record "H" but its own directory carries no marker, so the file stays visible.
  EXPECT_EQ(FindIn("sub/*", 0), (Names{"x"})) << "the marker of the parent counted below it";
  EXPECT_EQ(FindIn("sub/x", 0), (Names{"x"}));
  std::string directory = dir_;
  ASSERT_NE(FindFile(FindMode::First, directory, 0x10, entry_), nullptr);
  EXPECT_EQ(entry_.ExtendedAttributeSize(), 0u) << "the marker counted as a user attribute";
}

TEST_F(FindFileTest, WhatAnEntryTellsOfItsFile) {
  Make("data.txt", 5000);
  Stamp("data.txt", 2001, 2, 3, 4, 5);
  Record("data.txt", "SA");
  ASSERT_EQ(setxattr((dir_ + "/data.txt").c_str(), "user.subject", "12345", 5, 0), 0);
  // Write permission is taken away last, because setting a user attribute needs it.
  chmod((dir_ + "/data.txt").c_str(), 0444);
  std::string pattern = dir_ + "/data.txt";
  // 0x17 lets in read-only, hidden, system and directory entries; the file is a system file by its
  // record and would not be found without it.
  ASSERT_NE(FindFile(FindMode::First, pattern, 0x17, entry_), nullptr);
  EXPECT_EQ(entry_.Size(), 5000u);
  EXPECT_GE(entry_.AllocatedSize(), 4096u);
  // Read-only comes from the file's permissions, system and archive from the record.
  EXPECT_EQ(entry_.Attributes(),
            platform::kAttrReadOnly | platform::kAttrSystem | platform::kAttrArchive);
  // Year since 1980, month and day packed into one number: 21 * 512 + 2 * 32 + 3 = 10819.
  EXPECT_EQ(entry_.Stamps().writeDate, ((2001 - 1980) << 9) | (2 << 5) | 3);
  // Hours from bit 11 and minutes from bit 5: 4 * 2048 + 5 * 32 = 8352, with no seconds.
  EXPECT_EQ(entry_.Stamps().writeTime, (4 << 11) | (5 << 5));
  EXPECT_EQ(entry_.Stamps().accessDate, entry_.Stamps().writeDate);
  // The name counts without its "user." prefix.
  EXPECT_EQ(entry_.ExtendedAttributeSize(), 7u + 5u) << "\"subject\" and its value, not the record";
  EXPECT_FALSE(entry_.IsDirectory() || entry_.IsLink());
}

TEST_F(FindFileTest, AttributeFilter) {
  chmod(Make("ro").c_str(), 0444);
  Make("rw");
  MakeDir("d");
  gRequiredAttributes = platform::kAttrReadOnly;
  // A required attribute must be present, so rw and the directory d both drop out.
  EXPECT_EQ(FindIn("*", 0x17 | FIND_ATTR_FILTER), (Names{"ro"}));
  gRequiredAttributes = 0;
  // Excluding directories also removes the dot entries, so FIND_NO_DOTS is not needed here.
  gExcludedAttributes = platform::kAttrReadOnly | platform::kAttrDirectory;
  EXPECT_EQ(FindIn("*", 0x17 | FIND_ATTR_FILTER), (Names{"rw"}));
  EXPECT_EQ(FindIn("*", 0x17 | FIND_NO_DOTS), (Names{"d", "ro", "rw"})) << "only with the flag";
}

TEST_F(FindFileTest, Ranges) {
  gCountry.dateOrder = 0;
  for (auto [name, size] :
       {std::pair{"small", 10}, {"mid", 1500}, {"big", 5000}, {"old.txt", 10}, {"keep.bak", 10}}) {
    Make(name, size);
    // Stamping has to follow the writing, which sets the write time to now.
    Stamp(name, 2020, 6, 1, 8, 0);
  }
  Stamp("old.txt", 2000, 1, 1, 12, 0);
  struct Case {
    const char* spec;
    Names names;
  } cases[] = {
      {"s1k,2k", {"mid"}},
      {"d1-1-2000,1-1-2000", {"old.txt"}},
      {"t11:59,12:01", {"old.txt"}},
      {"t23:00,9:00", {"big", "keep.bak", "mid", "small"}},
  };
  for (const Case& c : cases) {
    // Each case starts from empty ranges, or the limits of the one before would still apply.
    entry_.ranges = FileRanges{};
    ASSERT_EQ(ParseRangeSpec(c.spec, entry_.ranges), 0) << c.spec;
    // The range from 23:00 to 9:00 runs over midnight: files stamped 8:00 are inside it and
    // old.txt at 12:00 is not.
    EXPECT_EQ(FindIn("*", FIND_RANGES), c.names) << c.spec;
  }
  const std::string excluded = "*.bak \"old*\"";
  entry_.ranges = FileRanges{};
  // The ranges keep a pointer, so the string must live as long as the searches that use it.
  entry_.ranges.exclusions = &excluded;
  EXPECT_EQ(FindIn("*", FIND_RANGES), (Names{"big", "mid", "small"}));
  EXPECT_EQ(FindIn("*", 0).size(), 5u) << "ranges apply only with FIND_RANGES";
}

TEST_F(FindFileTest, ErrorReports) {
  Make("a.txt");
  struct Case {
    const char* fault;
    std::string pattern;
    uint32_t flags;
    std::string report;
    // What the entry's error holds after the last call. FIND_QUIET silences the report but still
    // leaves 2. A search that found something, or whose files were all filtered out, ends with 0.
    int error;
  } cases[] = {
      {"no match not reported", dir_ + "/*.zz", 0,
       "No such file or directory \"" + dir_ + "/*.zz\"\n", 2},
      {"FIND_QUIET reported", dir_ + "/*.zz", FIND_QUIET, "", 2},
      {"a missing directory", dir_ + "/none/*", 0,
       "No such file or directory \"" + dir_ + "/none/*\"\n", 2},
      {"the end of a search reported", dir_ + "/*.txt", 0, "", 0},
      {"files filtered out reported", dir_ + "/*", 0x10 | FIND_DIRS_ONLY | FIND_NO_DOTS, "", 0},
      {"a hidden name is not found", dir_ + "/.x", 0,
       "No such file or directory \"" + dir_ + "/.x\"\n", 2},
  };
  // Made before the searches run, so the last case looks for a file that exists but is hidden.
  Make(".x");
  for (const Case& c : cases) {
    // A new capture for each case, so that a report can't be counted for the next one.
    testing::CapturedHandle errors(2);
    Find(c.pattern, c.flags);
    EXPECT_EQ(errors.Text(), c.report) << c.fault;
    EXPECT_EQ(entry_.error, c.error) << c.fault;
  }
}

TEST_F(FindFileTest, OddNames) {
  // Already in byte order, as Find returns them: the dash, the bracket, the letters, and last the
  // byte 0xFF.
  const Names names = {"-dash", "[x]", "a;b c.txt", "q\"uote", "\xff\xfe.bin"};
  for (const std::string& name : names) Make(name);
  EXPECT_EQ(FindIn("*", FIND_NO_DOTS | 0x10), names);
  // Inside quotes the semicolon belongs to the name and doesn't start a new element.
  EXPECT_EQ(Find("\"" + dir_ + "/a;b c.txt\"", 0), (Names{"a;b c.txt"}));
  EXPECT_EQ(FindIn("-dash", 0), (Names{"-dash"}));
  EXPECT_EQ(FindIn("[x]", 0), (Names{"[x]"}));
  EXPECT_EQ(FindIn("\xff*", 0), (Names{"\xff\xfe.bin"}));
}

TEST_F(FindFileTest, APathThroughALinkIsReadAsTheSystemReadsIt) {
  Make("real/a.txt", 3);
  MakeDir("real/sub");
  Make("b.txt");
  ASSERT_EQ(symlink("real/sub", (dir_ + "/lnk").c_str()), 0);
  // "lnk/.." is real/, not the directory that holds lnk.
  std::string pattern = dir_ + "/lnk/../*.txt", path;
  ASSERT_NE(FindFile(FindMode::First, pattern, 0, entry_, &path), nullptr);
  // The path keeps the form the caller typed, while FullName gives the resolved one.
  EXPECT_EQ(path, dir_ + "/lnk/../a.txt");
  EXPECT_EQ(entry_.FullName(), dir_ + "/real/a.txt");
  EXPECT_EQ(entry_.Size(), 3u);
  // b.txt lies beside lnk, so finding it would mean that ".." had been cut from the text instead
  // of followed through the link.
  EXPECT_EQ(FindFile(FindMode::Next, pattern, 0, entry_, &path), nullptr);
}

TEST_F(FindFileTest, ANewSearchOnTheSharedListingEndsTheOldOne) {
  for (const char* name : {"a1", "a2", "a3"}) Make(name);
  Make("other/b1");
  Make("other/b2");
  FileEntry outer, inner;
  for (uint32_t own : {0u, FIND_OWN_HANDLE}) {
    std::string outerPattern = dir_ + "/a*", innerPattern = dir_ + "/other/*";
    ASSERT_NE(FindFile(FindMode::First, outerPattern, own, outer), nullptr);
    // Begun while the outer search is still open. On the shared listing this ends the outer one,
    // which then finds nothing more; with handles of their own the outer search still yields its
    // other two names.
    ASSERT_NE(FindFile(FindMode::First, innerPattern, own, inner), nullptr);
    int more = 0;
    while (FindFile(FindMode::Next, outerPattern, own, outer)) {
      EXPECT_EQ(outer.name[0], 'a') << "the outer search read the inner one's directory";
      ++more;
    }
    EXPECT_EQ(more, own ? 2 : 0);
  }
}

}  // namespace
}  // namespace crvn
