#include "shell/batch/batch.h"

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "shell/config/options.h"
#include "shell/core/brk.h"
#include "shell/core/commands.h"
#include "shell/core/execute.h"
#include "shell/core/format.h"
#include "shell/core/messages.h"
#include "shell/core/scan.h"
#include "shell/core/state.h"

namespace crvn {

int gBatchLevel = -1;
uint8_t gInteractiveEcho = 0;

namespace {
std::vector<BatchFrame> gFrames;
}  // namespace

bool BatchActive() { return gBatchLevel >= 0; }

BatchFrame* CurrentBatchFrame() {
  return gBatchLevel >= 0 ? &gFrames[static_cast<size_t>(gBatchLevel)] : nullptr;
}

void CloseAllBatchFrames() {
  for (BatchFrame& frame : gFrames) frame.closed = true;
}

void CloseBatchFileForCommand() {}

std::string BatchPositionPrefix() {
  const BatchFrame* frame = CurrentBatchFrame();
  if (!frame || frame->hidePosition) return {};
  std::string prefix;
  FormatText(prefix, "%s [%d]  ", frame->name, frame->lineNumber);
  return prefix;
}

bool BatchErrorHandlerArmed() { return false; }
bool BatchErrorMessageHandlerArmed() { return false; }

void UnwindToBatchErrorHandler() {
  gShell.BreakState |= kBreakErrorHandler;
  BreakUnwind();
}

std::optional<std::string> BatchArgument(int index) {
  const BatchFrame* frame = CurrentBatchFrame();
  if (!frame || index < 0) return std::nullopt;
  if (index == 0) return frame->name;
  bool found = false;
  std::string argument = GetArgument(frame->arguments, index - 1, kArgSwitchNotSeparate, &found);
  if (!found) return std::nullopt;
  return argument;
}

int BatchArgumentCount() {
  const BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  int count = 1;
  bool found = true;
  while (true) {
    GetArgument(frame->arguments, count - 1, kArgSwitchNotSeparate, &found);
    if (!found) return count;
    ++count;
  }
}

uint8_t CurrentEchoState() {
  const BatchFrame* frame = CurrentBatchFrame();
  return frame ? frame->echo : gInteractiveEcho;
}

bool ReadNextBatchLine(std::string& line) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame || frame->closed || frame->nextLine >= frame->lines.size()) return false;
  line = frame->lines[frame->nextLine++];
  frame->lineNumber = static_cast<int>(frame->nextLine);
  return true;
}

bool HasBatchExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view extension = name.substr(name.size() - 4);
  return EqualsNoCase(extension, ".btm") || EqualsNoCase(extension, ".cmd") ||
         EqualsNoCase(extension, ".bat");
}

// Splits a batch image into lines: CR LF, LF and CR alone end a line; Ctrl+Z
// ends the text.
static std::vector<std::string> SplitBatchLines(const std::string& image) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < image.size(); ++i) {
    const char c = image[i];
    if (c == '\x1a') break;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < image.size() && image[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
      continue;
    }
    line += c;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

namespace {
// Frames travel as NUL-terminated fields, six per frame.
constexpr int kFieldsPerFrame = 6;
}  // namespace

std::string SaveBatchStateForChild() {
  std::string state;
  auto field = [&state](std::string_view text) {
    state += text;
    state += '\0';
  };
  for (int level = 0; level <= gBatchLevel; ++level) {
    const BatchFrame& frame = gFrames[static_cast<size_t>(level)];
    field(frame.name);
    field(frame.arguments);
    field(std::to_string(frame.shiftCount));
    field(std::to_string(frame.nextLine));
    field(std::to_string(frame.lineNumber));
    field(std::to_string(frame.echo));
  }
  return state;
}

bool RestoreBatchStateInChild(std::string_view state) {
  std::vector<std::string_view> fields;
  while (!state.empty()) {
    const size_t end = state.find('\0');
    if (end == std::string_view::npos) return false;
    fields.push_back(state.substr(0, end));
    state.remove_prefix(end + 1);
  }
  if (fields.size() % kFieldsPerFrame != 0 ||
      fields.size() / kFieldsPerFrame > static_cast<size_t>(kMaxBatchFrames))
    return false;
  auto number = [](std::string_view text) {
    long value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return 0L;
      value = value * 10 + (c - '0');
      if (value > 1000000000L) return 0L;
    }
    return value;
  };
  gFrames.clear();
  for (size_t i = 0; i < fields.size(); i += kFieldsPerFrame) {
    BatchFrame frame;
    frame.name = std::string(fields[i]);
    frame.arguments = std::string(fields[i + 1]);
    frame.shiftCount = static_cast<int>(number(fields[i + 2]));
    frame.nextLine = static_cast<size_t>(number(fields[i + 3]));
    frame.lineNumber = static_cast<int>(number(fields[i + 4]));
    frame.echo = static_cast<uint8_t>(number(fields[i + 5]) & 3);
    gFrames.push_back(std::move(frame));
  }
  gBatchLevel = static_cast<int>(gFrames.size()) - 1;
  return true;
}

int RunBatchFile(const std::string& path, std::string_view arguments) {
  if (gBatchLevel + 1 >= kMaxBatchFrames) return ReportError(kMsgBatchNestingLimit);
  std::ifstream file(path, std::ios::binary);
  if (!file) return ReportError(kMsgBatchFileMissing, path);
  std::ostringstream image;
  image << file.rdbuf();

  BatchFrame frame;
  frame.name = platform::AbsolutePath(path);
  frame.arguments = std::string(arguments);
  frame.lines = SplitBatchLines(image.str());
  frame.echo = gBatchLevel >= 0 ? CurrentBatchFrame()->echo : (gOptions->BatchEcho ? 1 : 0);
  gFrames.push_back(std::move(frame));
  ++gBatchLevel;
  // The frame goes when the file ends, also when a break unwinds through here.
  struct PopFrame {
    ~PopFrame() {
      gFrames.pop_back();
      --gBatchLevel;
    }
  } pop;

  int result = 0;
  while (true) {
    BatchFrame& current = gFrames.back();
    if (current.closed || current.nextLine >= current.lines.size()) break;
    current.lineNumber = static_cast<int>(++current.nextLine);
    std::string line = current.lines[current.nextLine - 1];
    if (line.size() > kLineLimit) {
      ReportError(kMsgCommandLineTooLong);
      continue;
    }
    result = ExecuteLine(line, kLineFromBatch | kLineEchoState);
    if (gShell.BreakState & kBreakCtrlC) break;
  }
  return result;
}

}  // namespace crvn
