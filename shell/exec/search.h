#pragma once
// The program search: the file that a command word names.
//
// In each directory searched the exact name comes first: an executable
// regular file, or a regular file whose extension is a batch file's (.btm,
// .cmd, .bat) or an associated one (an environment variable ".ext=program"
// names the program that opens such files): those need no execute bit. Then
// the name with .btm, .cmd and .bat, then with each associated extension.
//
// A name with a directory part (a '/' or '\') or a dot run ("...") is
// searched only there. Any other name is searched in the current directory
// and then along the path list (PATH, its entries separated by ':' or ';'),
// except that a list holding "." (or an empty entry, which means the same)
// searches the current directory only at that place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

struct ProgramSearch {
  std::string found;     // the full name of what runs, empty when nothing does
  std::string refused;   // the first name that is there but cannot run
  int refusedError = 0;  // why (an errno: EACCES for a file without an execute bit or a directory)
};

// Searches `name` along `pathList` (PATH when none is given).
ProgramSearch SearchExecutable(std::string_view name,
                               std::optional<std::string_view> pathList = std::nullopt);

// The program associated with a file name's extension (".txt=program"), if any.
std::optional<std::string> AssociationOf(std::string_view fileName);

// True for the extensions the shell's batch interpreter runs.
bool IsBatchFileName(std::string_view fileName);

}  // namespace crvn
