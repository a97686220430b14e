#pragma once
// Keys typed at a text terminal (the plain front end's console), and whole
// characters from any key source.
//
// A terminal sends bytes: a character for most keys, and an escape sequence
// (ESC [ ... or ESC O ...) for the arrows, the editing keys and the function
// keys. ReadTerminalKeyCode reads those bytes and gives KeyCodes, the same
// values the window's key buffer gives, so that every key reader of the shell
// sees one kind of key whatever the console is. Bytes read beyond the key
// (a fast typist, a paste) wait in a small buffer for the next read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io.h"

namespace crvn {

// DecodeTerminalKey's answer for bytes that are only the start of a sequence.
constexpr int kKeyIncomplete = -3;
// ReadTerminalKeyCode's answer when a signal (a break) interrupted the wait.
constexpr int kKeyInterrupted = -2;

// The key at the start of `bytes` (not empty): its KeyCode, with `used` set to
// the bytes it takes. A complete sequence that names no key gives -1 (skip
// `used` bytes). Bytes that may be the start of a longer sequence give
// kKeyIncomplete unless `complete` says no more bytes are coming, in which
// case a lone ESC is the Escape key.
int DecodeTerminalKey(std::string_view bytes, bool complete, size_t& used);

// The next key typed at the terminal on fd: a KeyCode, -1 at the end of input,
// or kKeyInterrupted.
int ReadTerminalKeyCode(int fd);
// True when keys already read from the terminal wait in the buffer.
bool TerminalKeysWaiting();
// Forgets the keys waiting in the buffer (the terminal's own queue is the
// caller's to flush).
void DiscardTerminalKeys();

// A key read by ReadKey (flags of keys.h), with the bytes of its character.
// In the UTF-8 code page a character typed at a terminal or read from
// redirected input comes as several bytes; they are read together, so that
// none is left over for the next reader. `text` is empty for keys without a
// character (256 and above) and at the end of input (code -1).
struct TypedKey {
  int code = -1;
  std::string text;
};
TypedKey ReadTypedKey(int flags);

// While it lives, a terminal console takes keys without echo and without
// waiting for Enter, so that no key typed between two reads of a command that
// reads several is shown by the terminal or held back. It does nothing for
// the window console or when standard input is no terminal.
class ConsoleKeyMode {
 public:
  ConsoleKeyMode();

 private:
  std::optional<platform::RawTerminal> raw_;
};

}  // namespace crvn
