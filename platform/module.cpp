/*
 * Unresolved symbols make the load itself fail, and a null module yields a null symbol.
 */
#include "platform/module.h"

#include <dlfcn.h>

namespace crvn::platform {

void* LoadModule(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* ModuleSymbol(void* module, const char* name) {
  return module ? dlsym(module, name) : nullptr;
}

}  // namespace crvn::platform
