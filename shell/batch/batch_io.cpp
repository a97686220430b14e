// TEXT, PAUSE, BEEP and DELAY: the batch commands that show text, wait for
// the user or for the time to pass, and sound tones.

#include <algorithm>
#include <cstdint>
#include <string>

#include "shell/base/arguments.h"
#include "shell/base/format.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/batch/batch.h"
#include "shell/batch/frames.h"
#include "shell/batch/handlers.h"
#include "shell/config/options.h"
#include "shell/console/console_keys.h"
#include "shell/console/keys.h"

namespace crvn {

namespace {

constexpr std::string_view kPauseText = "Press any key when ready...";
// BEEP counts its durations in clock ticks.
constexpr uint32_t kMillisecondsPerTick = 54;
// Frequencies below this are rests.
constexpr uint32_t kLowestTone = 37;
// The longest single wait handed to the front end; longer ones are repeated.
constexpr int64_t kLongestWaitMs = 1 << 30;

bool FirstWordIs(std::string_view line, std::string_view word) {
  line = SkipBlanks(line);
  const size_t end = std::min(line.find_first_of(" \t"), line.size());
  return EqualsNoCase(line.substr(0, end), word);
}

// Lets `milliseconds` pass while events are handled, so that the window stays
// alive and Ctrl+C ends the wait at once (the pump throws).
void WaitMilliseconds(int64_t milliseconds) {
  while (milliseconds > 0) {
    const int64_t part = std::min(milliseconds, kLongestWaitMs);
    ActiveFrontEnd().WaitForInput(-1, static_cast<int>(part));
    milliseconds -= part;
  }
}

// A number argument ("%u"); `fallback` when it holds none.
uint32_t NumberOr(std::string_view text, uint32_t fallback) {
  uint32_t value = 0;
  return ScanText(text, "%u", &value) == 1 ? value : fallback;
}

// One tone or rest; the tone takes its time as the system's beep did.
void PlayTone(uint32_t frequency, uint32_t ticks) {
  const int64_t milliseconds = static_cast<int64_t>(ticks) * kMillisecondsPerTick;
  if (frequency >= kLowestTone)
    ActiveFrontEnd().Sound(frequency,
                           static_cast<unsigned>(std::min<int64_t>(milliseconds, UINT32_MAX)));
  WaitMilliseconds(milliseconds);
}

}  // namespace

int CmdText(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame || !OpenBatchFile(*frame)) return AbandonLine;
  std::string line;
  while (ReadNextBatchLine(line)) {
    if (line.size() > kBatchLineLimit) line.resize(kBatchLineLimit);
    if (FirstWordIs(line, "ENDTEXT")) return 0;
    line += '\n';
    WriteHandle(kStdOut, line);
  }
  return ReportError(kMsgMissingEndtext);
}

int CmdPause(int, char**) {
  ConsoleKeyMode keys;
  const std::string_view text = SkipBlanks(CurrentArgumentText());
  // The question goes where the user sees it.
  const int handle = IsConsole(kStdOut) ? kStdOut : kStdErr;
  WriteHandle(handle, text.empty() ? kPauseText : text);
  ReadTypedKey(kReadNoEchoConsole);
  WriteHandle(handle, "\n");
  return 0;
}

int CmdBeep(int argc, char** argv) {
  uint32_t frequency = gOptions->BeepFreq, ticks = gOptions->BeepLength;
  if (argc < 2) {
    PlayTone(frequency, ticks);
    return 0;
  }
  // Pairs of frequency and duration; a missing duration is the previous one.
  for (int i = 1; i < argc; i += 2) {
    frequency = NumberOr(argv[i], 0);
    if (i + 1 < argc) ticks = NumberOr(argv[i + 1], 0);
    PlayTone(frequency, ticks);
  }
  return 0;
}

int CmdDelay(int argc, char** argv) {
  const uint32_t seconds = argc > 1 ? NumberOr(argv[1], 1) : 1;
  WaitMilliseconds(static_cast<int64_t>(seconds) * 1000);
  return 0;
}

}  // namespace crvn
