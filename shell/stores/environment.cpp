#include "shell/stores/environment.h"

#include <string>

#include "platform/process.h"

namespace crvn {

// The shell keeps its environment in upper-case names; the process
// environment it started with is read through the platform.
std::optional<std::string> GetEnvironmentValue(std::string_view name) {
  std::string key(name);
  if (const char* value = platform::ProcessEnv(key.c_str())) return std::string(value);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (const char* value = platform::ProcessEnv(key.c_str())) return std::string(value);
  return std::nullopt;
}

}  // namespace crvn
