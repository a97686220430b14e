#include "shell/batch/batch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "batchpack/format.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/format.h"
#include "shell/base/frontend.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/prompts.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/title.h"
#include "shell/batch/blocks.h"
#include "shell/batch/frames.h"
#include "shell/batch/local.h"
#include "shell/config/options.h"

namespace crvn {

int gBatchLevel = -1;
uint8_t gInteractiveEcho = 0;
long gBatchLineBudget = -1;

BatchFrame::BatchFrame() = default;
BatchFrame::~BatchFrame() {
  if (handle >= 0) platform::CloseHandle(handle);
}
BatchFrame::BatchFrame(BatchFrame&& other) noexcept { *this = std::move(other); }
BatchFrame& BatchFrame::operator=(BatchFrame&& other) noexcept {
  if (this == &other) return *this;
  if (handle >= 0) platform::CloseHandle(handle);
  name = std::move(other.name);
  args = std::move(other.args);
  shiftCount = other.shiftCount;
  inMemory = other.inMemory;
  compressed = other.compressed;
  image = std::move(other.image);
  handle = std::exchange(other.handle, -1);
  buffer = std::move(other.buffer);
  bufferStart = other.bufferStart;
  bufferAtEnd = other.bufferAtEnd;
  offset = other.offset;
  closed = other.closed;
  lineNumber = other.lineNumber;
  gosubDepth = other.gosubDepth;
  echo = other.echo;
  hidePosition = other.hidePosition;
  onBreak = std::move(other.onBreak);
  onError = std::move(other.onError);
  onErrorMsg = std::move(other.onErrorMsg);
  savedTitle = std::move(other.savedTitle);
  local = std::move(other.local);
  exitCode = other.exitCode;
  return *this;
}

namespace {

std::vector<BatchFrame> gFrames;
// The next RunBatchFile runs its file to its end (CALL, or a file started
// where no batch file runs); bit 0 of the CALL flags: CALL /Q.
bool gNestedRun = false;
bool gCallQuiet = false;
// Frames handed over from a pipe's parent shell are not this shell's to end.
int gInheritedLevel = -1;

constexpr size_t kReadChunk = 65536;

// Where the line at `from` of `text` ends: the index of its CR, LF or Ctrl+Z,
// or text.size() when none is found.
size_t LineEnd(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n' || c == '\x1a') return i;
  }
  return text.size();
}

// Reads `frame`'s file into its buffer from `at` on; false at its end.
bool FillBuffer(BatchFrame& frame, int64_t at, size_t size) {
  frame.buffer.resize(size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = platform::ReadAt(frame.handle, frame.buffer.data() + got, size - got,
                                       at + static_cast<int64_t>(got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  frame.buffer.resize(got);
  frame.bufferStart = at;
  frame.bufferAtEnd = got < size;
  return got > 0;
}

// The text from the frame's offset on that holds at least one whole line (or
// the file's end): a view of the image or of the read-ahead buffer.
std::string_view TextAtOffset(BatchFrame& frame) {
  if (frame.inMemory) {
    if (frame.offset >= static_cast<int64_t>(frame.image.size())) return {};
    return std::string_view(frame.image).substr(static_cast<size_t>(frame.offset));
  }
  const int64_t bufferEnd = frame.bufferStart + static_cast<int64_t>(frame.buffer.size());
  bool fresh = frame.offset < frame.bufferStart || frame.offset > bufferEnd;
  size_t want = kReadChunk;
  while (true) {
    if (fresh && !FillBuffer(frame, frame.offset, want)) return {};
    const std::string_view text =
        std::string_view(frame.buffer)
            .substr(static_cast<size_t>(frame.offset - frame.bufferStart));
    // A line end within the text, or the whole rest of the file: enough.
    if (LineEnd(text, 0) < text.size() || frame.bufferAtEnd) return text;
    // A line longer than what is buffered: read more from its start, up to a
    // limit past which the line is refused anyway.
    if (fresh && want >= 4 * kReadChunk) return text;
    want = fresh ? want * 2 : kReadChunk;
    fresh = true;
  }
}

}  // namespace

// Reads the frame's next line: the bytes up to CR, LF, CR LF or Ctrl+Z
// (which ends the text). Returns the bytes consumed, 0 at the end.
size_t ReadBatchLine(BatchFrame& frame, std::string& line) {
  line.clear();
  if (frame.closed) return 0;
  const std::string_view text = TextAtOffset(frame);
  if (text.empty() || text[0] == '\x1a') return 0;
  const size_t end = LineEnd(text, 0);
  size_t consumed = end;
  if (end < text.size() && text[end] != '\x1a') {
    ++consumed;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++consumed;
  }
  line.assign(text.substr(0, end));
  // A NUL ends the line's text, as it ends a typed line.
  if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  frame.offset += static_cast<int64_t>(consumed);
  return consumed;
}

BatchFrame* CurrentBatchFrame() {
  return gBatchLevel >= 0 ? &gFrames[static_cast<size_t>(gBatchLevel)] : nullptr;
}

BatchFrame* BatchFrameAt(int level) {
  return level >= 0 && level <= gBatchLevel ? &gFrames[static_cast<size_t>(level)] : nullptr;
}

void CloseAllBatchFrames() {
  for (BatchFrame& frame : gFrames) frame.closed = true;
}

void CloseBatchFile(BatchFrame& frame) {
  if (frame.handle >= 0) platform::CloseHandle(frame.handle);
  frame.handle = -1;
}

void CloseBatchFileForCommand(bool mayReplace) {
  // Linux lets other programs change an open file, so the file stays open;
  // before its next line is read it is looked at again and reopened when it
  // was replaced or changed.
  if (BatchFrame* frame = CurrentBatchFrame(); frame && frame->handle >= 0)
    frame->recheck = std::max<uint8_t>(frame->recheck, mayReplace ? 2 : 1);
}

// Opens the frame's file when it is read from disk and not open. False after
// "Batch file missing".
bool OpenBatchFile(BatchFrame& frame) {
  if (frame.inMemory) return true;
  if (frame.handle >= 0 && frame.recheck) {
    // By name when another file may have taken it, else the open file.
    platform::FileVersion version;
    const bool looked = frame.recheck == 2 ? platform::VersionOfPath(frame.name, version)
                                           : platform::VersionOf(frame.handle, version);
    frame.recheck = 0;
    if (!looked || !(version == frame.bufferVersion)) CloseBatchFile(frame);
  }
  if (frame.handle >= 0) return true;
  frame.handle = platform::OpenForReading(frame.name);
  if (frame.handle < 0) {
    ReportError(kMsgBatchFileMissing, frame.name);
    return false;
  }
  // What was read ahead stays good only while the file is the same.
  platform::FileVersion version;
  if (!platform::VersionOf(frame.handle, version) || !(version == frame.bufferVersion)) {
    frame.buffer.clear();
    frame.bufferStart = 0;
    frame.bufferAtEnd = false;
    frame.bufferVersion = version;
  }
  return true;
}

// Loads the whole file into memory (expanding a compressed one). 0, or 2
// after a report.
int LoadBatchImage(BatchFrame& frame) {
  if (!OpenBatchFile(frame)) return 2;
  std::string raw;
  const bool read = platform::ReadWholeFile(frame.handle, raw);
  CloseBatchFile(frame);
  if (!read) return ReportError(platform::Os2ErrorFromErrno(errno), frame.name);
  if (IsCompressedBatch(raw)) {
    std::string text;
    const ExpandStatus status = ExpandBatchFile(raw, text);
    if (status != ExpandStatus::kExpanded) {
      std::string what = frame.name;
      what += ": ";
      what += ExpandStatusText(status);
      return ReportError(kMsgBatchFileDamaged, what);
    }
    frame.compressed = true;
    gOptions->SingleStep = 0;  // a compressed file cannot be stepped through
    frame.image = std::move(text);
  } else {
    frame.image = std::move(raw);
  }
  frame.inMemory = true;
  return 0;
}

namespace {

// The frame stack as the layers below see it.
class FrameStackContext final : public BatchContext {
 public:
  int Depth() const override { return gBatchLevel + 1; }
  std::string_view Name() const override {
    const BatchFrame* frame = CurrentBatchFrame();
    return frame ? std::string_view(frame->name) : std::string_view();
  }
  int LineNumber() const override {
    const BatchFrame* frame = CurrentBatchFrame();
    return frame ? frame->lineNumber : 0;
  }
  bool Closed() const override {
    const BatchFrame* frame = CurrentBatchFrame();
    return frame && frame->closed;
  }
  std::optional<std::string> Argument(int index) const override {
    const BatchFrame* frame = CurrentBatchFrame();
    if (!frame || index < 0 || static_cast<size_t>(index) >= frame->args.size())
      return std::nullopt;
    return frame->args[static_cast<size_t>(index)];
  }
  int ArgumentCount() const override {
    const BatchFrame* frame = CurrentBatchFrame();
    return frame ? static_cast<int>(frame->args.size()) : 0;
  }
  int ShiftCount() const override {
    const BatchFrame* frame = CurrentBatchFrame();
    return frame ? frame->shiftCount : 0;
  }
  std::string_view SavedTitle() const override {
    const BatchFrame* frame = CurrentBatchFrame();
    return frame ? std::string_view(frame->savedTitle) : std::string_view();
  }
  std::string PositionPrefix() const override {
    const BatchFrame* frame = CurrentBatchFrame();
    if (!frame || frame->hidePosition) return {};
    std::string prefix;
    FormatText(prefix, "%s [%d]  ", frame->name, frame->lineNumber);
    return prefix;
  }
  // ON ERROR takes over before the message, ON ERRORMSG (when ON ERROR is
  // not armed) after it.
  void MessageReported(bool printed) override {
    const BatchFrame* frame = CurrentBatchFrame();
    if (!frame || frame->closed) return;
    const bool armed =
        printed ? !frame->onError && frame->onErrorMsg.has_value() : frame->onError.has_value();
    if (!armed) return;
    gShell.BreakState |= kBreakErrorHandler;
    BreakUnwind();
  }
  // At the prompt a break also ends an IFF or DO that was being skipped or
  // collected; a batch file's blocks are its frame's business.
  void CtrlCTyped() override {
    if (gBatchLevel < 0) ResetBlockState();
  }
};

FrameStackContext gFrameStackContext;

}  // namespace

void InstallBatchContext() { SetBatchContext(&gFrameStackContext); }

uint8_t CurrentEchoState() {
  const BatchFrame* frame = CurrentBatchFrame();
  return frame ? frame->echo : gInteractiveEcho;
}

bool ReadNextBatchLine(std::string& line) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame || frame->closed || !OpenBatchFile(*frame)) return false;
  if (ReadBatchLine(*frame, line) == 0) return false;
  ++frame->lineNumber;
  return true;
}

BatchPosition CurrentBatchPosition() {
  const BatchFrame* frame = CurrentBatchFrame();
  return frame ? BatchPosition{frame->offset, frame->lineNumber} : BatchPosition{};
}

void SetBatchPosition(const BatchPosition& position) {
  if (BatchFrame* frame = CurrentBatchFrame()) {
    frame->offset = position.offset;
    frame->lineNumber = position.lineNumber;
  }
}

bool HasBatchExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view extension = name.substr(name.size() - 4);
  return EqualsNoCase(extension, ".btm") || EqualsNoCase(extension, ".cmd") ||
         EqualsNoCase(extension, ".bat");
}

