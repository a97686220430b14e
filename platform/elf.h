#pragma once
// What a program file is, read from its first bytes: an ELF program and the
// libraries it needs (its dynamic section's DT_NEEDED names), or a script
// and its interpreter line.

#include <string>
#include <vector>

namespace crvn::platform {

// The libraries an ELF program names as needed, in its order; empty for
// anything else (a script, a static program, a file that cannot be read).
std::vector<std::string> NeededLibraries(const std::string& path);

// The interpreter line of a script ("#!/bin/sh -e" gives "/bin/sh -e"
// without the "#!"), or "" when the file does not begin with "#!".
std::string InterpreterLine(const std::string& path);

}  // namespace crvn::platform
