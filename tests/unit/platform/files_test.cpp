// EntriesIgnoringCase: the entries that match names ignoring case, and the
// cache that spares a large directory's listing at every start; the cache
// never answers for a directory that has changed since, nor for one that
// changed too recently for its stamp to tell.

#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace crvn::platform {
namespace {

namespace fs = std::filesystem;

class EntriesIgnoringCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("crvn-entries-" + std::to_string(getpid()));
    fs::create_directories(root_ / "dir");
    directory_ = (root_ / "dir").string();
    cache_ = (root_ / "cache").string();
  }
  void TearDown() override { fs::remove_all(root_); }
  void Make(const std::string& name) { std::ofstream(fs::path(directory_) / name) << "x"; }
  // A directory as large as the ones the cache is for.
  void Fill() {
    for (int i = 0; i < 300; ++i) Make("prog" + std::to_string(i));
  }
  std::vector<std::string> Find() {
    return EntriesIgnoringCase(directory_, {"CVSTART.btm", "CVSTART.cmd"}, cache_);
  }
  // Waits until the directory's last change is old enough to be kept.
  void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(3100)); }

  fs::path root_;
  std::string directory_, cache_;
};

TEST_F(EntriesIgnoringCaseTest, ASmallDirectoryIsNeverKept) {
  Make("CvStart.btm");
  Settle();
  EXPECT_EQ(Find(), std::vector<std::string>{"CvStart.btm"});
  EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(EntriesIgnoringCaseTest, FindsTheCaseVariantsAndNothingElse) {
  Make("cvstart.BTM");
  Make("CvStart.cmd");
  Make("CVSTART.btm.old");
  Make("other.btm");
  std::vector<std::string> found =
      EntriesIgnoringCase(directory_, {"CVSTART.btm", "CVSTART.cmd"}, "");
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"CvStart.cmd", "cvstart.BTM"}));
  EXPECT_TRUE(EntriesIgnoringCase((root_ / "missing").string(), {"x"}, "").empty());
}

TEST_F(EntriesIgnoringCaseTest, TheCacheFollowsEveryChangeOfTheDirectory) {
  Fill();
  Make("CvStart.btm");
  // Just changed: answered from a listing, and not kept.
  EXPECT_EQ(Find(), std::vector<std::string>{"CvStart.btm"});
  EXPECT_FALSE(fs::exists(cache_));
  Settle();
  EXPECT_EQ(Find(), std::vector<std::string>{"CvStart.btm"});
  ASSERT_TRUE(fs::exists(cache_));
  EXPECT_EQ(fs::status(cache_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The answer the cache gives, and no other: a line written by hand for
  // the directory as it is now is what the next look-up returns.
  std::string line;
  std::getline(std::ifstream(cache_), line);
  ASSERT_NE(line.find("CvStart.btm"), std::string::npos) << line;
  line.replace(line.find("CvStart.btm"), 11, "FromCache.x");
  std::ofstream(cache_) << line << "\n";
  chmod(cache_.c_str(), 0600);
  EXPECT_EQ(Find(), std::vector<std::string>{"FromCache.x"});
  // A rename changes the directory's stamps: the cached line no longer
  // answers, at once.
  fs::rename(fs::path(directory_) / "CvStart.btm", fs::path(directory_) / "cvstart.CMD");
  EXPECT_EQ(Find(), std::vector<std::string>{"cvstart.CMD"});
  fs::remove(fs::path(directory_) / "cvstart.CMD");
  EXPECT_TRUE(Find().empty());
}

TEST_F(EntriesIgnoringCaseTest, ACacheOthersMayWriteIsNotBelieved) {
  Fill();
  Make("CvStart.btm");
  Settle();
  EXPECT_EQ(Find(), std::vector<std::string>{"CvStart.btm"});
  std::string line;
  std::getline(std::ifstream(cache_), line);
  line.replace(line.find("CvStart.btm"), 11, "Planted.btm");
  std::ofstream(cache_) << line << "\n";
  chmod(cache_.c_str(), 0666);
  EXPECT_EQ(Find(), std::vector<std::string>{"CvStart.btm"});
}

}  // namespace
}  // namespace crvn::platform