namespace {

// Removes the current frame (and gives back what SETLOCAL saved). 2 when the
// frame belongs to a pipe's parent shell.
int EndBatchFrame() {
  if (gBatchLevel <= gInheritedLevel) return 2;
  BatchFrame& frame = gFrames.back();
  if (frame.local) EndLocal(frame);
  gFrames.pop_back();
  --gBatchLevel;
  if (const BatchFrame* current = CurrentBatchFrame())
    SetShellTitle(current->name);
  else
    SetShellTitle(std::nullopt);
  return 0;
}

// The answer to "Cancel batch job": Y, N or A.
int AskCancel(const std::string& name) {
  // Keys typed before the question are no answer to it.
  ActiveFrontEnd().DiscardTypeAhead();
  PrintOut("\nCancel batch job %s ? (Y/N/A) : ", name);
  const int key = ReadAnswer("YNA", kStdOut);
  return key < 0 ? 'Y' : key;  // no one to ask: cancel
}

// What the batch loop does after a break or an unwound error: the text of a
// hook to run as the next line, or nothing (then `result` says how the loop
// ends: 0 go on, 3 stop).
std::optional<std::string> HandleBatchBreak(BatchFrame& frame, int& result) {
  result = 0;
  if (gShell.BreakState & kBreakErrorHandler) {
    gShell.BreakState = 0;
    if (frame.onError) return frame.onError;
    if (frame.onErrorMsg) return frame.onErrorMsg;
    return std::nullopt;
  }
  gShell.BreakState = 0;
  if (frame.onBreak) return frame.onBreak;
  const int answer = AskCancel(frame.name);
  if (answer == 'N') return std::nullopt;
  if (answer == 'A') {
    for (int level = 0; level < gBatchLevel; ++level)
      gFrames[static_cast<size_t>(level)].closed = true;
    gShell.BreakState = kBreakCtrlC;
  }
  frame.closed = true;
  ResetBlockState();
  result = kResultCancelled;
  return std::nullopt;
}

}  // namespace

