// ReadLine: one line from the console, a pipe or a file.

#include "shell/base/readline.h"

#include <cerrno>
#include <string>

#include "platform/io.h"
#include "shell/base/brk.h"
#include "shell/base/line_editor.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/state.h"

namespace crvn {

namespace {

// Reads bytes from a pipe one at a time (so that nothing after the line is
// taken from a program that reads the same pipe later), pumping before each.
size_t ReadFromPipe(int handle, std::string& bytes, size_t limit) {
  char c;
  while (bytes.size() < limit) {
    PumpMessages(false);
    if (!platform::WaitReadable(handle)) continue;  // a break: the pump unwinds
    const ssize_t got = platform::ReadSome(handle, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes += c;
    if (c == '\n') break;
  }
  return bytes.size();
}

size_t ReadFromFile(int handle, std::string& bytes, size_t limit) {
  bytes.resize(limit);
  while (true) {
    const ssize_t got = platform::ReadSome(handle, bytes.data(), limit);
    if (got < 0 && errno == EINTR) {
      PumpMessages(false);
      continue;
    }
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes.size();
  }
}

// The end of the line in `bytes`: the stop index and the bytes consumed.
// Ctrl+Z stops without being consumed; CR or LF is consumed, and a LF right
// after it is consumed with it (after a CR only, for a text file's lines).
void ScanLineEnd(const std::string& bytes, LineEnds ends, size_t& stop, size_t& consumed,
                 bool& ended) {
  ended = false;
  for (stop = 0; stop < bytes.size(); ++stop) {
    const char c = bytes[stop];
    if (c == '\x1a') {
      consumed = stop;
      ended = true;
      return;
    }
    if (c == '\r' || c == '\n') {
      consumed = stop + 1;
      if (consumed < bytes.size() && bytes[consumed] == '\n' &&
          (c == '\r' || ends == LineEnds::JoinRepeatedLf))
        ++consumed;
      ended = true;
      return;
    }
  }
  consumed = stop;
}

// Skips the rest of an over-long line up to and including its end.
void DiscardRestOfLine(int handle, bool pipe, LineEnds ends) {
  std::string bytes;
  while (true) {
    bytes.clear();
    const size_t got = pipe ? ReadFromPipe(handle, bytes, 1) : ReadFromFile(handle, bytes, 512);
    if (got == 0) return;
    size_t stop, consumed;
    bool ended;
    ScanLineEnd(bytes, ends, stop, consumed, ended);
    if (ended) {
      if (!pipe) platform::SeekBack(handle, static_cast<off_t>(bytes.size() - consumed));
      return;
    }
  }
}

}  // namespace

size_t ReadLine(int handle, std::string& line, size_t limit, LineEnds ends, bool* cutByCtrlZ) {
  line.clear();
  if (cutByCtrlZ) *cutByCtrlZ = false;
  if (handle == kStdIn && IsConsole(kStdIn)) {
    // The line editor never lets a line grow past the limit.
    const size_t consumed = EditLine(line, limit, 0);
    // Ctrl+Z typed into the line ends it there, as in a file.
    if (const size_t stop = line.find('\x1a'); stop != std::string::npos) {
      line.resize(stop);
      if (cutByCtrlZ) *cutByCtrlZ = true;
    }
    return consumed;
  }
  const bool pipe = platform::KindOf(handle) != platform::HandleKind::File;
  std::string bytes;
  // One byte more than the limit tells an over-long line from one that fits.
  const size_t got =
      pipe ? ReadFromPipe(handle, bytes, limit + 1) : ReadFromFile(handle, bytes, limit + 2);
  if (got == 0) return 0;
  size_t stop, consumed;
  bool ended;
  ScanLineEnd(bytes, ends, stop, consumed, ended);
  if (cutByCtrlZ) *cutByCtrlZ = stop < bytes.size() && bytes[stop] == '\x1a';
  if (stop > limit) {
    // A line longer than the limit is refused whole, never run in pieces.
    if (!ended) {
      DiscardRestOfLine(handle, pipe, ends);
    } else if (!pipe) {
      platform::SeekBack(handle, static_cast<off_t>(bytes.size() - consumed));
    }
    ReportError(kMsgCommandLineTooLong);
    return got;
  }
  if (!pipe && consumed < bytes.size())
    platform::SeekBack(handle, static_cast<off_t>(bytes.size() - consumed));
  line.assign(bytes, 0, stop);
  // A NUL ends the text, as it ends any line the shell keeps.
  if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  return consumed;
}

}  // namespace crvn
