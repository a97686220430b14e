#pragma once
// The shell's title: the window's caption, or the terminal's title.

#include <optional>
#include <string_view>

namespace crvn {

// Sets the title from `text` (its file-name part, at most 60 characters), or
// without a text restores the default title (the running batch file's saved
// title, else the product caption).
void SetShellTitle(std::optional<std::string_view> text);

}  // namespace crvn
