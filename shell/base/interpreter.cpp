#include "shell/base/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace crvn {

namespace {

// A program that runs lines without an interpreter has a fault in its
// start-up: say so rather than run nothing.
[[noreturn]] void NotInstalled() {
  std::fputs("crvnos2: the interpreter is not installed\n", stderr);
  std::abort();
}

InterpreterCalls gCalls = {
    [](std::string_view, int) -> int { NotInstalled(); },
    [](std::string_view) -> bool { NotInstalled(); },
    [](std::string_view, bool) -> bool { NotInstalled(); },
    [](std::string_view) -> int { NotInstalled(); },
    [](std::string_view, std::string&, size_t) -> int { NotInstalled(); },
};

// These are views, so the text behind each must stay alive until its PopLineRest.
std::vector<std::string_view> gRestStack;
std::string gRerunText;

}  // namespace

int ExecuteLine(std::string_view text, int mode) { return gCalls.executeLine(text, mode); }
int ExecuteNestedLine(std::string_view text) { return gCalls.executeNestedLine(text); }
int CaptureLineOutput(std::string_view text, std::string& output, size_t limit) {
  return gCalls.captureLineOutput(text, output, limit);
}
bool IsInternalCommand(std::string_view text) { return gCalls.isInternalCommand(text); }
bool EnableInternalCommand(std::string_view text, bool enabled) {
  return gCalls.enableInternalCommand(text, enabled);
}
void SetInterpreterCalls(const InterpreterCalls& calls) { gCalls = calls; }

std::string_view CurrentLineRest() {
  return gRestStack.empty() ? std::string_view() : gRestStack.back();
}
void PushLineRest(std::string_view rest) { gRestStack.push_back(rest); }
// Needs a matching earlier push, because pop_back on an empty vector is undefined.
void PopLineRest() { gRestStack.pop_back(); }

void SetRerunText(std::string text) { gRerunText = std::move(text); }
// Empties the slot while reading it, so a second take returns an empty string.
std::string TakeRerunText() { return std::exchange(gRerunText, std::string()); }

}  // namespace crvn
