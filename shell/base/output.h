#pragma once
// The one way out for text. Every Part prints through these routines; only
// they decide whether a handle is the console (then the front end shows the
// text) or a file descriptor that receives the bytes.

#include <string>
#include <string_view>

#include "shell/base/format.h"

namespace crvn {

constexpr int kStdIn = 0;
constexpr int kStdOut = 1;
constexpr int kStdErr = 2;

// Writes bytes to a handle; returns false on a write error.
bool WriteHandle(int handle, std::string_view data);
// An attribute flag: only the foreground (bits 0-3) is chosen, on the
// console's own background (a terminal's, or the window's default colours).
constexpr int kKeepBackground = 0x100;

// Writes with a colour attribute when the handle is the console (-1: default).
bool WriteHandleColour(int handle, std::string_view data, int attribute);

void PutText(std::string_view text);
void NewLine();
bool IsConsole(int handle);
// Columns and rows of the console (80 and 25 when there is none to ask).
int ConsoleWidth();
int ConsoleHeight();

template <class... A>
int PrintTo(int handle, std::string_view format, const A&... args) {
  std::string text;
  int length = FormatText(text, format, args...);
  WriteHandle(handle, text);
  return length;
}
template <class... A>
int PrintOut(std::string_view format, const A&... args) {
  return PrintTo(kStdOut, format, args...);
}
template <class... A>
int PrintErr(std::string_view format, const A&... args) {
  return PrintTo(kStdErr, format, args...);
}
template <class... A>
int PrintColour(int attribute, std::string_view format, const A&... args) {
  std::string text;
  int length = FormatText(text, format, args...);
  WriteHandleColour(kStdOut, text, attribute);
  return length;
}

}  // namespace crvn
