/*
 * Reads the status of a name, recreates a symbolic link, and carries stamps and ownership over,
 * working on the names themselves and not on what links point to. The functions share no state,
 * and each hands its error back as a value. A new link is built complete under a temporary name
 * before a rename puts it in place.
 */
#include "platform/moving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/fileops.h"

namespace crvn::platform {

int EntryStatusOf(const std::string& path, EntryStatus& status) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  status.link = S_ISLNK(st.st_mode);
  status.directory = S_ISDIR(st.st_mode);
  status.regular = S_ISREG(st.st_mode);
  status.mode = st.st_mode & 07777;
  status.device = static_cast<uint64_t>(st.st_dev);
  status.writeSeconds = st.st_mtim.tv_sec;
  status.writeNanoseconds = st.st_mtim.tv_nsec;
  return 0;
}

int CopySymbolicLink(const std::string& from, const std::string& to, bool replace) {
  std::vector<char> text(4096);
  for (;;) {
    const ssize_t length = readlink(from.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    // readlink cuts a long text without saying so, so a result that fills the buffer counts as
    // cut: 4096 bytes lead to another try with 8192.
    if (static_cast<size_t>(length) < text.size()) {
      text.resize(static_cast<size_t>(length));
      break;
    }
    text.resize(text.size() * 2);
  }
  const std::string target(text.begin(), text.end());
  const size_t slash = to.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : to.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // At most 1 + 200 + 6 + 6 = 213 bytes, under the usual limit of 255 for a name.
    const std::string temporary =
        directory + "." + name.substr(0, 200) + ".crvn-" + std::to_string(random() % 1000000);
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    const int error = replace ? RenameReplacing(temporary, to) : RenameNoReplace(temporary, to);
    // A failed rename would otherwise leave the temporary link behind.
    if (error != 0) unlink(temporary.c_str());
    return error;
  }
  return EEXIST;
}

int CopyStampsAndOwner(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return errno;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  int error = utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
  struct stat now;
  // Left alone when the owner already matches, since a chown could clear mode bits; a failure here
  // does not reach the result.
  if (lstat(to.c_str(), &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid)) {
    // Only root may give a file away; anyone else keeps the copy as his own.
    if (lchown(to.c_str(), st.st_uid, st.st_gid) == 0 && !S_ISLNK(st.st_mode))
      chmod(to.c_str(), st.st_mode & 07777);  // chown cleared set-user and set-group bits
  }
  return error;
}

}  // namespace crvn::platform
