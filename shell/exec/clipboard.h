#pragma once
// The clipboard device CLIP: for redirection. Its text travels through
// private transfer files that are removed as soon as they are open; the
// clipboard itself is the window's, or in plain mode the desktop's clipboard
// programs (wl-copy/wl-paste on Wayland, xclip on X).

#include <string>

namespace crvn {

// A handle on a transfer file holding the clipboard's text, positioned at its
// start (input redirection). -1 after "Clipboard is empty or not text
// format" or "Clipboard is in use by another program" was reported.
int OpenClipboardInput();
// The clipboard's text, without a report: Empty when it holds no text,
// Unavailable when neither the window nor a clipboard program gives one.
enum class ClipboardRead { Text, Empty, Unavailable };
ClipboardRead ReadClipboardText(std::string& text);
// A read-write handle on an empty transfer file for output to the clipboard;
// for appending, it holds the clipboard's present text (none when the
// clipboard is empty) and is positioned at its end. -1 after a report.
int OpenClipboardOutput(bool append);
// Puts the whole content of the transfer file open on fd onto the clipboard.
// 0, or 2 after a report.
int ClipboardFromHandle(int fd);

}  // namespace crvn
