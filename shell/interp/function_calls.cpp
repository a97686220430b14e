/*
 * Supplies the variable functions with file searches, matching, descriptions and conditions, and
 * runs command lines for them. A search keeps its own pattern, flags and position, but each step
 * borrows the shell-wide attribute bytes, so they are swapped in around the call and put back.
 * Nested lines run in this shell under a request that a guard clears. Captured lines run in a
 * child whose output is read from a pipe until it ends, then its exit code is stored in the
 * shell's state. InstallFunctionServices has to run before the service table can serve these
 * searches.
 */
#include "shell/interp/function_calls.h"

#include <cerrno>
#include <memory>
#include <string>

#include "platform/child.h"
#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/io.h"
#include "platform/shared.h"
#include "shell/base/frontend.h"
#include "shell/base/interpreter.h"
#include "shell/base/messages.h"
#include "shell/base/state.h"
#include "shell/batch/batch.h"
#include "shell/batch/conditions.h"
#include "shell/batch/frames.h"
#include "shell/console/screen.h"
#include "shell/exec/programs.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/ranges.h"
#include "shell/files/wildcard.h"
#include "shell/interp/redirect.h"
#include "shell/vars/function_services.h"

namespace crvn {

namespace {

// The /A: attribute bytes are shell-wide and FindFile reads them at every
// step: a function's search puts its own in place for each step and gives
// the command's back afterwards.
class AttributeBytes {
 public:
  // The directory mask is saved although it is not set here, so a change made to it during the
  // guarded step is undone along with the two bytes.
  AttributeBytes(uint8_t required, uint8_t excluded)
      : required_(gRequiredAttributes), excluded_(gExcludedAttributes), mask_(gDirAttributeMask) {
    gRequiredAttributes = required;
    gExcludedAttributes = excluded;
  }
  ~AttributeBytes() {
    gRequiredAttributes = required_;
    gExcludedAttributes = excluded_;
    gDirAttributeMask = mask_;
  }
  AttributeBytes(const AttributeBytes&) = delete;
  AttributeBytes& operator=(const AttributeBytes&) = delete;

 private:
  uint8_t required_, excluded_;
  uint32_t mask_;
};

// The accessors read what the last Next left in entry_ and found_, so they describe a match only
// after Next has returned true.
class EngineSearch : public FunctionFileSearch {
 public:
  EngineSearch(std::string pattern, uint32_t flags, uint8_t required, uint8_t excluded)
      : pattern_(std::move(pattern)), flags_(flags), required_(required), excluded_(excluded) {}

  bool Next() override {
    // Once a step finds nothing the search stays finished: FindFile is not called again with a
    // search that has ended.
    if (done_) return false;
    const AttributeBytes bytes(required_, excluded_);
    const FindMode mode = first_ ? FindMode::First : FindMode::Next;
    first_ = false;
    done_ = FindFile(mode, pattern_, flags_, entry_, &found_) == nullptr;
    return !done_;
  }
  std::string FullName() override { return found_; }
  uint32_t Attributes() override { return entry_.Attributes(); }
  uint64_t Size() override { return entry_.Size(); }
  uint64_t AllocatedSize() override { return entry_.AllocatedSize(); }
  uint32_t PackedStamp(char which) override {
    // Any letter other than 'a' or 'c' selects the write stamp.
    const int stamp = which == 'a' ? kStampAccess : which == 'c' ? kStampCreation : kStampWrite;
    const platform::PackedStamp packed = entry_.PackedStampOf(stamp);
    // The date takes the high 16 bits, so packed stamps compare as plain integers in time order:
    // date 0x5A21 with time 0x6000 gives 0x5A216000, below any stamp whose date is 0x5A22.
    return (static_cast<uint32_t>(packed.date) << 16) | packed.time;
  }

