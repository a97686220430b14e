#pragma once
// The seam to the command-line editor (shell/editor, above the file layer):
// every line typed at the console is read by it, whichever layer asks (the
// command loop, ESET, INPUT, DESCRIBE, COPY con, Y, the More? continuation).
// The editor installs itself at start-up; until it has (or in a program that
// has none, such as a test), a console line is read as the front end's plain
// line input.

#include <cstddef>
#include <cstdint>
#include <string>

namespace crvn {

// EditLine's flags.
enum EditFlag : uint32_t {
  kEditCommandLine = 0x0001,  // history keys, popups, completion, AliasExpand, scroll keys
  kEditEraseEnds = 0x0004,    // EraseLine (and SaveHistory) on an empty line ends the input
  kEditKeepText = 0x0008,     // edit the text already in the line (else it starts empty)
  kEditNoNewLine = 0x0080,    // write no newline when the input ends
  kEditUpper = 0x0200,        // upper-case every key (the key reader's flag)
  kEditStars = 0x0400,        // show every character as '*'
  kEditNoColours = 0x0800,    // do not use InputColors
  kEditDigits = 0x1000,       // accept digits only
  // Beyond the flags the key reader is handed: the maximum counts
  // characters (code points), not bytes.
  kEditCountCharacters = 0x10000,
};

// Reads one line typed at the console into `line` (at most `maximum`
// bytes, or characters with kEditCountCharacters). Returns the bytes the input took with its end
// (the line's length
// + 1), or 0 at the end of the input (Ctrl+D on an empty line at a
// terminal, the end of a redirected console). A break (Ctrl+C) unwinds.
size_t EditLine(std::string& line, size_t maximum, uint32_t flags);

using LineEditorFunction = size_t (*)(std::string& line, size_t maximum, uint32_t flags);
void InstallLineEditor(LineEditorFunction editor);

}  // namespace crvn
