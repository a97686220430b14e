#pragma once
// BeginLIBPATH and EndLIBPATH: pseudo-variables kept by libhvos2dll.so, which
// the shell loads on first use and binds by ordinal.

#include <optional>
#include <string>
#include <string_view>

namespace crvn {

enum class LibPathPart { Begin = 1, End = 2 };

// The part named by a variable name (BeginLIBPATH, EndLIBPATH), if any.
std::optional<LibPathPart> LibPathPartOf(std::string_view name);
// The value, or nothing when it is empty or the library cannot be loaded.
std::optional<std::string> QueryExtLibPath(LibPathPart part);
// 0, or 2 after reporting that the library is not loaded or refused.
int SetExtLibPath(LibPathPart part, std::string_view value);

}  // namespace crvn
