#pragma once
// Questions to the user: the yes/no prompt of the ? prefix and of the
// commands that ask before they act.

#include <string_view>

namespace crvn {

constexpr int kEscapeKey = 27;

// Prints "%s (%s)? " with the prompt and the key list (such as "Y/N") and
// reads keys until one of the list or Escape; echoes it and a line end.
// Returns the key in upper case, or kEscapeKey (also at the end of input).
int YesNoPrompt(std::string_view prompt, std::string_view keys);

// After a question was printed on `handle`: reads keys until one of `keys`
// (compared in upper case), echoes it and a line end, and returns it in
// upper case; a wrong key is shown, taken back and sounds the beep. -1 at the
// end of input.
int ReadAnswer(std::string_view keys, int handle);

}  // namespace crvn