int RunBatchLines() {
  int result = 0;
  gShell.BreakState = 0;
  std::string line;
  while (true) {
    BatchFrame& frame = gFrames[static_cast<size_t>(gBatchLevel)];
    if (frame.closed) break;
    std::optional<std::string> hook;
    try {
      if (gShell.BreakState) {
        int stop = 0;
        hook = HandleBatchBreak(frame, stop);
        if (stop) {
          result = stop;
          break;
        }
      }
      if (!hook) {
        if (!OpenBatchFile(frame)) break;
        if (gBatchLineBudget == 0) {
          CloseAllBatchFrames();
          break;
        }
        if (gBatchLineBudget > 0) --gBatchLineBudget;
        if (ReadBatchLine(frame, line) == 0) break;
        ++frame.lineNumber;
        if (line.size() > kBatchLineLimit) {
          ReportError(kMsgCommandLineTooLong);
          continue;
        }
      } else {
        line = std::move(*hook);
      }
      const int lineResult = ExecuteLine(line, kLineFromBatch | kLineEchoState);
      if (lineResult == AbandonLine || lineResult == ReturnFromGosub) {
        if (lineResult == ReturnFromGosub) result = ReturnFromGosub;
        break;
      }
      // A chained file replaced the frame: go on with its first line.
    } catch (const BreakUnwinding& unwinding) {
      // A pipe's reader ended: the whole left side stops.
      if (unwinding.value == kBrokenPipeUnwind) throw;
      // A break outside a line (while reading): handled at the next pass.
      if (!gShell.BreakState) gShell.BreakState = kBreakCtrlC;
    }
  }
  if (BatchFrame* frame = CurrentBatchFrame()) CloseBatchFile(*frame);
  return result;
}

