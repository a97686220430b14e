#pragma once
// What the variable functions (shell/vars) reach above their layer: the
// file-selection engine, the descriptions and the conditions through their
// service table (shell/vars/function_services.h). InstallInterpreter puts
// them in place.

namespace crvn {

void InstallFunctionServices();

}  // namespace crvn
