#pragma once
// The brief help of the internal commands: the text that `command /?` shows.
//
// Each text is a one-line description, a blank line, the usage line
// ("Usage : NAME ...") and one line per switch or argument form. Every line
// ends with a line feed; the texts are plain ASCII.

#include <string_view>

namespace crvn {

struct BriefHelpRow {
  std::string_view name;
  std::string_view text;
};

// One row per internal command, in the command table's order (sorted by name, ignoring case).
extern const BriefHelpRow kBriefHelp[103];

// The brief help for a command name (ASCII case ignored), or an empty view.
std::string_view BriefHelpFor(std::string_view name);

}  // namespace crvn
