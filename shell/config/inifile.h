#pragma once
// Reading the INI file: sections, comments, nested Include files, and the
// report of every refused line. Each line goes through ApplyDirective.

#include <string>

namespace crvn {

// Reads one file into the live options; false when it cannot be opened. A
// leading @ is dropped and the name made absolute; on success it becomes the
// INI file in use.
bool ReadIniFile(const std::string& name);

}  // namespace crvn
