// The file handle functions: @FILEOPEN gives a script a real descriptor
// (platform/script_files.h) and the others read, write, move and close it by
// its number. Only the numbers @FILEOPEN gave out are accepted (and the
// standard output and error handles where a function writes); every other
// number is an invalid handle and reaches no descriptor, so a script can
// never read or write the shell's own files, stores or pipes. A handle that
// no longer is the file it was opened on (its number was closed and reused
// behind the shell's back) counts as closed.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/io.h"
#include "platform/script_files.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_text.h"
#include "shell/vars/functions.h"

namespace crvn::handles {

namespace {

constexpr int kInvalid = platform::kErrorInvalidParameter;
constexpr int kInvalidHandle = platform::kErrorInvalidHandle;
constexpr int kAccessDenied = platform::kErrorAccessDenied;
// The longest line or block a read gives.
constexpr size_t kReadLimit = 511;
constexpr std::string_view kEndOfFile = "**EOF**";

struct ScriptFile {
  int fd = -1;
  platform::FileIdentity identity;
  bool readable = false;
  bool writable = false;
  bool neverWaits = true;  // reads of a regular file never wait
};

std::vector<ScriptFile> gScriptFiles;

// The open file of number `number`, or nothing.
ScriptFile* Lookup(int64_t number) {
  const auto it = std::find_if(gScriptFiles.begin(), gScriptFiles.end(),
                               [&](const ScriptFile& f) { return f.fd == number; });
  if (it == gScriptFiles.end()) return nullptr;
  platform::FileIdentity now;
  if (!platform::IdentityOfHandle(it->fd, now) || !(now == it->identity)) {
    gScriptFiles.erase(it);  // the number is no longer ours: forget it, never close it
    return nullptr;
  }
  return &*it;
}

// The handle number at the start of the arguments and the file it stands
// for; handles below `lowest` are refused with 87, unknown ones with 6.
int HandleArgument(std::string_view& arguments, int lowest, ScriptFile*& file) {
  int64_t number = 0;
  if (!ScanInteger(arguments, number) || number < lowest) return kInvalid;
  file = Lookup(number);
  return file ? 0 : kInvalidHandle;
}

// One read(2), waiting (with the pump running) where the handle can wait.
ssize_t ReadFrom(const ScriptFile& file, char* buffer, size_t size) {
  while (true) {
    if (!file.neverWaits) ActiveFrontEnd().WaitForHandle(file.fd);
    const ssize_t got = platform::ReadSome(file.fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
    PumpMessages(false);  // a break unwinds from here
  }
}

// The next line (CR LF or LF ended, at most 511 characters: a longer one
// goes on as the next line). False at the end of the file.
bool ReadLine(const ScriptFile& file, std::string& line) {
  line.clear();
  if (file.neverWaits) {
    char buffer[kReadLimit + 1];
    const ssize_t got = ReadFrom(file, buffer, sizeof buffer);
    if (got <= 0) return false;
    const std::string_view block(buffer, static_cast<size_t>(got));
    const size_t newline = block.find('\n');
    const size_t consumed =
        newline != std::string_view::npos ? newline + 1 : std::min(block.size(), kReadLimit);
    line.assign(block.substr(0, std::min(consumed, kReadLimit)));
    if (newline != std::string_view::npos && newline < line.size()) line.resize(newline);
    if (consumed < block.size())
      platform::SeekHandle(file.fd, static_cast<int64_t>(consumed) - got, 1);
  } else {
    char c = 0;
    bool any = false;
    while (line.size() < kReadLimit) {
      const ssize_t got = ReadFrom(file, &c, 1);
      if (got <= 0) break;
      any = true;
      if (c == '\n') break;
      line += c;
    }
    if (!any) return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line.resize(std::min(line.find('\0'), line.size()));
  return true;
}

int ErrorOf(int errnoValue) { return platform::Os2ErrorFromErrno(errnoValue); }

}  // namespace

int FileOpen(std::string_view arguments, std::string& result) {
  std::string_view name, rest;
  if (!SplitAtComma(arguments, name, rest)) return kInvalid;
  const size_t comma = FindArgumentComma(rest);
  const std::string_view mode = TrimBlanks(rest.substr(0, comma));
  const std::string_view flags =
      comma == std::string_view::npos ? std::string_view() : SkipBlanks(rest.substr(comma + 1));
  const bool binary = !flags.empty() && (flags[0] == 'b' || flags[0] == 'B');
  platform::ScriptFileMode how;
  if (EqualsNoCase(mode, "read")) {
    how = platform::ScriptFileMode::Read;
  } else if (EqualsNoCase(mode, "write")) {
    how = platform::ScriptFileMode::Write;
  } else if (EqualsNoCase(mode, "append")) {
    how = platform::ScriptFileMode::Append;
  } else {
    return kInvalid;
  }
  if (how != platform::ScriptFileMode::Read && !gFunctionsMayChangeFiles) return kAccessDenied;
  std::string path = TypedFileName(name);
  if (const std::optional<std::string> device = DeviceName(path)) path = *device;
  const int fd = platform::OpenScriptFile(path, how, !binary, !binary);
  if (fd < 0) {
    // Named pipes by the \pipe\name form have no counterpart on Linux.
    if (StartsWithNoCase(path, "/pipe/")) return kMsgNotAvailable;
    result = "-1";
    return 0;
  }
  ScriptFile file;
  file.fd = fd;
  platform::IdentityOfHandle(fd, file.identity);
  file.readable = how != platform::ScriptFileMode::Write;
  file.writable = how != platform::ScriptFileMode::Read;
  file.neverWaits = platform::HandleNeverWaits(fd);
  gScriptFiles.push_back(file);
  result = std::to_string(fd);
  return 0;
}

int FileRead(std::string_view arguments, std::string& result) {
  ScriptFile* file = nullptr;
  int64_t length = -1;
  int64_t number = 0;
  std::string_view text = arguments;
  if (!ScanInteger(text, number) || number < 3) return kInvalid;
  if (ScanComma(text) && (!ScanInteger(text, length) || length < 0)) return kInvalid;
  if (const int rc = HandleArgument(arguments, 3, file); rc != 0) return rc;
  if (!file->readable) return kAccessDenied;
  if (length < 0) {
    if (!ReadLine(*file, result)) result = kEndOfFile;
    return 0;
  }
  const size_t wanted = static_cast<size_t>(std::min<int64_t>(length, kReadLimit));
  char buffer[kReadLimit];
  size_t have = 0;
  while (have < wanted) {
    const ssize_t got = ReadFrom(*file, buffer + have, wanted - have);
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  if (have == 0 && wanted > 0) {
    result = kEndOfFile;
    return 0;
  }
  result.assign(buffer, have);
  result.resize(std::min(result.find('\0'), result.size()));
  return 0;
}

int FileWrite(std::string_view arguments, std::string& result) {
  int64_t number = 0;
  std::string_view text = arguments;
  if (!ScanInteger(text, number) || number < 1 || !ScanComma(text)) return kInvalid;
  std::string line(text);
  line += '\n';
  bool written = false;
  if (number <= kStdErr) {
    written = WriteHandle(static_cast<int>(number), line);
  } else {
    ScriptFile* file = Lookup(number);
    if (!file) return kInvalidHandle;
    if (!file->writable) return kAccessDenied;
    written = platform::WriteAll(file->fd, line);
  }
  result = written ? std::to_string(line.size()) : "-1";
  return 0;
}

int FileWriteB(std::string_view arguments, std::string& result) {
  ScriptFile* file = nullptr;
  std::string_view text = arguments;
  int64_t number = 0, length = 0;
  if (!ScanInteger(text, number) || number < 3 || !ScanComma(text) || !ScanInteger(text, length) ||
      length < 0 || !ScanComma(text))
    return kInvalid;
  if (const int rc = HandleArgument(arguments, 3, file); rc != 0) return rc;
  if (!file->writable) return kAccessDenied;
  const std::string_view bytes = text.substr(
      0, static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(text.size()))));
  result = platform::WriteAll(file->fd, bytes) ? std::to_string(bytes.size()) : "-1";
  return 0;
}

int FileSeek(std::string_view arguments, std::string& result) {
  std::string_view text = arguments;
  int64_t number = 0, offset = 0, origin = 0;
  if (!ScanInteger(text, number) || number < 3 || !ScanComma(text) || !ScanInteger(text, offset) ||
      !ScanComma(text) || !ScanInteger(text, origin) || origin < 0 || origin > 2)
    return kInvalid;
  ScriptFile* file = nullptr;
  if (const int rc = HandleArgument(arguments, 3, file); rc != 0) return rc;
  const int64_t position = platform::SeekHandle(file->fd, offset, static_cast<int>(origin));
  if (position < 0) return ErrorOf(errno);
  result = std::to_string(position);
  return 0;
}

int FileSeekL(std::string_view arguments, std::string& result) {
  std::string_view text = arguments;
  int64_t number = 0, line = 0;
  if (!ScanInteger(text, number) || number < 3 || !ScanComma(text) || !ScanInteger(text, line) ||
      line < 0)
    return kInvalid;
  ScriptFile* file = nullptr;
  if (const int rc = HandleArgument(arguments, 3, file); rc != 0) return rc;
  if (!file->readable) return kAccessDenied;
  if (platform::SeekHandle(file->fd, 0, 0) < 0) return ErrorOf(errno);
  std::string skipped;
  for (int64_t i = 0; i < line; ++i) {
    if ((i & 1023) == 1023) PumpMessages(false);
    if (!ReadLine(*file, skipped)) break;
  }
  const int64_t position = platform::SeekHandle(file->fd, 0, 1);
  if (position < 0) return ErrorOf(errno);
  result = std::to_string(position);
  return 0;
}

int FileClose(std::string_view arguments, std::string& result) {
  int64_t number = 0;
  if (!ScanInteger(arguments, number)) return kInvalid;
  if (number <= kStdErr) return kInvalidHandle;
  ScriptFile* file = Lookup(number);
  if (!file) return kInvalidHandle;
  platform::CloseHandle(file->fd);
  gScriptFiles.erase(gScriptFiles.begin() + (file - gScriptFiles.data()));
  result = "0";
  return 0;
}

void CloseAll() {
  for (const ScriptFile& file : gScriptFiles) {
    platform::FileIdentity now;
    if (platform::IdentityOfHandle(file.fd, now) && now == file.identity)
      platform::CloseHandle(file.fd);
  }
  gScriptFiles.clear();
}

}  // namespace crvn::handles
