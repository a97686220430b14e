#pragma once
// The toolkit's key events and input-method texts as the shell's keystrokes.
//
// A key event names a key (the arrows, the function keys: no character) or
// carries the text the key typed, which may hold more than one character (a
// compose sequence, a key bound to a string). An input method's commit
// string is typed text as well. Each character becomes a keystroke of its
// own, with its whole code point, for KeyFromWindow or TerminalKeyBytes.

#include <QString>
#include <vector>

#include "shell/console/keys.h"

class QKeyEvent;

namespace crvn::window {

// The keystrokes of a key event whose text is `text` (the event's, with a
// high surrogate left over from the event before joined to it): one for a
// key with a name, a Ctrl+letter or a key without text, else one for each
// character of the text, control characters left out.
std::vector<WindowKeystroke> KeystrokesOf(const QKeyEvent& event, const QString& text);

// The characters of a committed text (an input method's), a keystroke each.
std::vector<WindowKeystroke> TextKeystrokes(const QString& text);

// The toolkit's code for a Ctrl combination without a letter (Ctrl+[ gives
// ESC): the control character of the event's text, else 0.
char ControlCharacterOf(const QKeyEvent& event);

}  // namespace crvn::window
