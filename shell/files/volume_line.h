#pragma once
// The volume line of DIR, VOL and FREE: " Volume in /home is unlabeled
// Serial number is 1A2B:3C4D", the file system named by its mount point.

#include <string>

#include "platform/volumes.h"

namespace crvn {

std::string VolumeLine(const platform::VolumeInfo& volume);

}  // namespace crvn
