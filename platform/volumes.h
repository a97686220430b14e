#pragma once
// The file system that holds a path: what DIR's header and footer, FREE and
// the disk functions tell of it.
//
// A Linux path has no drive letter; the file system is named by its mount
// point. The label is the one the block device carries (udev publishes it
// under /dev/disk/by-label), the serial number is the file system id, the
// allocation unit and the free bytes come from statvfs. Network and FUSE
// file systems know no allocation unit: it is -1 there.

#include <cstdint>
#include <string>

namespace crvn::platform {

struct VolumeInfo {
  std::string mountPoint;  // the top directory of the file system
  std::string label;       // "" when the device has none (or none can be read)
  uint32_t serial = 0;     // from the file system id; 0 when it has none
  int64_t allocationUnit = -1;
  uint64_t freeBytes = 0;  // available to an ordinary user
  uint64_t totalBytes = 0;
  uint64_t unusedBytes = 0;  // free, the blocks kept for the superuser included
  bool network = false;      // NFS, SMB/CIFS, FUSE and the like
};

// Fills `info` for the file system of `path`. Returns 0 or the errno.
int QueryVolume(const std::string& path, VolumeInfo& info);

}  // namespace crvn::platform
