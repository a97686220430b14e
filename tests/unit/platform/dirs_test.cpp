// The attribute record and the directory marker: SetFileAttributes marks the
// directory that holds a file before it writes the file's record, writes no
// record where it cannot mark, and the readers see records only in marked
// directories.

#include "platform/dirs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace crvn::platform {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kA = kAttrArchive, kH = kAttrHidden, kS = kAttrSystem, kR = kAttrReadOnly;

class AttributeRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/crvn-dirs-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    // Probes for support by setting an attribute, since not every file system takes user
    // attributes. `dir_` is already set, so TearDown removes the directory even when the test is
    // skipped here.
    if (setxattr(dir_.c_str(), "user.crvn.probe", "", 0, 0) != 0)
      GTEST_SKIP() << "no user extended attributes under /tmp";
    removexattr(dir_.c_str(), "user.crvn.probe");
  }
  void TearDown() override {
    // Entries of an immutable directory cannot be removed, so the flag has to go before the tree
    // does.
    if (immutable_) SetImmutable(*immutable_, false);
    fs::remove_all(dir_);
  }

  std::string Make(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  std::string MakeDir(const std::string& name) {
    fs::create_directories(dir_ + "/" + name);
    return dir_ + "/" + name;
  }
  static bool Marked(const std::string& directory) {
    // A size of 0 only asks for the value's length. The marker's value may be empty, which gives
    // 0, so 0 counts as marked and only a negative result means there is no marker.
    return getxattr(directory.c_str(), "user.crvn.attrdir", nullptr, 0) >= 0;
  }
  // The record's letters, or nothing when the file has none.
  static std::optional<std::string> Record(const std::string& path) {
    // The value has no terminating zero, so the string is built from the returned length. An empty
    // record gives "", which the tests keep apart from no record at all.
    char buffer[32];
    const ssize_t length = getxattr(path.c_str(), "user.crvn.attrib", buffer, sizeof buffer);
    if (length < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
  }
  static uint32_t Shown(const std::string& path) {
    return RecordAttributes(path, fs::path(path).filename().string());
  }
  // Reads the flags first and changes one bit, so the directory's other flags survive. When they
  // cannot be read, nothing is written and the result is false.
  static bool SetImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }

  std::string dir_;
  std::optional<std::string> immutable_;
};

TEST_F(AttributeRecordTest, ARecordIsWrittenOnlyIntoAMarkedDirectory) {
  const std::string sub = MakeDir("d"), file = Make("d/f");
  // A file without a record already shows A, so this request changes only the permission bits and
  // needs neither record nor marker.
  ASSERT_EQ(SetFileAttributes(file, kA | kR), 0);
  EXPECT_FALSE(Marked(sub)) << "no record written, yet the directory was marked";
  EXPECT_FALSE(Record(file));

  ASSERT_EQ(SetFileAttributes(file, kH | kS), 0);
  EXPECT_TRUE(Marked(sub));
  EXPECT_EQ(Record(file), "HS");
  EXPECT_EQ(Shown(file), kH | kS);
  // A missing record reads as A, so "no attributes" has to be stored as an empty record to be told
  // from it.
  EXPECT_EQ(SetFileAttributes(file, 0), 0);
  EXPECT_EQ(Record(file), "") << "none of H, S and A is a record of its own";

  ASSERT_EQ(SetFileAttributes(file, kA), 0);
  EXPECT_FALSE(Record(file)) << "A alone keeps no record";
  EXPECT_TRUE(Marked(sub)) << "the marker stays";

  // A directory's own record marks the directory that lists it.
  const std::string inner = MakeDir("d/inner");
  // With the trailing slash the path still means `inner` itself, so the marker belongs on "d", its
  // parent, not on `inner`.
  ASSERT_EQ(SetFileAttributes(inner + "/", kH | kA), 0);
  EXPECT_EQ(Record(inner), "HA");
  EXPECT_FALSE(Marked(inner));
  EXPECT_FALSE(Marked(dir_));
}

