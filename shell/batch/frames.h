#pragma once
// Inside the batch interpreter: what its commands (GOTO, GOSUB, CALL,
// LOADBTM, TEXT, SETLOCAL...) do to the frames and their read positions.

#include <string>
#include <string_view>

#include "shell/batch/batch.h"

namespace crvn {

// Reads the frame's next line: the bytes up to CR, LF, CR LF or Ctrl+Z
// (which ends the text). Returns the bytes consumed, 0 at the end. The line
// counter is the caller's.
size_t ReadBatchLine(BatchFrame& frame, std::string& line);
// Opens the frame's file when it is read from disk and is not open; false
// after "Batch file missing".
bool OpenBatchFile(BatchFrame& frame);
// Closes the frame's file (an image in memory stays).
void CloseBatchFile(BatchFrame& frame);
// Loads the whole file into memory, expanding a compressed one. 0, or 2
// after a report.
int LoadBatchImage(BatchFrame& frame);

// CALL: the next batch file started runs to its end (with /Q: without echo).
void RequestNestedRun(bool quiet);
void ClearNestedRun();

}  // namespace crvn
