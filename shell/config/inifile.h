#pragma once
// Reading the INI file: sections, comments, nested Include files, and the
// report of every refused line. Each line goes through ApplyDirective.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crvn {

// Reads one file into the live options; false when it cannot be opened. A
// leading @ is dropped and the name made absolute; on success it becomes the
// INI file in use.
bool ReadIniFile(const std::string& name);

// The `key=value` lines of one section of an INI file (the header compared
// ignoring case, blanks and tabs inside the brackets ignored), in order;
// blanks around keys and values removed, comments and empty lines skipped.
// Empty when the file or the section is missing.
std::vector<std::pair<std::string, std::string>> ReadIniSection(const std::string& file,
                                                                std::string_view section);

// Puts `key=value` into `section` of the INI file in use (the one start-up
// read or will create): an existing line of the key is replaced where it
// stands, a new key goes after the last entry of its section, a missing
// section is added at the end. Every value the shell writes back (the
// window's place, the bars, the fonts) goes through here. false when the
// file cannot be written (errno says why); nothing is changed then.
bool WriteIniValue(std::string_view section, std::string_view key, std::string_view value);

}  // namespace crvn
