#pragma once
// Named extended attributes of a file: the user. attributes that hold what
// the shell keeps beside a file (its description in .SUBJECT, for one).

#include <string>

namespace crvn::platform {

// Reads the attribute `name` (the part after "user.") of `path` into
// `value`. Returns 0, ENODATA when the file has none of that name, or another
// errno.
int ReadExtendedAttribute(const std::string& path, const std::string& name, std::string& value);

}  // namespace crvn::platform
