#include "platform/volumes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace crvn::platform {

namespace {

// File systems whose blocks live elsewhere: their allocation unit says
// nothing about what a file takes.
bool IsNetworkFileSystem(long type) {
  static constexpr long kNetworkTypes[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x5346414F,  // AFS
      0x00C36400,  // Ceph
      0x01021997,  // 9P
  };
  for (long network : kNetworkTypes)
    if (type == network) return true;
  return false;
}

// udev writes a label's unsafe bytes as \xHH.
std::string DecodeLabel(const char* text) {
  std::string label;
  for (const char* p = text; *p;) {
    if (p[0] == '\\' && p[1] == 'x' && p[2] && p[3]) {
      const char hex[3] = {p[2], p[3], '\0'};
      char* end = nullptr;
      const long value = strtol(hex, &end, 16);
      if (end == hex + 2) {
        label.push_back(static_cast<char>(value));
        p += 4;
        continue;
      }
    }
    label.push_back(*p++);
  }
  return label;
}

// The label of the block device `device`, or "".
std::string DeviceLabel(dev_t device) {
  static constexpr const char* kLabels = "/dev/disk/by-label";
  DIR* labels = opendir(kLabels);
  if (!labels) return {};
  std::string found;
  while (const dirent* entry = readdir(labels)) {
    if (entry->d_name[0] == '.') continue;
    const std::string link = std::string(kLabels) + '/' + entry->d_name;
    struct stat target;
    if (stat(link.c_str(), &target) == 0 && S_ISBLK(target.st_mode) && target.st_rdev == device) {
      found = DecodeLabel(entry->d_name);
      break;
    }
  }
  closedir(labels);
  return found;
}

// The top directory of the file system that holds `directory` (absolute,
// links resolved): the last directory upwards on the same device.
std::string MountPointOf(std::string directory, dev_t device) {
  while (directory.size() > 1) {
    const size_t slash = directory.rfind('/');
    const std::string parent = slash == 0 ? "/" : directory.substr(0, slash);
    struct stat status;
    if (stat(parent.c_str(), &status) != 0 || status.st_dev != device) break;
    directory = parent;
  }
  return directory;
}

}  // namespace

int QueryVolume(const std::string& path, VolumeInfo& info) {
  info = VolumeInfo{};
  const char* name = path.empty() ? "." : path.c_str();
  struct statvfs space;
  struct statfs kind;
  struct stat status;
  if (statvfs(name, &space) != 0 || statfs(name, &kind) != 0 || stat(name, &status) != 0)
    return errno;
  info.network = IsNetworkFileSystem(static_cast<long>(kind.f_type));
  const uint64_t unit = space.f_frsize ? space.f_frsize : space.f_bsize;
  info.allocationUnit = info.network || unit == 0 ? -1 : static_cast<int64_t>(unit);
  info.freeBytes = static_cast<uint64_t>(space.f_bavail) * unit;
  info.totalBytes = static_cast<uint64_t>(space.f_blocks) * unit;
  info.unusedBytes = static_cast<uint64_t>(space.f_bfree) * unit;
  // Both halves of the id count: some file systems fill only one of them.
  const uint64_t id = space.f_fsid;
  info.serial = static_cast<uint32_t>(id ^ (id >> 32));
  info.label = DeviceLabel(status.st_dev);

  char* resolved = realpath(name, nullptr);
  if (resolved) {
    std::string directory(resolved);
    free(resolved);
    if (!S_ISDIR(status.st_mode)) {
      const size_t slash = directory.rfind('/');
      directory = slash == 0 ? "/" : directory.substr(0, slash);
    }
    info.mountPoint = MountPointOf(directory, status.st_dev);
  }
  return 0;
}

}  // namespace crvn::platform
