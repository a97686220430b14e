/*
 * The type check uses fstat on the open descriptor, so the file checked is the very one the caller
 * reads.
 */
#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace crvn::platform {

int OpenSearchFile(int directoryFd, const std::string& name, SearchFile& file) {
  file = SearchFile{};
  const int fd = openat(directoryFd < 0 ? AT_FDCWD : directoryFd, name.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    // close may change errno, so the error is saved first.
    const int error = errno;
    close(fd);
    return error;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    return 0;
  }
  // The whole file is read once, in order.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Ownership of fd passes to the caller here.
  file.fd = fd;
  file.size = static_cast<int64_t>(status.st_size);
  return 0;
}

}  // namespace crvn::platform