int RunBatchFile(const std::string& path, std::string_view typedName, std::string_view arguments) {
  if (gBatchLevel + 1 >= kMaxBatchFrames && (gNestedRun || !BatchActive()))
    return ReportError(kMsgBatchNestingLimit);
  // BatchEcho: 0 off, 1 on, 2 on and forced on.
  const uint8_t echo = BatchActive()              ? CurrentBatchFrame()->echo
                       : gOptions->BatchEcho == 2 ? 3
                       : gOptions->BatchEcho      ? 1
                                                  : 0;
  const bool nested = gNestedRun || !BatchActive();
  const bool quiet = gCallQuiet;
  gNestedRun = false;
  gCallQuiet = false;
  // Without CALL, inside a batch file the new file replaces the running one.
  if (!nested && EndBatchFrame() != 0) return 2;

  BatchFrame frame;
  frame.name = platform::AbsolutePath(path);
  frame.args.emplace_back(typedName);
  for (int i = 0;; ++i) {
    bool found = false;
    std::string argument = GetArgument(arguments, i, 0, &found);
    if (!found) break;
    frame.args.push_back(std::move(argument));
  }
  frame.echo = echo;
  frame.savedTitle = gShell.currentTitle;
  gFrames.reserve(kMaxBatchFrames);  // frames never move while they run
  gFrames.push_back(std::move(frame));
  ++gBatchLevel;
  BatchFrame& current = gFrames.back();

  const std::string_view extension =
      path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : std::string_view();
  if (EqualsNoCase(extension, ".btm")) {
    const int loaded = LoadBatchImage(current);
    if (loaded != 0) {
      EndBatchFrame();
      return gShell.BreakState ? 3 : 2;
    }
  }
  if (!nested) return StopLine;  // the running batch loop goes on with this frame

  const uint32_t savedBlocks = SaveBlockState();
  ResetBlockState();
  if (quiet && !(current.echo & 2)) current.echo = 0;
  int result = 0;
  {
    // The frame goes when the file ends, also when a break unwinds through here.
    struct EndFrame {
      int level;
      ~EndFrame() {
        while (gBatchLevel >= level && EndBatchFrame() == 0) {
        }
      }
    } end{gBatchLevel};
    result = RunBatchLines();
    if (result == 0 || result == ReturnFromGosub) result = gFrames.back().exitCode;
  }
  RestoreBlockState(savedBlocks);
  return result;
}

