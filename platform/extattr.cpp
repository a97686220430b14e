/*
 * Reads, writes, removes and sizes the user. attributes of files; callers give names without that
 * prefix and the functions by path put it on. Writing and removing go through one helper that
 * lends a read-only file its owner's write bit for a second try. Sizing lists a file's attribute
 * names and adds up names and values. It tries the calls relative to an open directory first and
 * turns to the path when they report ENOSYS, which a process-wide flag then remembers.
 */
#include "platform/extattr.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace crvn::platform {

int ReadExtendedAttribute(const std::string& path, const std::string& name, std::string& value) {
  const std::string full = "user." + name;
  value.clear();
  // The value may grow between asking its size and reading it: ask again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = getxattr(path.c_str(), full.c_str(), nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = getxattr(path.c_str(), full.c_str(), value.data(), value.size());
    if (got >= 0) {
      // The value may also have shrunk since it was measured, so the string is cut to the bytes
      // delivered.
      value.resize(static_cast<size_t>(got));
      return 0;
    }
    // ERANGE means the value outgrew the buffer: the loop measures it again, and after four such
    // rounds the caller gets ERANGE.
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

namespace {

// Runs `change` (0 or an errno); when the owner was refused because the file
// has no write bit, lends it the owner's write bit for one more try.
template <typename Change>
int WithOwnerWriteBit(const std::string& path, Change change) {
  int error = change();
  if (error != EACCES) return error;
  struct stat status;
  // With the write bit already set, the refusal has another cause that lending cannot cure, so the
  // first error stands.
  if (stat(path.c_str(), &status) != 0 || (status.st_mode & S_IWUSR) || S_ISLNK(status.st_mode))
    return error;
  // Keeps the set-id and sticky bits too, so the exact mode comes back: 0444 becomes 0644 for the
  // retry, then 0444 again.
  const mode_t mode = status.st_mode & 07777;
  if (chmod(path.c_str(), mode | S_IWUSR) != 0) return error;
  error = change();
  // Runs whether or not the retry worked. Its outcome is already held in `error`, so this call
  // cannot disturb it through errno.
  chmod(path.c_str(), mode);
  return error;
}

}  // namespace

int WriteExtendedAttribute(const std::string& path, const std::string& name,
                           const std::string& value) {
  const std::string full = "user." + name;
  return WithOwnerWriteBit(path, [&] {
    return setxattr(path.c_str(), full.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
  });
}

int RemoveExtendedAttribute(const std::string& path, const std::string& name) {
  const std::string full = "user." + name;
  return WithOwnerWriteBit(path, [&] {
    return removexattr(path.c_str(), full.c_str()) == 0 || errno == ENODATA ? 0 : errno;
  });
}

namespace {

constexpr long kGetxattratCall = 464;
constexpr long kListxattratCall = 465;
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
// Goes from false to true and is never reset; threads that find the call lacking at the same time
// store the same value.
std::atomic<bool> gNoXattrat{false};  // the records thread asks too

}  // namespace

ssize_t ListExtendedAttributesAt(int directoryFd, const char* name, char* buffer, size_t size) {
  if (gNoXattrat) {
    errno = ENOSYS;
    return -1;
  }
  const long listed = syscall(kListxattratCall, directoryFd, name, 0, buffer, size);
  if (listed < 0 && errno == ENOSYS) gNoXattrat = true;
  return listed;
}

ssize_t GetExtendedAttributeAt(int directoryFd, const char* name, const char* attribute,
                               void* buffer, size_t size) {
  if (gNoXattrat) {
    errno = ENOSYS;
    return -1;
  }
  XattrArgs args{reinterpret_cast<uint64_t>(buffer), static_cast<uint32_t>(size), 0};
  const long got = syscall(kGetxattratCall, directoryFd, name, 0, attribute, &args, sizeof args);
  // A sandbox that refuses calls it does not know answers EPERM: the paths
  // serve from then on.
  if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
    gNoXattrat = true;
    // EPERM is reported as ENOSYS too, so callers have one number to test before they turn to the
    // path.
    errno = ENOSYS;
  }
  return got;
}

namespace {

constexpr std::string_view kUserPrefix = "user.";
constexpr std::string_view kRecordName = "user.crvn.attrib";
constexpr std::string_view kMarkerName = "user.crvn.attrdir";

// The names' list of the file; -1 with errno (ENOSYS: no such call).
ssize_t ListNames(int directoryFd, const std::string& name, const std::string& path, char* buffer,
                  size_t size) {
  if (directoryFd >= 0) {
    const ssize_t listed = ListExtendedAttributesAt(directoryFd, name.c_str(), buffer, size);
    // Other failures go back as they are; ERANGE, for one, tells the caller to bring a larger
    // buffer.
    if (listed >= 0 || errno != ENOSYS) return listed;
  }
  return size == 0 ? listxattr(path.c_str(), nullptr, 0) : listxattr(path.c_str(), buffer, size);
}

ssize_t ValueSize(int directoryFd, const std::string& name, const std::string& path,
                  const std::string& attribute) {
  if (directoryFd >= 0) {
    const ssize_t size =
        GetExtendedAttributeAt(directoryFd, name.c_str(), attribute.c_str(), nullptr, 0);
    if (size >= 0 || errno != ENOSYS) return size;
  }
  return getxattr(path.c_str(), attribute.c_str(), nullptr, 0);
}

}  // namespace

uint32_t ExtendedAttributeSizeAt(int directoryFd, const std::string& name,
                                 const std::string& path) {
  // Most files have no list or a short one: one call reads it.
  char small[512];
  std::string large;
  ssize_t length = ListNames(directoryFd, name, path, small, sizeof small);
  const char* names = small;
  if (length < 0 && errno == ERANGE) {
    const ssize_t needed = ListNames(directoryFd, name, path, nullptr, 0);
    if (needed <= 0) return 0;
    large.resize(static_cast<size_t>(needed));
    length = ListNames(directoryFd, name, path, large.data(), large.size());
    names = large.data();
  }
  // A list that could not be read, or that grew again after it was measured, counts as size 0.
  if (length <= 0) return 0;
  uint64_t total = 0;
  for (size_t start = 0; start < static_cast<size_t>(length);) {
    // Each name ends with a NUL. strnlen keeps the scan inside the bytes returned, and the + 1
    // below steps over the NUL.
    const std::string_view attribute(names + start, strnlen(names + start, length - start));
    start += attribute.size() + 1;
    if (attribute.substr(0, kUserPrefix.size()) != kUserPrefix || attribute == kRecordName ||
        attribute == kMarkerName)
      continue;
    const ssize_t value = ValueSize(directoryFd, name, path, std::string(attribute));
    // An attribute user.note with a value of 10 bytes adds 4 + 10 = 14. One whose value cannot be
    // sized adds its name alone.
    total += attribute.size() - kUserPrefix.size() + (value > 0 ? static_cast<uint64_t>(value) : 0);
  }
  return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

}  // namespace crvn::platform
