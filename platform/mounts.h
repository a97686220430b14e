#pragma once
// What the mount table tells of the file system that holds a path: its
// type, where it comes from, and whether it is a network file system, a
// removable medium or a CD or DVD. The disk functions take a path where the
// design takes a drive letter and answer from here.
//
// The table is /proc/self/mountinfo: the mount whose mount point is the
// longest leading part of the path (links resolved) holds it, and of two
// mounts on the same point the later one. Whether a medium is removable is
// the block device's own flag in /sys (a partition asks its disk).

#include <cstdint>
#include <string>

namespace crvn::platform {

struct MountFacts {
  std::string mountPoint;
  std::string type;    // "ext4", "tmpfs", "nfs4", "fuse.sshfs", ...
  std::string source;  // the device or the network name
  bool remote = false;
  bool removable = false;
  bool cdrom = false;  // ISO 9660 or UDF
};

// Fills `facts` for the file system of `path` ("" is the current
// directory). Returns 0 or the errno (ENOENT for a path that is not there).
int QueryMount(const std::string& path, MountFacts& facts);

// The memory programs can still have without swapping (MemAvailable), in
// bytes; false when the system does not say.
bool AvailableMemory(uint64_t& bytes);

}  // namespace crvn::platform
