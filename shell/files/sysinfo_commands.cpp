// VOL, FREE, MEMORY, VERIFY, PATH, DPATH and PROMPT.
//
// There are no drives on Linux: VOL and FREE take paths and tell of the
// file system that holds each (the current directory's without one); MEMORY
// tells of the machine's memory and swap areas and of the shell's own lists.

#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/sysinfo.h"
#include "platform/volumes.h"
#include "shell/base/arguments.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/files/copy_engine.h"
#include "shell/files/handlers.h"
#include "shell/files/volume_line.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"
#include "shell/stores/varlist.h"

namespace crvn {

namespace {

// The paths of the arguments, or the current directory.
std::vector<std::string> PathArguments() {
  const std::string text(CurrentArgumentText());
  std::vector<std::string> paths;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string word = GetArgument(text, index, 0, &found);
    if (!found) break;
    StripQuotes(word);
    paths.push_back(std::move(word));
  }
  if (paths.empty()) paths.push_back(".");
  return paths;
}

// The volume of `typed`, or a report (2).
int VolumeOf(const std::string& typed, platform::VolumeInfo& volume) {
  // "d:" as users of drive letters type it: Linux has no drives.
  if (typed.size() == 2 && typed[1] == ':') return ReportError(platform::kErrorInvalidDrive, typed);
  const std::optional<std::string> full = FullPath(typed, false);
  if (!full) return 2;
  if (const int error = platform::QueryVolume(*full, volume))
    return ReportError(platform::Os2ErrorFromErrno(error), *full);
  return 0;
}

int ListFreeBytes(const VarList& list, const char* name) {
  const size_t committed = list.committed ? *list.committed : 0;
  const size_t used = list.data ? list.Used() : 0;
  PrintOut("\n%15Lu bytes total %s\n", static_cast<uint64_t>(committed), name);
  PrintOut("%15Lu bytes free\n", static_cast<uint64_t>(committed > used ? committed - used : 0));
  return 0;
}

// PATH, DPATH and PROMPT: the variable of the command's name.
int SetOrShow(std::string_view name, std::string_view strip, bool showWhenEmpty) {
  std::string_view text = CurrentArgumentText();
  const size_t first = text.find_first_not_of(strip);
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  const std::string_view typed = TrimBlanks(CurrentArgumentText());
  if (typed.empty() && showWhenEmpty) {
    const std::optional<std::string> value = GetEnvironmentValue(name);
    if (!value) {
      PrintOut("No %s\n", name);
      return 0;
    }
    PrintOut("%s=%s\n", name, *value);
    return 0;
  }
  // Linux names are case-sensitive: a path list is kept as typed.
  std::string entry(name);
  entry += '=';
  entry += text;
  return SetEnvironmentVariable(entry, Environment());
}

}  // namespace

int CmdVol(int, char**) {
  int result = 0;
  for (const std::string& path : PathArguments()) {
    platform::VolumeInfo volume;
    if (VolumeOf(path, volume) != 0) {
      result = 2;
      continue;
    }
    PrintOut("%s\n", VolumeLine(volume));
  }
  return result;
}

int CmdFree(int, char**) {
  int result = 0;
  for (const std::string& path : PathArguments()) {
    platform::VolumeInfo volume;
    if (VolumeOf(path, volume) != 0) {
      result = 2;
      continue;
    }
    PrintOut("\n%s\n\n", VolumeLine(volume));
    PrintOut("%15Lq bytes total disk space\n", static_cast<int64_t>(volume.totalBytes));
    PrintOut("%15Lq bytes used\n", static_cast<int64_t>(volume.totalBytes - volume.unusedBytes));
    PrintOut("%15Lq bytes free\n", static_cast<int64_t>(volume.unusedBytes));
    // What an ordinary user may still use: the superuser's reserve left out.
    PrintOut("%15Lq bytes available\n", static_cast<int64_t>(volume.freeBytes));
  }
  return result;
}

int CmdMemory(int, char**) {
  platform::MemoryInfo memory;
  if (!platform::QueryMemory(memory))
    return ReportError(platform::kErrorFileNotFound, "/proc/meminfo");
  PrintOut("\n%15Lu bytes total physical RAM\n", memory.totalBytes);
  PrintOut("%15Lu bytes available RAM\n", memory.availableBytes);
  PrintOut("%15Lu bytes free RAM\n", memory.freeBytes);
  for (const platform::SwapArea& area : platform::SwapAreas()) {
    PrintOut("\n%15Lu bytes total swap (%s)\n", area.sizeBytes, area.name);
    PrintOut("%15Lu bytes free\n", area.sizeBytes - std::min(area.usedBytes, area.sizeBytes));
  }
  ListFreeBytes(Environment(), "environment");
  ListFreeBytes(AliasList(), "alias");
  PrintOut("\n%15Lu bytes total history\n", static_cast<uint64_t>(gOptions->History));
  return 0;
}

int CmdVerify(int, char**) {
  const std::string_view text = TrimBlanks(CurrentArgumentText());
  if (text.empty()) {
    PrintOut("VERIFY is %s\n", gVerifyWrites ? "ON" : "OFF");
    return 0;
  }
  const int state = ParseOnOff(text);
  if (state < 0) return ShowUsage("[ON | OFF]");
  gVerifyWrites = state == 1;
  return 0;
}

int CmdPath(int, char**) { return SetOrShow("PATH", " \t=", true); }
int CmdDpath(int, char**) { return SetOrShow("DPATH", " \t;=", true); }
int CmdPrompt(int, char**) { return SetOrShow("PROMPT", " \t=", false); }

}  // namespace crvn
