/*
 * Translates toolkit key events and committed text into the shell's keystrokes. A key event is
 * first matched to a named key, then to Ctrl with a letter, and only then is its text split into
 * characters. Text from an input method skips the first two steps and carries no key details.
 */
#include "frontend/qt/key_events.h"

#include <QKeyEvent>

namespace crvn::window {

namespace {

// Ctrl changes the result for the Pause key alone, which then becomes Break. Keys not listed give
// None, which tells KeystrokesOf to go on to the letter and the text.
VirtualKey VirtualKeyOf(int key, bool ctrl) {
  switch (key) {
    case Qt::Key_Shift: return VirtualKey::Shift;
    case Qt::Key_Control: return VirtualKey::Ctrl;
    case Qt::Key_Alt: return VirtualKey::Alt;
    case Qt::Key_AltGr: return VirtualKey::AltGr;
    case Qt::Key_Pause: return ctrl ? VirtualKey::Break : VirtualKey::Pause;
    case Qt::Key_Cancel: return VirtualKey::Break;
    case Qt::Key_CapsLock: return VirtualKey::CapsLock;
    case Qt::Key_NumLock: return VirtualKey::NumLock;
    case Qt::Key_Escape: return VirtualKey::Esc;
    case Qt::Key_Tab: return VirtualKey::Tab;
    case Qt::Key_Backtab: return VirtualKey::BackTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VirtualKey::Enter;
    case Qt::Key_Backspace: return VirtualKey::Backspace;
    case Qt::Key_PageUp: return VirtualKey::PageUp;
    case Qt::Key_PageDown: return VirtualKey::PageDown;
    case Qt::Key_End: return VirtualKey::End;
    case Qt::Key_Home: return VirtualKey::Home;
    case Qt::Key_Left: return VirtualKey::Left;
    case Qt::Key_Up: return VirtualKey::Up;
    case Qt::Key_Right: return VirtualKey::Right;
    case Qt::Key_Down: return VirtualKey::Down;
    case Qt::Key_Insert: return VirtualKey::Insert;
    case Qt::Key_Delete: return VirtualKey::Delete;
    default: break;
  }
  // Relies on F1 to F12 being consecutive in both enumerations: F5 is F1 + 4. F13 and above fall
  // through to None.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    return static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + (key - Qt::Key_F1));
  return VirtualKey::None;
}

// Leaves out the control characters below 0x20 and DEL (0x7F).
bool TypedCharacter(char32_t c) { return c >= 0x20 && c != 0x7F; }

}  // namespace

std::vector<WindowKeystroke> KeystrokesOf(const QKeyEvent& event, const QString& text) {
  WindowKeystroke k;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  k.shift = modifiers & Qt::ShiftModifier;
  k.ctrl = modifiers & Qt::ControlModifier;
  k.alt = modifiers & Qt::AltModifier;
  const int key = event.key();
  k.key = VirtualKeyOf(key, k.ctrl);
  k.deadKey = key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
  // The range keeps the result within a byte: 9 becomes 1 and 263 becomes 255. Outside it the
  // field keeps its default.
  const quint32 native = event.nativeScanCode();
  // X11 key codes are the kernel's scan codes plus 8.
  if (native > 8 && native < 264) k.hardwareScan = static_cast<uint8_t>(native - 8);
  if (k.key != VirtualKey::None) return {k};  // a key with a name carries no character
  // The event's text for Ctrl+C is the control character 3, which the filter below would drop, so
  // the letter is taken from the key code instead: 'c', or 'C' with Shift.
  if (k.ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) {
    k.character = static_cast<char32_t>((k.shift ? 'A' : 'a') + (key - Qt::Key_A));
    return {k};
  }
  std::vector<WindowKeystroke> keystrokes;
  // The conversion to UCS-4 joins surrogate pairs, so a character outside the basic plane makes
  // one keystroke and not two.
  for (const char32_t c : text.toUcs4()) {
    if (!TypedCharacter(c)) continue;
    // Each copy keeps the modifiers and the scan code of the one key event.
    keystrokes.push_back(k);
    keystrokes.back().character = c;
  }
  if (keystrokes.empty()) keystrokes.push_back(k);  // a key that types nothing
  return keystrokes;
}

// Unlike KeystrokesOf this can return an empty list, when the text is empty or holds nothing but
// control characters.
std::vector<WindowKeystroke> TextKeystrokes(const QString& text) {
  std::vector<WindowKeystroke> keystrokes;
  for (const char32_t c : text.toUcs4()) {
    if (!TypedCharacter(c)) continue;
    keystrokes.emplace_back();
    keystrokes.back().character = c;
  }
  return keystrokes;
}

// A text of two or more characters gives 0, and so does a lone NUL, which a caller cannot tell
// from no control character.
char ControlCharacterOf(const QKeyEvent& event) {
  const QString text = event.text();
  return text.size() == 1 && text[0].unicode() < 0x20 ? static_cast<char>(text[0].unicode()) : 0;
}

}  // namespace crvn::window
