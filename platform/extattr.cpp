#include "platform/extattr.h"

#include <sys/xattr.h>

#include <cerrno>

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
      value.resize(static_cast<size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

}  // namespace crvn::platform
