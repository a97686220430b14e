#pragma once
// Variable functions: %@name[arguments]. Variable expansion cuts out the name
// and the (already expanded) argument text and asks CallVariableFunction for
// the result, which it inserts into the line.

#include <string>
#include <string_view>

namespace crvn {

// The result is inserted as it is, not scanned again for variables.
constexpr int kNoRescan = -6666;
// The name is no function: variable expansion reports system error 1.
constexpr int kUnknownFunction = 1;

// Whether the functions that create or change files (@FILEOPEN for writing,
// @UNIQUE, @EAWRITE) may do so; when not, they are refused as access
// denied. A fuzz target that cannot confine the shell to a scratch
// directory switches it off.
extern bool gFunctionsMayChangeFiles;

// Closes what the functions keep open between calls (the handles of
// @FILEOPEN, the search of @FINDFIRST), for a program that runs many shells'
// worth of input in one process (the fuzz targets).
void CloseFunctionFiles();

// Calls the function `name` (ASCII case ignored) with `arguments`; its result
// goes to `result`. Returns 0 (the result is scanned again for variables),
// kNoRescan, a positive message or system error number for the caller to
// report with the reference text, or a negative result (-2: an error was
// already reported).
int CallVariableFunction(std::string_view name, std::string_view arguments, std::string& result);

}  // namespace crvn
