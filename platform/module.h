#pragma once
// Loading shared libraries at run time.

#include <string>

namespace crvn::platform {

// Loads the library at `path` (or by name through the system's search when
// it has no slash); nullptr when it cannot be loaded.
void* LoadModule(const std::string& path);
void* ModuleSymbol(void* module, const char* name);

}  // namespace crvn::platform
