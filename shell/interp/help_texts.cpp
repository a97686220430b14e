// Finding a brief help text by name (see help_texts.h).

#include "shell/interp/help_texts.h"

#include <iterator>

#include "shell/base/ascii.h"

namespace crvn {

namespace {

// Every row has an upper-case name and a text, and the names are unique and
// in the table's order, so that BriefHelpFor can bisect.
constexpr bool TableIsWellFormed() {
  for (size_t i = 0; i < std::size(kBriefHelp); ++i) {
    const BriefHelpRow& row = kBriefHelp[i];
    if (row.name.empty() || row.text.empty()) return false;
    for (char c : row.name) {
      if (c >= 'a' && c <= 'z') return false;
    }
    if (i > 0 && CompareNoCase(kBriefHelp[i - 1].name, row.name) >= 0) return false;
  }
  return true;
}

static_assert(TableIsWellFormed(), "brief help names must be upper case, unique and sorted");

}  // namespace

std::string_view BriefHelpFor(std::string_view name) {
  size_t low = 0;
  size_t high = std::size(kBriefHelp);
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = CompareNoCase(name, kBriefHelp[middle].name);
    if (order == 0) return kBriefHelp[middle].text;
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return {};
}

}  // namespace crvn
