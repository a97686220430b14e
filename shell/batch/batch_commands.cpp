// The commands that move through batch files: GOTO, GOSUB, RETURN, CALL,
// QUIT, CANCEL, SHIFT, LOADBTM and ON.

#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/base/arguments.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/batch/batch.h"
#include "shell/batch/blocks.h"
#include "shell/batch/frames.h"

namespace crvn {

namespace {

constexpr int kMaxGosubDepth = 1000;

// Does `line` define `label`? ":label", ": label", ":=label", ":label extra",
// never "::comment".
bool IsLabelLine(std::string_view line, std::string_view label) {
  line = SkipBlanks(line);
  if (line.size() < 2 || line[0] != ':' || line[1] == ':') return false;
  line.remove_prefix(1);
  while (!line.empty() && (IsBlank(line.front()) || line.front() == '=')) line.remove_prefix(1);
  while (!line.empty() && (IsBlank(line.back()) || line.back() == ',')) line.remove_suffix(1);
  if (line.size() < label.size() || !EqualsNoCase(line.substr(0, label.size()), label))
    return false;
  return line.size() == label.size() || IsBlank(line[label.size()]);
}

// A number argument ("%d"); nothing when the text is not one.
std::optional<long> NumberArgument(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (end == copy.c_str()) return std::nullopt;
  return value;
}

}  // namespace

// Positions the current frame at the line after `label`: 0 found, 1 no
// label given, AbandonLine when the file cannot be opened, 2 (after "Label
// not found" when `report`) when it is missing. GOTO EOF finds the end.
int FindLabel(std::string_view text, bool report) {
  BatchFrame* frame = CurrentBatchFrame();
  std::string_view label = TrimBlanks(text);
  if (!label.empty() && label.front() == '@') label.remove_prefix(1);
  if (!label.empty() && label.front() == ':') label.remove_prefix(1);
  while (!label.empty() && std::string_view("+=:[/").find(label.back()) != std::string_view::npos)
    label.remove_suffix(1);
  if (label.empty() || !frame) return 1;
  if (!OpenBatchFile(*frame)) return AbandonLine;
  const int searchingLine = frame->lineNumber;
  std::string line;
  for (int pass = 0; pass < 2; ++pass) {
    while (ReadBatchLine(*frame, line) != 0) {
      ++frame->lineNumber;
      if (IsLabelLine(line, label)) return 0;
    }
    // The search wraps to the top once.
    if (pass == 0) {
      frame->offset = 0;
      frame->lineNumber = 0;
    }
  }
  if (EqualsNoCase(label, "EOF")) return 0;  // the position is at the end
  // The report names the line that searched.
  frame->lineNumber = searchingLine;
  if (report) return ReportError(kMsgLabelNotFound, label);
  return 2;
}

int CmdGoto(int, char**) {
  std::string_view text = SkipBlanks(CurrentArgumentText());
  bool keepBlocks = false;
  if (text.size() >= 2 && text[0] == '/' && (text[1] | 0x20) == 'i' &&
      (text.size() == 2 || IsBlank(text[2]))) {
    keepBlocks = true;
    text.remove_prefix(2);
  }
  if (FindLabel(text, true) != 0 || keepBlocks) return StopLine;
  const bool inLoop = DoLoopActive();
  ResetBlockState();
  return inLoop ? AbandonLine : StopLine;
}

int CmdGosub(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  // Each GOSUB runs the batch loop one level deeper: a subroutine that calls
  // itself for ever must end with a message, not exhaust the stack.
  if (frame->gosubDepth >= kMaxGosubDepth) return ReportError(kMsgStackOverflow);
  const BatchPosition back = CurrentBatchPosition();
  if (const int found = FindLabel(CurrentArgumentText(), true); found != 0) return found;
  const uint32_t blocks = SaveBlockState();
  ResetBlockState();
  ++frame->gosubDepth;
  const int result = RunBatchLines();
  frame = CurrentBatchFrame();
  if (result == kResultCancelled || gShell.BreakState) {
    if (frame) frame->closed = true;
  } else if (frame && !frame->closed) {
    SetBatchPosition(back);
    RestoreBlockState(blocks);
  }
  return gShell.LastCommandResult;
}

int CmdReturn(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame || frame->gosubDepth <= 0) return ReportError(kMsgMissingGosub);
  --frame->gosubDepth;
  gShell.LastCommandResult = static_cast<int>(NumberArgument(CurrentArgumentText()).value_or(0));
  return ReturnFromGosub;
}

