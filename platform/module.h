#pragma once
// Loading shared libraries at run time.

#include <string>

namespace crvn::platform {

// Loads the library at `path` (or by name through the system's search when
// it has no slash); nullptr when it cannot be loaded.
void* LoadModule(const std::string& path);
void* ModuleSymbol(void* module, const char* name);

// Sets `function` to the symbol `name` of `module`; false when it has none.
template <typename Function>
bool ResolveSymbol(void* module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(ModuleSymbol(module, name));
  return function != nullptr;
}

}  // namespace crvn::platform
