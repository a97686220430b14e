#pragma once
// Line execution: a line of text becomes executed commands.

#include <string>
#include <string_view>

namespace crvn {

// ExecuteLine mode bits.
constexpr int kLineInteractive = 0x01;  // typed at the prompt
constexpr int kLineFromBatch = 0x02;    // read from a batch file

// Executes one line; returns the result of the last command (3 after a break).
int ExecuteLine(std::string_view text, int mode);
// Runs one command; `rest` is the remainder of its line.
int ExecuteCommand(std::string& command, std::string_view rest);

}  // namespace crvn