int CmdCall(int, char**) {
  std::string tail(SkipBlanks(CurrentArgumentText()));
  if (tail.empty()) return ShowUsage("[/Q] ?");
  // The first argument /Q anywhere in the tail, with the blanks after it.
  bool quiet = false;
  for (int i = 0;; ++i) {
    bool found = false;
    size_t start = 0;
    const std::string argument = GetArgument(tail, i, 0, &found, &start);
    if (!found) break;
    if (EqualsNoCase(argument, "/Q")) {
      size_t end = start + argument.size();
      while (end < tail.size() && IsBlank(tail[end])) ++end;
      tail.erase(start, end - start);
      quiet = true;
      break;
    }
  }
  RequestNestedRun(quiet);
  const int result = ExecuteLine(tail, 0);
  ClearNestedRun();
  return result;
}

// QUIT and CANCEL.
int CmdQuit(int, char** argv) {
  const bool all = EqualsNoCase(argv[0], "CANCEL");
  const std::optional<long> code = NumberArgument(CurrentArgumentText());
  if (code) gShell.ErrorLevel = static_cast<int>(*code);
  if (!BatchActive()) return 0;
  for (int level = all ? 0 : gBatchLevel; level <= gBatchLevel; ++level) {
    BatchFrame* frame = BatchFrameAt(level);
    frame->closed = true;
    if (code) frame->exitCode = static_cast<int>(*code);
  }
  return StopLine;
}

int CmdShift(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  std::string_view text = TrimBlanks(CurrentArgumentText());
  if (!text.empty() && text[0] == '/') {
    const std::optional<long> index = NumberArgument(text.substr(1));
    if (index && *index >= 0 && static_cast<size_t>(*index) < frame->args.size())
      frame->args.erase(frame->args.begin() + *index);
    return 0;
  }
  const long count = text.empty() ? 1 : NumberArgument(text).value_or(1);
  const int size = static_cast<int>(frame->args.size());
  for (long i = 0; i < count && frame->shiftCount < size; ++i) ++frame->shiftCount;
  for (long i = 0; i > count && frame->shiftCount > 0; --i) --frame->shiftCount;
  return 0;
}

int CmdLoadbtm(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  const std::string_view text = TrimBlanks(CurrentArgumentText());
  if (text.empty()) {
    PrintOut("LOADBTM is %s\n", frame->inMemory ? "ON" : "OFF");
    return 0;
  }
  if (EqualsNoCase(text, "ON")) return frame->inMemory ? 0 : LoadBatchImage(*frame);
  if (EqualsNoCase(text, "OFF")) {
    if (frame->inMemory && !frame->compressed) {
      // Later lines are read from the file at the same place.
      frame->inMemory = false;
      frame->image.clear();
      frame->image.shrink_to_fit();
    }
    return 0;
  }
  return ShowUsage("[ON | OFF]");
}

int CmdOn(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  std::string_view text = SkipBlanks(CurrentArgumentText());
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::string_view keyword = text.substr(0, end);
  std::optional<std::string>* hook = nullptr;
  if (EqualsNoCase(keyword, "BREAK"))
    hook = &frame->onBreak;
  else if (EqualsNoCase(keyword, "ERROR"))
    hook = &frame->onError;
  else if (EqualsNoCase(keyword, "ERRORMSG"))
    hook = &frame->onErrorMsg;
  else
    return ShowUsage("[BREAK | ERROR | ERRORMSG] ...");
  const std::string_view command = TrimBlanks(text.substr(end));
  if (command.empty())
    hook->reset();
  else
    *hook = std::string(command);
  return 0;
}

}  // namespace crvn
