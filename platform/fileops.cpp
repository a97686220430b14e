/*
 * Changes names, contents and directories with system calls; the functions that change something
 * return 0 or an errno. New contents go into a temporary file beside the target, and the rename
 * over the target comes last, so an earlier failure costs only the temporary file. Directories are
 * made by recursing up to the nearest one that exists and building downward from there. Whether
 * two names mean one file is decided by device and inode. Nothing is remembered between calls.
 */
#include "platform/fileops.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dirs.h"

namespace crvn::platform {

namespace {

// The argument must be the system call itself: any other call in between could change errno before
// it is read here.
int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL comes from a file system that does not know the flag, ENOSYS from a kernel without the
  // call. Other errors, EEXIST among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a file moves by a new link and the
  // removal of the old one, which fails rather than replace a target.
  struct stat status;
  if (lstat(from.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) {
    if (link(from.c_str(), to.c_str()) != 0) {
      // File systems that have no hard links pass on to the check and rename below, the way
      // directories do.
      if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
    } else {
      return ErrnoOf(unlink(from.c_str()));
    }
  }
  // lstat makes even a link that leads nowhere count as an existing target.
  if (lstat(to.c_str(), &status) == 0) return EEXIST;
  return ErrnoOf(rename(from.c_str(), to.c_str()));
}

int RenameReplacing(const std::string& from, const std::string& to) {
  return ErrnoOf(rename(from.c_str(), to.c_str()));
}

int RemoveFile(const std::string& path) { return ErrnoOf(unlink(path.c_str())); }

int RemoveFileAt(int directoryFd, const std::string& name) {
  return ErrnoOf(unlinkat(directoryFd, name.c_str(), 0));
}

int RemoveDirectory(const std::string& path) {
  struct stat status;
  // rmdir refuses a symbolic link, even one to a directory, so the link is unlinked. When lstat
  // fails, rmdir below reports the error.
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    return ErrnoOf(unlink(path.c_str()));
  return ErrnoOf(rmdir(path.c_str()));
}

int WipeFile(const std::string& path) {
  // O_NOFOLLOW makes the open fail on a symbolic link, which protects the file it points to.
  // O_TRUNC is left out because it would give up the old blocks before any zeros were written to
  // them.
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  struct stat status;
  int error = fstat(fd, &status) == 0 ? 0 : errno;
  if (error == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1) error = EMLINK;
  if (error == 0 && S_ISREG(status.st_mode)) {
    const std::vector<char> zeros(64 * 1024, '\0');
    // Goes in blocks of at most 64 KiB: 150000 bytes take writes of 65536, 65536 and 18928.
    for (off_t at = 0; at < status.st_size && error == 0;) {
      const size_t size = static_cast<size_t>(
          std::min<off_t>(static_cast<off_t>(zeros.size()), status.st_size - at));
      const ssize_t wrote = pwrite(fd, zeros.data(), size, at);
      if (wrote < 0 && errno == EINTR) continue;
      // A write of no bytes becomes EIO; otherwise `at` would stand still and the loop would not
      // end.
      if (wrote <= 0) error = wrote < 0 ? errno : EIO;
      at += wrote > 0 ? wrote : 0;
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
  }
  close(fd);
  return error;
}

int MakeDirectories(const std::string& path, std::vector<std::string>* made) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : EEXIST;
  if (errno != ENOENT) return errno;
  // Starts before the last character, so that a closing slash is not taken for the separator:
  // "/a/b/" finds the slash at index 2 and the parent "/a".
  const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0) {
    if (const int error = MakeDirectories(path.substr(0, slash), made); error != 0) return error;
  }
  const bool ours = mkdir(path.c_str(), 0777) == 0;
  // EEXIST here can mean that another process made the directory after the first stat. That counts
  // as success, but the directory is not added to `made`, which lists only what this call created.
  if (ours || errno == EEXIST) {
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      if (ours && made) {
        std::string name = path;
        while (name.size() > 1 && name.back() == '/') name.pop_back();
        made->push_back(std::move(name));
      }
      return 0;
    }
    return EEXIST;
  }
  return errno;
}

namespace {

// Writes all of `data` to `fd`. 0 or the errno.
int WriteAllTo(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t wrote = write(fd, data.data(), data.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? errno : EIO;
    data.remove_prefix(static_cast<size_t>(wrote));
  }
  return 0;
}

}  // namespace

int ReplaceFileContents(const std::string& path, std::string_view content, uint32_t newAttributes) {
  // The directory part is "." for "x", "/" for "/x" and "/a" for "/a/x". The temporary file must
  // be there because rename cannot cross file systems.
  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat old;
  // A symbolic link is not a regular file, so replacing one uses `newAttributes` and takes nothing
  // from the file it points to.
  const bool hadOld = lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  uint32_t attributes = newAttributes;
  if (hadOld) {
    attributes = RecordAttributes(path, name) & (kAttrHidden | kAttrSystem | kAttrArchive);
    // R is taken from the owner's write bit; H, S and A come from the record.
    if (!(old.st_mode & S_IWUSR)) attributes |= kAttrReadOnly;
  }

  // A name of its own in the same directory. No dot begins it: a dot name
  // would be hidden by its name, and the attribute record not written.
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "~crvn-new-%ld-%u", static_cast<long>(getpid()), attempt);
    temporary = directory + "/" + suffix;
    // O_EXCL refuses a name that is taken, for instance by a leftover of an earlier process with
    // the same id, and the next number is tried.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = WriteAllTo(fd, content);
  if (error == 0 && hadOld) {
    // Mode and owner as before; an owner that cannot be given stays ours.
    if (fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (error == 0 && (old.st_uid != geteuid() || old.st_gid != getegid()))
      (void)fchown(fd, old.st_uid, old.st_gid);
  }
  // The data must be on the disk before the rename, or a crash could leave `path` naming an
  // incomplete file.
  if (error == 0 && fdatasync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    // The attributes go on before the name: the old file stays whole until
    // the new one is complete. Where they cannot be recorded the contents
    // still count more.
    (void)SetFileAttributes(temporary, attributes);
    if (rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  }
  if (error != 0) unlink(temporary.c_str());
  return error;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string ResolvedPath(const std::string& path) {
  // Names are peeled off the end until realpath succeeds. If /a/link leads to /b and holds no x,
  // "/a/link/x/y" collects "y", then "x/y", and gives "/b/x/y".
  std::string existing = path;
  std::string missing;
  for (;;) {
    if (char* resolved = realpath(existing.empty() ? "/" : existing.c_str(), nullptr)) {
      std::string result(resolved);
      free(resolved);
      if (!missing.empty() && result != "/") result += '/';
      return result + missing;
    }
    // A link that leads nowhere is a missing name as well.
    if (errno != ENOENT && errno != ENOTDIR) return {};
    while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
    const size_t slash = existing.rfind('/');
    if (slash == std::string::npos || existing.size() <= 1) return {};
    const std::string name = existing.substr(slash + 1);
    missing = missing.empty() ? name : name + "/" + missing;
    existing.resize(slash == 0 ? 1 : slash);
  }
}

bool IdentityOf(const std::string& path, FileIdentity& identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  // Inode numbers are unique only within one file system, so the device belongs to the identity.
  identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  FileIdentity first, second;
  // A file that cannot be reached is not the same as anything, even when both names are equal.
  return IdentityOf(a, first) && IdentityOf(b, second) && first == second;
}

}  // namespace crvn::platform
