#pragma once
// Variable expansion: environment variables, batch parameters, internal
// variables and variable functions in a command's text.

#include <string>

namespace crvn {

// Expands the variable references of `text` in place. Returns 0, or an error
// code after the error was reported ("Variable loop" and others).
int ExpandVariables(std::string& text, int mode);

}  // namespace crvn
