/*
 * Goes through the environment in a fixed order, a chosen plug-in, then Wayland, then X11, and
 * stops at the first that settles the answer. A Wayland socket only has to exist, while a local X
 * server must accept a trial connection, which is closed again at once.
 */
#include "platform/display.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace crvn::platform {

bool DisplayReachable() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) return true;
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
    std::string path = wayland;
    if (path.front() != '/') {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      path = std::string(runtime ? runtime : "") + "/" + wayland;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const std::string_view name = display;
  if (name.front() != ':') return true;  // host:n — let the toolkit try
  // For ":0.1" the dot is at 2, so one character is taken and the number is "0"; without a dot the
  // count is huge and substr takes the rest.
  const std::string number(name.substr(1, name.find('.') - 1));
  const std::string path = "/tmp/.X11-unix/X" + number;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool reached = false;
  // The abstract name first (what servers listen on today), then the file.
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path)) break;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // Every byte the length covers belongs to an abstract name, so the zeros after the path must
    // stay outside it.
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      reached = true;
      break;
    }
  }
  close(fd);
  return reached;
}

}  // namespace crvn::platform
