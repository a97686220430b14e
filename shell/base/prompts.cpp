#include "shell/base/prompts.h"

#include <cerrno>

#include "platform/io.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/output.h"

namespace crvn {

namespace {

int ReadAnswerKey() {
  if (IsConsole(kStdIn)) return ActiveFrontEnd().ReadConsoleKey();
  // Redirected input answers with its next byte.
  while (true) {
    // Pumped before each wait, so that a break can unwind while no input arrives.
    PumpMessages(false);
    if (!platform::WaitReadable(kStdIn)) continue;
    // Unsigned, so that byte 0xFF comes back as 255 and not as the -1 of a failed read.
    unsigned char c;
    const ssize_t got = platform::ReadSome(kStdIn, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1 ? c : -1;
  }
}

int Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The answers are ASCII letters: a key of 256 and above (an extended key, or
// a character beyond ASCII typed in the window) is none, and is not shown
// either, since its low byte is no character of its own.
bool ShownKey(int key) { return key >= ' ' && key < 256; }
bool AnswerKey(int key, std::string_view keys) {
  const int upper = Upper(key);
  return key < 256 && upper != '/' && keys.find(static_cast<char>(upper)) != std::string_view::npos;
}

}  // namespace

int YesNoPrompt(std::string_view prompt, std::string_view keys) {
  // The question goes where the user sees it: to standard error when only
  // the output is redirected.
  const int handle = (!IsConsole(kStdOut) && IsConsole(kStdIn)) ? kStdErr : kStdOut;
  PrintTo(handle, "%s (%s)? ", prompt, keys);
  while (true) {
    const int key = ReadAnswerKey();
    if (key < 0 || key == kEscapeKey) {
      WriteHandle(handle, "\n");
      return kEscapeKey;
    }
    const int upper = Upper(key);
    const char shown = static_cast<char>(key);
    if (AnswerKey(key, keys)) {
      WriteHandle(handle, std::string_view(&shown, 1));
      WriteHandle(handle, "\n");
      return upper;
    }
    // A key that is not an answer is shown and taken back.
    if (ShownKey(key)) {
      WriteHandle(handle, std::string_view(&shown, 1));
      WriteHandle(handle, "\b \b");
    }
  }
}

int ReadAnswer(std::string_view keys, int handle) {
  while (true) {
    const int key = ReadAnswerKey();
    if (key < 0) {
      WriteHandle(handle, "\n");
      return -1;
    }
    const int upper = Upper(key);
    const char shown = static_cast<char>(key);
    if (ShownKey(key)) WriteHandle(handle, std::string_view(&shown, 1));
    if (key < 256 && keys.find(static_cast<char>(upper)) != std::string_view::npos) {
      WriteHandle(handle, "\n");
      return upper;
    }
    if (ShownKey(key)) WriteHandle(handle, "\b \b");
    ActiveFrontEnd().DiscardTypeAhead();
    ActiveFrontEnd().Sound(440, 100);
  }
}

}  // namespace crvn
