// The prompt: the PROMPT variable with its $ codes.

#include <string>

#include "platform/files.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/output.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/files/navigation.h"
#include "shell/interp/shell.h"
#include "shell/stores/environment.h"
#include "shell/vars/dates.h"

namespace crvn {

namespace {

// The time without seconds ("%2u%c%02u" and the mark of a 12-hour time).
std::string TimeWithoutSeconds(int clock) {
  std::string time = FormatTime(clock);
  std::string shortTime = time.substr(0, 5);
  if (time.size() > 8) shortTime += time.substr(8);
  return shortTime;
}

}  // namespace

std::string ExpandPromptCodes(std::string_view prompt) {
  std::string out;
  for (size_t i = 0; i < prompt.size(); ++i) {
    const char c = prompt[i];
    if (c != '$' || i + 1 >= prompt.size()) {
      out += c;  // a $ at the very end is printed
      continue;
    }
    const char code = prompt[++i];
    switch (code) {
      case 'a':
      case 'A': out += '&'; break;
      case 'b':
      case 'B': out += '|'; break;
      case 'c':
      case 'C': out += '('; break;
      case 'D': out += FormatLongDate(0); break;
      case 'd': out += FormatLongDate(0).substr(0, 4) + FormatLongDate(1); break;
      case 'e':
      case 'E': out += '\x1b'; break;
      case 'f':
      case 'F': out += ')'; break;
      case 'g':
      case 'G': out += '>'; break;
      case 'h':
      case 'H': out += "\b \b"; break;
      case 'l':
      case 'L': out += '<'; break;
      case 'M': out += TimeWithoutSeconds(0); break;
      case 'm': out += TimeWithoutSeconds(1); break;
      case 'n':
      case 'N':
        break;  // no drive letters
      // Directories are shown as stored: another case names another file.
      case 'p':
      case 'P': out += platform::CurrentDirectoryShown(); break;
      case 'q':
      case 'Q': out += '='; break;
      case 'r':
      case 'R': out += std::to_string(gShell.ErrorLevel); break;
      case 's':
      case 'S': out += ' '; break;
      case 'T': out += FormatTime(0); break;
      case 't': out += FormatTime(1); break;
      case 'v':
      case 'V': out += SystemVersionText(); break;
      case 'x':
      case 'X':
        // $Xd: names a drive: there are none, so it shows nothing.
        if (i + 2 < prompt.size() && prompt[i + 2] == ':' && (prompt[i + 1] | 0x20) >= 'a' &&
            (prompt[i + 1] | 0x20) <= 'z') {
          i += 2;
        } else {
          out += platform::CurrentDirectoryShown();
        }
        break;
      case 'z':
      case 'Z': out += std::to_string(gOptions->ShellNumber); break;
      case '_': out += '\n'; break;
      case '+': out.append(DirectoryStackDepth(), '+'); break;  // one per PUSHD entry
      case '$': out += '$'; break;
      default: break;  // $I and unknown codes print nothing
    }
  }
  return out;
}

void ShowPrompt() {
  const std::optional<std::string> prompt = GetEnvironmentValue("PROMPT");
  PutText(ExpandPromptCodes(prompt ? *prompt : "[$p]"));
}

}  // namespace crvn