TEST_F(AttributeRecordTest, RemovingARecordNeedsNoMarker) {
  const std::string file = Make("f");
  // Written directly, past SetFileAttributes, to get a record whose directory has no marker. It
  // must be ignored, so the file shows plain A.
  ASSERT_EQ(setxattr(file.c_str(), "user.crvn.attrib", "HS", 2, 0), 0);
  EXPECT_EQ(Shown(file), kA) << "a record in an unmarked directory was read";
  // Nothing differs from what is shown: nothing is written.
  ASSERT_EQ(SetFileAttributes(file, kA), 0);
  EXPECT_FALSE(Marked(dir_));
  // Now S differs from what is shown, so the directory is marked and the ignored "HS" is
  // overwritten with "SA". Otherwise marking the directory would bring the old H into view.
  ASSERT_EQ(SetFileAttributes(file, kS | kA), 0);
  EXPECT_TRUE(Marked(dir_));
  EXPECT_EQ(Record(file), "SA");
  // Taking the marker away hides the record without erasing it, and setting it again brings S and
  // A back.
  ASSERT_EQ(removexattr(dir_.c_str(), "user.crvn.attrdir"), 0);
  EXPECT_EQ(Shown(file), kA);
  ASSERT_EQ(setxattr(dir_.c_str(), "user.crvn.attrdir", "", 0, 0), 0);
  EXPECT_EQ(Shown(file), kS | kA) << "a marker set by another program was not seen";
}

TEST_F(AttributeRecordTest, ALinkMarksItsOwnAndItsTargetsDirectory) {
  const std::string target = Make("real/t"), links = MakeDir("links");
  ASSERT_EQ(symlink(target.c_str(), (links + "/l").c_str()), 0);
  // The record lands on the target, but a reader may arrive through either name, so the directory
  // of the link and that of the target both need the marker.
  ASSERT_EQ(SetFileAttributes(links + "/l", kH | kA), 0);
  EXPECT_EQ(Record(target), "HA");
  EXPECT_TRUE(Marked(links));
  EXPECT_TRUE(Marked(dir_ + "/real"));
  EXPECT_EQ(Shown(links + "/l"), kH | kA);
  EXPECT_EQ(Shown(target), kH | kA);
}

TEST_F(AttributeRecordTest, ReadOnlyAndTheRecordChangeTogether) {
  const std::string file = Make("f");
  // One call changes two things: R takes away every write bit, and H with A goes into the record.
  // The later call with A alone undoes both.
  ASSERT_EQ(SetFileAttributes(file, kR | kH | kA), 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(Record(file), "HA");
  ASSERT_EQ(SetFileAttributes(file, kA), 0);
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_FALSE(Record(file));
}

TEST_F(AttributeRecordTest, WhereTheMarkerCannotBeSetNothingChanges) {
  const std::string sub = MakeDir("d"), file = Make("d/f");
  // The file starts out read-only, so the second request below would also have to clear R, and a
  // half-done change would show in the mode.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  if (!SetImmutable(sub, true)) GTEST_SKIP() << "no immutable directories here";
  // Set only once the flag is really on, so TearDown clears it just when there is something to
  // clear.
  immutable_ = sub;
  // Only the directory is immutable, so the file's own record could still be written. The error
  // must come from the marker and stop the change before that.
  EXPECT_EQ(SetFileAttributes(file, kR | kH | kA), EPERM);
  EXPECT_FALSE(Record(file));
  EXPECT_EQ(SetFileAttributes(file, kH | kA), EPERM) << "clearing R as well";
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u) << "R was cleared although the change failed";
  EXPECT_FALSE(Record(file));
  // A alone needs no record, so the directory is left untouched and the file's mode can change
  // even here.
  EXPECT_EQ(SetFileAttributes(file, kA), 0) << "R alone needs no marker";
}

}  // namespace
}  // namespace crvn::platform
