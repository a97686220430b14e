#pragma once
// What the variable functions (shell/vars) reach above their layer: the
// file-selection engine, the descriptions and the conditions through their
// service table (shell/vars/function_services.h), and the nested and
// captured runs of command lines through the interpreter's calls
// (shell/base/interpreter.h). InstallInterpreter puts them in place.

#include <string>
#include <string_view>

namespace crvn {

void InstallFunctionServices();

// ExecuteNestedLine and CaptureLineOutput (shell/base/interpreter.h).
int ExecuteNestedLineInInterpreter(std::string_view text);
int CaptureLineOutputInInterpreter(std::string_view text, std::string& output, size_t limit);

}  // namespace crvn
