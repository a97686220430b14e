// The functions that read a file by lines: @LINE, @LINES and @SELECT (which
// shows the lines in a popup list). CON stands for standard input, read as
// the shell reads its own lines (from the console through the front end,
// from a pipe a byte at a time), so that nothing after the lines taken is
// lost to the commands that read it next. Every file is closed before the function
// returns, a break included; reading a handle that can wait (a pipe, a
// terminal) waits with the pump running, so that a break ends it.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/io.h"
#include "platform/script_files.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/readline.h"
#include "shell/console/popup.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_text.h"

namespace crvn::files {

namespace {

constexpr int kInvalid = platform::kErrorInvalidParameter;
constexpr std::string_view kEndOfFile = "**EOF**";
// A line of @SELECT's list is cut here.
constexpr size_t kSelectLineLimit = 511;
// @SELECT holds at most this much of a file (the rest would not fit the
// memory a popup list may take).
constexpr size_t kSelectBytesLimit = 64u << 20;
constexpr size_t kTitleLimit = 79;
// A line of standard input longer than this is reported as too long.
constexpr size_t kStandardInputLineLimit = 1u << 20;

// Reads a file (or standard input) line by line.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader() {
    if (fd_ >= 0 && owned_) platform::CloseHandle(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False when the file cannot be opened.
  bool Open(std::string_view typed) {
    const std::string name = TypedFileName(typed);
    if (IsConsoleName(name)) {
      fd_ = kStdIn;
      owned_ = false;
      return true;
    }
    std::string path = name;
    if (const std::optional<std::string> device = DeviceName(name)) path = *device;
    fd_ = platform::OpenScriptFile(path, platform::ScriptFileMode::Read, false, false);
    if (fd_ < 0) return false;
    waits_ = !platform::HandleNeverWaits(fd_);
    return true;
  }

  // The next line without its end (at most `keep` bytes of it kept); false
  // at the end of the file.
  bool Next(std::string& line, size_t keep) {
    line.clear();
    if (!owned_) {
      if (ReadLine(kStdIn, line, kStandardInputLineLimit, LineEnds::TextFile) == 0) return false;
      if (line.size() > keep) line.resize(keep);
      return true;
    }
    bool any = false;
    while (true) {
      if (at_ == end_ && !Fill()) break;
      any = true;
      const char* start = buffer_ + at_;
      const char* newline = static_cast<const char*>(memchr(start, '\n', end_ - at_));
      const size_t length = newline ? static_cast<size_t>(newline - start) : end_ - at_;
      if (line.size() < keep) line.append(start, std::min(length, keep - line.size()));
      at_ += length;
      if (newline) {
        ++at_;
        break;
      }
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(std::min(line.find('\0'), line.size()));
    return true;
  }

  // The bytes read from the file so far.
  uint64_t bytesRead() const { return bytesRead_; }

 private:
  bool Fill() {
    at_ = end_ = 0;
    const size_t want = sizeof buffer_;
    while (true) {
      if (waits_) ActiveFrontEnd().WaitForHandle(fd_);
      const ssize_t got = platform::ReadSome(fd_, buffer_, want);
      if (got < 0 && errno == EINTR) {
        PumpMessages(false);  // a break unwinds from here
        continue;
      }
      if (got <= 0) return false;
      end_ = static_cast<size_t>(got);
      bytesRead_ += end_;
      // A long read of a file is where a break should be heard.
      if ((++fills_ & 63) == 0) PumpMessages(false);
      return true;
    }
  }

  int fd_ = -1;
  bool owned_ = true;  // false: standard input
  bool waits_ = false;
  char buffer_[65536];
  size_t at_ = 0, end_ = 0;
  uint64_t bytesRead_ = 0, fills_ = 0;
};

}  // namespace

int Line(std::string_view arguments, std::string& result) {
  std::string_view file, numberText;
  if (!SplitAtComma(arguments, file, numberText)) return kInvalid;
  int64_t number = 0;
  if (!ScanInteger(numberText, number) || number < 0) return kInvalid;
  LineReader reader;
  if (!reader.Open(file)) return kMsgCantOpen;
  std::string line;
  for (int64_t i = 0;; ++i) {
    if (!reader.Next(line, i == number ? kFunctionResultLimit : 0)) {
      result = kEndOfFile;
      return 0;
    }
    if (i == number) break;
  }
  result = std::move(line);
  return 0;
}

int Lines(std::string_view arguments, std::string& result) {
  LineReader reader;
  if (!reader.Open(arguments)) return kMsgCantOpen;
  std::string line;
  int64_t count = 0;
  while (reader.Next(line, 0)) ++count;
  result = std::to_string(count - 1);
  return 0;
}

int Select(std::string_view arguments, std::string& result) {
  // file,top,left,bottom,right[,title[,sort]]
  const size_t comma = arguments.find(',');
  if (comma == std::string_view::npos) return kInvalid;
  const std::string_view file = arguments.substr(0, comma);
  std::string_view rest = arguments.substr(comma + 1);
  int64_t top = 0, left = 0, bottom = 0, right = 0;
  if (!ScanInteger(rest, top) || !ScanComma(rest) || !ScanInteger(rest, left) || !ScanComma(rest) ||
      !ScanInteger(rest, bottom) || !ScanComma(rest) || !ScanInteger(rest, right))
    return kInvalid;
  if (bottom - top < 2 || right - left < 2 || top < 0 || left < 0 || bottom > 10000 ||
      right > 10000)
    return kInvalid;
  std::string title;
  int64_t sort = 0;
  SkipWhiteSpace(rest);
  if (!rest.empty() && rest[0] == ',') {
    while (!rest.empty() && rest[0] == ',') rest.remove_prefix(1);
    const size_t end = std::min(rest.find(','), rest.size());
    title = rest.substr(0, std::min(end, kTitleLimit));
    rest.remove_prefix(end);
    if (ScanComma(rest)) ScanInteger(rest, sort);
  }

  PopupRequest request;
  {
    LineReader reader;
    if (!reader.Open(file)) return kMsgCantOpen;
    std::string line;
    while (reader.Next(line, kSelectLineLimit)) {
      if (reader.bytesRead() > kSelectBytesLimit) return platform::kErrorNotEnoughMemory;
      request.lines.push_back(line);
    }
  }
  if (request.lines.empty()) return kMsgFileEmpty;
  request.top = static_cast<int>(top);
  request.left = static_cast<int>(left);
  request.height = static_cast<int>(bottom - top - 1);
  request.width = static_cast<int>(right - left - 1);
  request.title = std::move(title);
  request.sort = sort != 0;
  const PopupResult chosen = PopupList(std::move(request));
  if (chosen.chosen) result = *chosen.chosen;
  return 0;
}

}  // namespace crvn::files
