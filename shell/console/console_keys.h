#pragma once
// Keys typed at a text terminal (the plain front end's console), and whole
// characters from any key source.
//
// A terminal sends bytes: UTF-8 for characters, control characters for Ctrl
// with a letter, and escape sequences (ESC [ ... or ESC O ...) for the
// arrows, the editing keys and the function keys. ReadTerminalKeyCode reads
// those bytes in blocks and gives KeyCodes (key_codes.h), the same values
// the window's key buffer gives, so that every key reader of the shell sees
// one kind of key whatever the console is. Bytes read beyond the key (a fast
// typist, a paste) wait in a buffer for the next read.
//
// What the bytes become (DecodeTerminalKey):
//   - a character: its KeyCode (ASCII as it is, anything else kUnicodeKey +
//     its code point); malformed UTF-8 gives U+FFFD for each broken part;
//     NUL is dropped
//   - Backspace, whether the terminal sends DEL (127) or ^H: 8
//   - Ctrl with a letter: its control character. Key mode has no signal and
//     no end-of-input characters: Ctrl+C is 3 (the plain front end's key
//     read turns it into the break), Ctrl+D is 4 (the line editor takes it
//     on an empty line for the end of input, as the terminal's own line
//     editing does), Ctrl+Z is 26
//   - Enter: CR (13), also when a LF follows it; a LF alone (Ctrl+J, and
//     Ctrl+Enter on the terminals that send it) is Ctrl+Enter (10), as are
//     ESC [ 13 ; 5 u and ESC [ 27 ; 5 ; 13 ~
//   - the keys without a character in the forms of xterm, the VT220, the
//     Linux console, rxvt and tmux/screen: the arrows, Home and End (ESC [ H
//     and F, ESC O H and F, ESC [ 1 ~ and 4 ~, ESC [ 7 ~ and 8 ~), Ins, Del,
//     PgUp, PgDn, F1 to F12 (ESC O P to S, ESC [ 11 ~ to 24 ~, the Linux
//     console's ESC [ [ A to E; ESC [ 25 ~ to 34 ~ are Shift+F3 to F10 as
//     the Linux console and rxvt send them), each with xterm's modifier
//     parameter (ESC [ 1 ; 5 A is Ctrl+Up, ESC [ 15 ; 2 ~ Shift+F5) or
//     rxvt's final bytes: 256 + the scan code the window gives the same key
//     with the same modifiers (ExtendedKeyCode, keys.h); a combination
//     without a code there (Shift+Up, Alt+Left) is dropped
//   - Shift+Tab (ESC [ Z): 271; Ctrl+Tab (through the ESC [ ... u forms): 404
//   - the keypad in application mode: its characters, Enter 13
//   - Alt with a key, which a terminal sends as ESC before the key: Alt with
//     a letter or a digit gives the key's Alt code as the key names name it
//     (Alt-X is 256 + 0x2D); Alt with Backspace 270; Alt with a key that has
//     a sequence, the sequence's key with Alt; Alt with any other key that
//     key alone (Alt has no code of its own for it)
//   - ESC alone: the Escape key (27), once no other byte follows it within
//     kEscapeWaitMs
//   - any other sequence (unknown keys, mouse and focus reports, stray paste
//     marks, sequences cut off or broken by a byte that cannot be in them):
//     dropped whole; never typed as text

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace crvn {

// How long an ESC waits for the rest of a sequence before it is the Escape
// key: the bytes of a sequence arrive together from a terminal next to the
// shell, but the Linux console, tmux and remote connections may split them.
constexpr int kEscapeWaitMs = 50;
// How long a paste whose end mark has not come waits for more before what has
// arrived is taken as the whole paste.
constexpr int kPasteWaitMs = 1000;

// DecodeTerminalKey's answer for bytes that are only the start of a key.
constexpr int kKeyIncomplete = -3;
// ReadTerminalKeyCode's answer when a signal (a break) interrupted the wait.
constexpr int kKeyInterrupted = -2;

// The key at the start of `bytes` (not empty): its KeyCode, with `used` set to
// the bytes it takes. Bytes that name no key give -1 (skip `used` bytes).
// Bytes that may be the start of a longer key give kKeyIncomplete (used 0)
// unless `complete` says no more bytes are coming.
int DecodeTerminalKey(std::string_view bytes, bool complete, size_t& used);

// A bracketed paste at the start of `bytes` (ESC [ 200 ~ ... ESC [ 201 ~):
// kPasteKey with `text` holding the pasted characters in the current code
// page (CR LF and CR become LF; control characters other than tab and LF are
// dropped) and `used` the bytes it takes; kKeyIncomplete while its end mark
// has not come (unless `complete`: then what has come is the paste); -1 when
// `bytes` does not start with a paste. The end mark is looked for from
// `searchFrom` on (bytes before it were looked at already).
int DecodeTerminalPaste(std::string_view bytes, bool complete, size_t& used, std::string& text,
                        size_t searchFrom = 0);

// The next key typed at the terminal on fd, read in key mode
// (platform/terminal.h): a KeyCode (3 for Ctrl+C, which the caller turns
// into a break), kPasteKey while a ConsoleKeyMode asks for pastes (the text:
// ReadTypedKey), kResizeKey when the terminal's size changed, -1 at the end
// of input, or kKeyInterrupted.
int ReadTerminalKeyCode(int fd);
// True when keys already read from the terminal wait in the buffer.
bool TerminalKeysWaiting();
// Forgets the keys waiting in the buffer (the terminal's own queue is the
// caller's to flush).
void DiscardTerminalKeys();

// A key read by ReadKey (flags of keys.h), with the bytes of its character in
// the current code page (KeyText), or for kPasteKey the pasted text. In the
// UTF-8 code page a character read from redirected input comes as several
// bytes; they are read together (the code is the first byte's), so that none
// is left over for the next reader. `text` is empty for keys without a
// character (256 and above) and at the end of input (code -1).
struct TypedKey {
  int code = -1;
  std::string text;
};
TypedKey ReadTypedKey(int flags);
// A front end that gives kPasteKey puts the pasted text here first;
// ReadTypedKey hands it out with the key.
void SetPastedText(std::string text);

// What a key reader takes besides keys (ConsoleKeyMode's options).
enum ConsoleKeyOption : int {
  // A paste comes as one kPasteKey (the terminal is asked to mark pastes
  // while the mode lives). Without it a paste comes as its characters, and
  // its line ends as Enter.
  kConsoleKeyPaste = 1,
  // kResizeKey comes when the console's size changes while the reader waits
  // for a key, so that it can redraw at once.
  kConsoleKeyResize = 2,
};

// While it lives, a terminal console takes keys without echo and without
// waiting for Enter, so that no key typed between two reads of a command that
// reads several is shown by the terminal or held back; with `options` the
// readers inside it also get pastes and resizes as keys. The terminal's modes
// are given back when it ends (and whatever way the shell ends). The line
// editor holds one with both options for the whole of an input. For the
// window console it only sets the options.
class ConsoleKeyMode {
 public:
  explicit ConsoleKeyMode(int options = 0);
  ~ConsoleKeyMode();
  ConsoleKeyMode(const ConsoleKeyMode&) = delete;
  ConsoleKeyMode& operator=(const ConsoleKeyMode&) = delete;

 private:
  int previous_;
  std::optional<platform::RawTerminal> raw_;
};
// The options of the innermost ConsoleKeyMode (0 outside any).
int ConsoleKeyOptions();

// Counts the console's size changes: the line editor compares it between two
// keys to learn that the console was resized (the screen model's size, which
// ScreenWidth and ScreenLastVisibleRow give, is the new one then) and redraws.
// kResizeKey comes only for a change while the reader waits; one that comes
// together with a key is counted before the key is given, without a
// kResizeKey of its own. The front ends count each change they apply to the
// screen model.
int ConsoleResizeCount();
void CountConsoleResize();

// True when the console can place its cursor anywhere (the window always; a
// terminal when TERM names a terminal other than "dumb" and it answers the
// cursor position query). Without it the line editor works line by line:
// text, Backspace to the left, CR, but no cursor addressing. A terminal is
// asked once, on the first call.
bool ConsoleCanAddressCursor();
// The terminal cursor's place (0-based row and column, row 0 being the
// terminal's top row, as the plain front end numbers screen rows): the
// terminal is asked with ESC [ 6 n and waited for at most kCursorQueryWaitMs;
// keys typed meanwhile are kept for the next read. false when there is no
// answer: no terminal console (the window's cursor is the screen model's,
// ScreenGetXY), TERM=dumb, no answer in time.
bool QueryTerminalCursor(int& row, int& column);
constexpr int kCursorQueryWaitMs = 100;

}  // namespace crvn