 private:
  std::string pattern_;
  uint32_t flags_;
  uint8_t required_, excluded_;
  FileEntry entry_;
  std::string found_;
  bool first_ = true;
  bool done_ = false;
};

std::unique_ptr<FunctionFileSearch> StartSearch(std::string_view pattern,
                                                const FunctionSearchKind& kind, int& error) {
  error = 0;
  uint32_t flags = FIND_QUIET | FIND_OWN_HANDLE | FIND_NO_DOTS;
  if (kind.directories) flags |= platform::kAttrDirectory;
  if (kind.hidden) flags |= platform::kAttrHidden | platform::kAttrSystem;
  uint8_t required = 0, excluded = 0;
  if (!kind.attributes.empty()) {
    // ParseAttributeSwitch leaves its result in the shell-wide bytes. The guard clears them first
    // and gives the command's values back on both ways out of this block.
    const AttributeBytes saved(0, 0);
    // A result short of the text's length means that part of it was not understood; the whole
    // search is then refused with a null pointer and the error code.
    if (ParseAttributeSwitch(kind.attributes) < kind.attributes.size()) {
      error = platform::kErrorInvalidParameter;
      return nullptr;
    }
    // Copied while the guard is still alive, because its destructor overwrites the parsed values
    // at the closing brace.
    required = gRequiredAttributes;
    excluded = gExcludedAttributes;
    flags |= FIND_ATTR_FILTER;
  }
  // The pattern is copied into the search, which may outlive the caller's view. No file is looked
  // for until the first Next.
  return std::make_unique<EngineSearch>(std::string(pattern), flags, required, excluded);
}

int MatchFileName(std::string_view pattern, std::string_view name) {
  return MatchWildcard(pattern, name, true);
}

// The matcher's upper case, for a character of the current code page.
char32_t UpperInPage(char32_t c) {
  const int page = CurrentCodePage();
  if (c < 0x80 || page == kCodePageUtf8) return NationalUpper(c);
  // In a single-byte page the character goes to Unicode, is raised there and comes back: in page
  // 850 ü is 0x81 and Ü is 0x9A. A capital that the page lacks gives a negative result, and the
  // character stays as it was.
  const int back =
      UnicodeToCodePage(page, NationalUpper(CodePageToUnicode(page, static_cast<uint8_t>(c))));
  return back >= 0 ? static_cast<char32_t>(back) : c;
}

std::string DescriptionOfFile(const std::string& path) {
  std::string text;
  if (DescriptionOp(path, text, kDescriptionRead | kDescriptionForce) != 0) return {};
  // What follows a 0x04 belongs to other programs.
  return text.substr(0, text.find('\x04'));
}

int EvaluateWholeCondition(std::string& text) { return EvaluateCondition(text, false); }

// A nested run ends with the request it set cleared, a break included.
struct NestedRun {
  NestedRun() { RequestNestedRun(false); }
  ~NestedRun() { ClearNestedRun(); }
  NestedRun(const NestedRun&) = delete;
  NestedRun& operator=(const NestedRun&) = delete;
};

// A captured line's child and its pipe: a break that ends the reading kills
// the child with everything it started.
struct CapturedChild {
  platform::Child child;
  // Members are destroyed after the destructor's body, so this segment is still held while the
  // child is killed and reaped.
  std::unique_ptr<platform::SharedSegment> block;
  int readEnd = -1;
  ~CapturedChild() {
    if (readEnd >= 0) platform::CloseHandle(readEnd);
    // A pid of -1 marks a child that has already been waited for; it must not be signalled again,
    // since the system may have given its number to another process.
    if (child.pid > 0) {
      platform::KillChildGroup(child);
      platform::ReapChild(child);
    }
  }
};

}  // namespace

void InstallFunctionServices() {
  FunctionServices services;
  services.search = StartSearch;
  services.matchWildcard = MatchFileName;
  services.upper = UpperInPage;
  services.description = DescriptionOfFile;
  services.readTextAttribute = GetTextEA;
  services.writeTextAttribute = SetTextEA;
  services.evaluateCondition = EvaluateWholeCondition;
  SetFunctionServices(services);
}

int ExecuteNestedLineInInterpreter(std::string_view text) {
  const NestedRun nested;
  // The guard outlives the call, so the request is cleared after the line has finished, also when
  // an exception leaves it.
  return ExecuteLine(text, 0);
}

int CaptureLineOutputInInterpreter(std::string_view text, std::string& output, size_t limit) {
  // Cleared before the first check, so a failed call leaves an empty output and not an earlier
  // one.
  output.clear();
  if (!gProgramsAllowed) return ReportError(platform::kErrorAccessDenied, text);
  CloseBatchFileForCommand();
  CapturedChild captured;
  int writeEnd = -1;
  if (!platform::MakePipe(captured.readEnd, writeEnd))
    return ReportError(platform::Os2ErrorFromErrno(errno));
  const int started = StartRightSide(text, -1, writeEnd, true, captured.child, captured.block);
  platform::CloseHandle(writeEnd);  // the child's now: the pipe ends when it does
  if (started != 0) return started;

  char buffer[4096];
  while (true) {
    ActiveFrontEnd().WaitForHandle(captured.readEnd);
    const ssize_t got = platform::ReadSome(captured.readEnd, buffer, sizeof buffer);
    // An interrupted read is no end of data; the loop waits again. Zero bytes or another error
    // ends it.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Reading goes on past the limit and drops the excess, otherwise the child would block on a
    // full pipe and never end. With limit 10 and 8 bytes held, a read of 5 adds 2, and later reads
    // add none.
    const size_t room = limit > output.size() ? limit - output.size() : 0;
    output.append(buffer, std::min(room, static_cast<size_t>(got)));
  }
  const int exitCode = WaitForChildEnd(captured.child);
  // The child has ended normally, so the destructor is told to leave it alone and just close the
  // pipe.
  captured.child.pid = -1;
  gShell.LastCommandResult = gShell.LastCommandResultCopy = exitCode;
  gShell.ErrorLevel = exitCode;
  // Zero says that the capture worked; the line's own exit code is found in the shell's state.
  return 0;
}

}  // namespace crvn
