// crvnkeep: keeps the shells' shared stores alive while no shell runs.
//
//   crvnkeep [-s TAG] NAME...
//
// Attaches to each named store that exists (missing ones are skipped),
// creates the sentinel (the semaphore TAG, "sentinel" when not given) and
// waits, detached from the terminal, until the sentinel is posted or SIGTERM
// arrives. Then it detaches from the stores, which removes those that no
// shell uses any more. SIGINT and SIGHUP are ignored so that the keeper
// survives the shell that started it.
//
// Exit codes: 0 ended by the sentinel or SIGTERM; 1 wrong usage, no store to
// keep or no sentinel; 2 a keeper runs already.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_spawn.h"
#include "platform/shared.h"

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitRunning = 2;

int Usage() {
  std::fputs("usage: crvnkeep [-s TAG] NAME...\n", stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace crvn::platform;
  IgnoreTerminalSignals();

  std::string tag(kSentinelTag);
  int first = 1;
  if (first < argc && std::string_view(argv[first]) == "-s") {
    if (first + 1 >= argc) return Usage();
    tag = argv[first + 1];
    first += 2;
  }
  if (first >= argc || argv[first][0] == '-') return Usage();

  std::vector<std::unique_ptr<SharedSegment>> stores;
  for (int index = first; index < argc; ++index) {
    auto store = SharedSegment::OpenExisting(argv[index]);
    if (store) {
      stores.push_back(std::move(store));
    } else if (errno != ENOENT) {
      std::fprintf(stderr, "crvnkeep: %s: %s\n", argv[index], std::strerror(errno));
    }
  }
  if (stores.empty()) {
    std::fputs("crvnkeep: no store to keep\n", stderr);
    return kExitUsage;
  }

  auto sentinel = KeeperSentinel::Create(tag);
  if (!sentinel) {
    if (errno == EEXIST) {
      std::fputs("crvnkeep: a keeper runs already\n", stderr);
      return kExitRunning;
    }
    std::fprintf(stderr, "crvnkeep: sentinel %s: %s\n", tag.c_str(), std::strerror(errno));
    return kExitUsage;
  }

  DetachFromTerminal();
  sentinel->Wait();
  return 0;  // the sentinel closes, then the stores detach
}
