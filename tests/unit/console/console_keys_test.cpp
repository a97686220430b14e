// Terminal bytes to KeyCodes.

#include "shell/console/console_keys.h"

#include <gtest/gtest.h>

namespace crvn {
namespace {

TEST(DecodeTerminalKey, SequencesCharactersAndPartialInput) {
  struct Case {
    const char* fault;
    std::string_view bytes;
    bool complete;
    int key;
    size_t used;
  };
  const Case cases[] = {
      {"a character is itself", "ab", false, 'a', 1},
      {"the terminal's Backspace (DEL) is Backspace", "\x7f", false, 8, 1},
      {"a sequence takes only its own bytes", "\x1b[Ax", false, 256 + 0x48, 3},
      {"the keypad's application mode", "\x1bOD", false, 256 + 0x4B, 3},
      {"a modifier parameter (Shift+F12)", "\x1b[24;2~", false, 256 + 0x88, 7},
      {"Ctrl+Home through the letter form", "\x1b[1;5H", false, 256 + 0x77, 6},
      {"Shift+Tab", "\x1b[Z", false, 256 + 0x0F, 3},
      {"a key the shell has no code for is skipped whole", "\x1b[200~x", false, -1, 6},
      {"a combination without a code is skipped (Shift+Up)", "\x1b[1;2A", false, -1, 6},
      {"a lone ESC may still become a sequence", "\x1b", false, kKeyIncomplete, 0},
      {"a started sequence waits for its final byte", "\x1b[1;", false, kKeyIncomplete, 0},
      {"a lone ESC with nothing following is Escape", "\x1b", true, 27, 1},
      {"a sequence cut off leaves Escape and its bytes", "\x1b[1", true, 27, 1},
      {"ESC before another key is Escape", "\x1bx", false, 27, 1},
  };
  for (const Case& c : cases) {
    size_t used = 99;
    EXPECT_EQ(DecodeTerminalKey(c.bytes, c.complete, used), c.key) << c.fault;
    EXPECT_EQ(used, c.used) << c.fault;
  }
}

}  // namespace
}  // namespace crvn
