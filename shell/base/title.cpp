/*
 * Works out the shell's title from a name or from the saved and default titles, and passes it to
 * the front end. gShell.currentTitle remembers the last title set, so an unchanged one is not sent
 * again. RunBatchFile also copies it into each new frame as the saved title.
 */
#include "shell/base/title.h"

#include <string>

#include "platform/files.h"
#include "shell/base/batch_context.h"
#include "shell/base/country.h"
#include "shell/base/frontend.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"

namespace crvn {

namespace {
constexpr size_t kTitleLimit = 60;
}  // namespace

void SetShellTitle(std::optional<std::string_view> text) {
  // A transient shell leaves the title of whatever started it alone.
  if (gShell.transient) return;
  std::string title;
  if (text) {
    std::string_view name = *text;
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    title = platform::FileNameOf(name).substr(0, kTitleLimit);
    if (BatchActive() && EqualsNoCase(*text, CurrentBatch().Name()))
      for (char& c : title)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  } else {
    // Built on first need, then kept in gShell for later calls.
    if (gShell.defaultTitle.empty()) gShell.defaultTitle = ProductCaption().substr(0, kTitleLimit);
    // Empty when no batch file is running, which selects the default.
    const std::string_view saved = CurrentBatch().SavedTitle();
    title = !saved.empty() ? std::string(saved.substr(0, kTitleLimit)) : gShell.defaultTitle;
  }
  if (title == gShell.currentTitle) return;
  gShell.currentTitle = title;
  ActiveFrontEnd().SetTitle(title);
}

}  // namespace crvn
