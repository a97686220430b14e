/*
 * Answers questions about mounts and memory from the text files Linux offers under /proc and /sys.
 * QueryMount resolves a path, picks the innermost mount that holds it from the mount table, and
 * derives from that line whether the mount is remote, optical or removable. AvailableMemory is
 * independent of it and reads a single figure.
 */
#include "platform/mounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace crvn::platform {

namespace {

// The table writes blanks, tabs, line ends and backslashes in names as
// three octal digits after a backslash.
std::string Unoctal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // For \040 the digits give 0, 32 and 0, together 32, a blank. A first digit of at most 3 keeps
    // the value within one byte; an incomplete sequence is copied unchanged.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
      out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                               (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The fields are views into `line` and hold only as long as its buffer does. Repeated blanks yield
// no empty fields.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = line.find(' ', at);
    const size_t stop = end == std::string_view::npos ? line.size() : end;
    if (stop > at) fields.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return fields;
}

// `path` lies on the mount point `point`.
bool Below(const std::string& path, const std::string& point) {
  // The root needs its own case because it already ends in a slash. For other points the next
  // character is checked, so /mnt holds /mnt/usb but not /mntx.
  if (point == "/") return true;
  return path.compare(0, point.size(), point) == 0 &&
         (path.size() == point.size() || path[point.size()] == '/');
}

bool IsRemoteType(std::string_view type, std::string_view source) {
  static constexpr std::string_view kRemote[] = {
      "nfs",
      "nfs4",
      "cifs",
      "smb3",
      "smbfs",
      "ncpfs",
      "9p",
      "afs",
      "ceph",
      "coda",
      "glusterfs",
      "lustre",
      "davfs",
      "fuse.sshfs",
      "fuse.rclone",
      "fuse.s3fs",
      "fuse.davfs2",
      "fuse.glusterfs",
      "fuse.gvfsd-fuse",
  };
  for (std::string_view remote : kRemote)
    if (type == remote) return true;
  // Other FUSE file systems of a network name ("host:/path", "//host/share").
  return type.substr(0, 5) == "fuse." &&
         (source.substr(0, 2) == "//" || source.find(":/") != std::string_view::npos);
}

// The removable flag of the block device major:minor (a partition's disk).
bool IsRemovableDevice(unsigned major, unsigned minor) {
  // Major 0 marks file systems without a block device behind them.
  if (major == 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major, minor);
  char* resolved = realpath(link, nullptr);
  if (!resolved) return false;
  std::string device(resolved);
  free(resolved);
  // Only the whole disk has the flag. Resolving the link gave the real directory, so for a
  // partition such as .../sdb/sdb1 cutting the last part leads to .../sdb.
  if (access((device + "/partition").c_str(), F_OK) == 0)
    device = device.substr(0, device.rfind('/'));
  FILE* flag = std::fopen((device + "/removable").c_str(), "re");
  if (!flag) return false;
  const int c = std::fgetc(flag);
  std::fclose(flag);
  return c == '1';
}

}  // namespace

// Returns 0 or an errno value; after a failure `facts` holds its defaults.
int QueryMount(const std::string& path, MountFacts& facts) {
  facts = MountFacts{};
  // Links are followed, so the answer concerns the place a link leads to, and the path must exist.
  char* resolved = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!resolved) return errno;
  const std::string where(resolved);
  free(resolved);

  FILE* table = std::fopen("/proc/self/mountinfo", "re");
  if (!table) return errno;
  char* line = nullptr;
  size_t capacity = 0;
  bool found = false;
  unsigned major = 0, minor = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, table)) > 0) {
    std::string_view text(line, static_cast<size_t>(length));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const std::vector<std::string_view> fields = Fields(text);
    // id parent major:minor root point options [tags...] - type source options
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // The number of tags varies, hence the search for the dash. In "36 35 8:1 / /mnt rw shared:1 -
    // ext4 /dev/sda1 rw" it is field 7, with the type in 8 and the source in 9.
    if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
    std::string point = Unoctal(fields[4]);
    // The longest point wins: for /home/a, /home replaces /. At equal length the later line wins,
    // as when one mount covers another.
    if (!Below(where, point) || (found && point.size() < facts.mountPoint.size())) continue;
    found = true;
    facts.mountPoint = std::move(point);
    facts.type = Unoctal(fields[dash + 1]);
    facts.source = Unoctal(fields[dash + 2]);
    // An unreadable number becomes 0:0, which IsRemovableDevice answers with false.
    if (std::sscanf(std::string(fields[2]).c_str(), "%u:%u", &major, &minor) != 2)
      major = minor = 0;
  }
  free(line);
  std::fclose(table);
  if (!found) return ENOENT;
  facts.remote = IsRemoteType(facts.type, facts.source);
  facts.cdrom = facts.type == "iso9660" || facts.type == "udf";
  facts.removable = facts.cdrom || IsRemovableDevice(major, minor);
  return 0;
}

bool AvailableMemory(uint64_t& bytes) {
  FILE* info = std::fopen("/proc/meminfo", "re");
  if (!info) return false;
  char line[256];
  bool found = false;
  while (std::fgets(line, sizeof line, info)) {
    unsigned long long kilobytes = 0;
    // The figure is in units of 1024 bytes: 2048 gives 2097152. Without this line in the file
    // `bytes` stays untouched.
    if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
      bytes = static_cast<uint64_t>(kilobytes) * 1024;
      found = true;
      break;
    }
  }
  std::fclose(info);
  return found;
}

}  // namespace crvn::platform
