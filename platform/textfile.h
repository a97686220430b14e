#pragma once
// Opening the files whose bytes a text search reads from start to end.
//
// A search over a tree meets more than regular files: a FIFO would hold the
// open until some writer came, a device could give bytes without end. The
// file is therefore opened without waiting and looked at before a byte is
// read; anything but a regular file is closed again and left out.

#include <cstdint>
#include <string>

namespace crvn::platform {

struct SearchFile {
  int fd = -1;       // -1 when the name is no regular file
  int64_t size = 0;  // the size when opened
};

// Opens `name` in the directory open as `directoryFd` (-1: `name` is a
// path of its own) for reading, links followed. Returns 0 (file.fd is -1
// for anything but a regular file) or the errno of the failure.
int OpenSearchFile(int directoryFd, const std::string& name, SearchFile& file);

}  // namespace crvn::platform
