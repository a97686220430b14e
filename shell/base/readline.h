#pragma once
// Reading a line: from the console (the front end's line input), a pipe (a
// byte at a time, so that nothing behind the line is taken from a program
// that reads the same pipe later) or a file (in blocks, seeking back).

#include <cstddef>
#include <string>

namespace crvn {

// What a LF right after a line end (CR or LF) is. The shell's own input
// takes it as part of that end, so CR LF and LF LF each end one line; the
// lines of a text file (FOR /F, DO and FOR over @file) are read as a batch
// file's: CR, LF and CR LF each end one line, and two LFs are two lines.
enum class LineEnds { JoinRepeatedLf, TextFile };

// Reads one line from `handle` into `line` (without its end); returns the
// bytes consumed, 0 at the end of input. A line longer than `limit` is
// reported ("Command line too long") and given as empty. A Ctrl+Z ends the
// input: the line before it is the last, and `cutByCtrlZ` (when given) tells
// that it ended there rather than at a line end or the end of the input.
size_t ReadLine(int handle, std::string& line, size_t limit,
                LineEnds ends = LineEnds::JoinRepeatedLf, bool* cutByCtrlZ = nullptr);

}  // namespace crvn