int RunBatchFileToEnd(const std::string& path, std::string_view typedName,
                      std::string_view arguments) {
  RequestNestedRun(false);
  return RunBatchFile(path, typedName, arguments);
}

namespace {
// Frames travel as NUL-terminated fields: four fixed ones, then the count of
// parameters and the parameters.
constexpr int kFixedFields = 5;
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
    field(std::to_string(frame.shiftCount));
    field(std::to_string(frame.lineNumber));
    field(std::to_string(frame.echo));
    field(std::to_string(frame.args.size()));
    for (const std::string& argument : frame.args) field(argument);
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
  auto number = [](std::string_view text) {
    long value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return 0L;
      value = value * 10 + (c - '0');
      if (value > 1000000L) return 0L;
    }
    return value;
  };
  std::vector<BatchFrame> frames;
  size_t i = 0;
  while (i < fields.size()) {
    if (fields.size() - i < kFixedFields || frames.size() >= kMaxBatchFrames) return false;
    BatchFrame frame;
    frame.name = std::string(fields[i]);
    frame.shiftCount = static_cast<int>(number(fields[i + 1]));
    frame.lineNumber = static_cast<int>(number(fields[i + 2]));
    frame.echo = static_cast<uint8_t>(number(fields[i + 3]) & 3);
    const size_t count = static_cast<size_t>(number(fields[i + 4]));
    i += kFixedFields;
    if (count > fields.size() - i) return false;
    for (size_t k = 0; k < count; ++k) frame.args.emplace_back(fields[i + k]);
    i += count;
    // The right side runs one command: the file is not read on here.
    frame.inMemory = true;
    frames.push_back(std::move(frame));
  }
  gFrames = std::move(frames);
  gFrames.reserve(kMaxBatchFrames);
  gBatchLevel = static_cast<int>(gFrames.size()) - 1;
  gInheritedLevel = gBatchLevel;
  return true;
}

// The request of CALL: the next batch file runs to its end.
void RequestNestedRun(bool quiet) {
  gNestedRun = true;
  gCallQuiet = quiet;
}
void ClearNestedRun() {
  gNestedRun = false;
  gCallQuiet = false;
}

}  // namespace crvn
