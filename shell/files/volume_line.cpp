#include "shell/files/volume_line.h"

#include "shell/base/format.h"

namespace crvn {

std::string VolumeLine(const platform::VolumeInfo& volume) {
  std::string line;
  FormatText(line, " Volume in %s is %-12s", volume.mountPoint,
             volume.label.empty() ? std::string("unlabeled") : volume.label);
  if (volume.serial != 0) {
    std::string piece;
    FormatText(piece, "   Serial number is %04x:%04x", volume.serial >> 16, volume.serial & 0xFFFF);
    line += piece;
  }
  return line;
}

}  // namespace crvn
