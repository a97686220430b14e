#pragma once
// DIR's collector, its sort and its output, which FFIND shares: the entries
// of one directory that a pattern and the switches select, read through
// the file-selection engine into a listing, sorted by the /O keys, and the
// lines printed from them.
//
// A directory is read whole: each entry's status is read at most once, and
// only when a column, a sort key or a filter needs it. The listing is then
// sorted in memory; the caller prints from it through a DirOutput, which
// writes to the console at once (each line counted by the pager) and
// gathers output for a file or a pipe into large blocks.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.h"
#include "shell/base/output.h"
#include "shell/base/text.h"
#include "shell/files/dir_format.h"

namespace crvn {

// One entry of a listing. The name lives in the listing's name pool.
struct Listed {
  uint32_t nameAt = 0;
  uint32_t nameLength = 0;
  uint64_t size = 0;
  uint32_t stamp = 0;  // the selected stamp: packed date << 16 | packed time
  uint32_t eaSize = 0;
  int32_t description = -1;  // index into the listing's descriptions
  int16_t colour = -1;
  uint8_t attributes = 0;
  bool link = false;

  bool directory() const { return attributes & platform::kAttrDirectory; }
};

struct Listing {
  std::vector<Listed> entries;
  std::string names;
  std::vector<std::string> descriptions;
  size_t longest = 0;  // display columns of the longest name

  std::string_view Name(const Listed& entry) const {
    return std::string_view(names).substr(entry.nameAt, entry.nameLength);
  }
  const std::string& Description(const Listed& entry) const {
    static const std::string kNone;
    return entry.description < 0 ? kNone : descriptions[entry.description];
  }
};

// What a collection reads of each entry, and which entries it keeps.
struct ListingOptions {
  // The search flags: the attribute mask, FIND_ATTR_FILTER, FIND_DIRS_ONLY.
  uint32_t mask = 0x10;
  // Apply the shared range switches.
  bool ranges = true;
  // Leave out . and ..
  bool noDots = false;
  // Read each entry's attributes, size and stamp (`stamp` of the
  // kStamp* choices); without, only whether it is a directory.
  bool status = true;
  int stamp = 0;
  // Read each entry's description; with `filter`, keep only the entries
  // whose description matches it.
  bool descriptions = false;
  const std::string* filter = nullptr;
  // Read the extended-attribute sizes (the long layout's column).
  bool eaSizes = false;
  // /E and /L: the names in upper or lower case.
  bool upperCase = false;
  bool lowerCase = false;
  // The colours of COLORDIR or ColorDir, or none.
  const std::vector<DirColour>* colours = nullptr;
};

// Collects the entries of the directory open as `directoryFd` (shown as
// `directory`, ending in '/') that `pattern` matches. Returns 0, or the
// error that ended the search early (not reported here; 2 or 18 when
// nothing matched).
int CollectListing(int directoryFd, const std::string& directory, const std::string& pattern,
                   const ListingOptions& options, Listing& listing);

// Sorts by the /O keys (already checked, lower case); `longLayout` chooses
// how the 'e' key finds an extension. A first key 'u' leaves the order of
// the directory.
void SortListing(Listing& listing, std::string_view sortKeys, bool longLayout);

// Reads the value of /O (a ':' first is skipped) into lower-case keys, at
// most 14 of them. False when a letter is no sort key.
bool ParseSortKeys(std::string_view text, std::string& keys);

// The printed lines: on the console written at once (with colours, each
// line counted by the pager); elsewhere gathered and written in blocks.
class DirOutput {
 public:
  DirOutput() : console_(IsConsole(kStdOut)), width_(ConsoleWidth() > 1 ? ConsoleWidth() : 1) {}
  // What is gathered goes out when the listing ends; a write to a pipe whose
  // reader has gone unwinds from here (so this may throw). While a break
  // unwinds already, it is dropped.
  ~DirOutput() noexcept(false) {
    if (std::uncaught_exceptions() == 0) Flush();
  }
  DirOutput(const DirOutput&) = delete;
  DirOutput& operator=(const DirOutput&) = delete;

  bool console() const { return console_; }
  int width() const { return width_; }

  void Put(std::string_view text, int colour = -1) {
    if (!console_) {
      pending_ += text;
      return;
    }
    columns_ += DisplayWidth(text);
    WriteHandleColour(kStdOut, text, colour);
  }
  // Ends the line and lets the pager count the screen rows it took.
  void EndLine() {
    if (!console_) {
      pending_ += '\n';
      if (pending_.size() >= kBlock) Flush();
      return;
    }
    WriteHandle(kStdOut, "\n");
    const size_t rows = columns_ == 0 ? 1 : (columns_ + width_ - 1) / width_;
    columns_ = 0;
    for (size_t row = 0; row < rows; ++row)
      if (gPagerCountLine) gPagerCountLine();
  }
  void Line(std::string_view text, int colour = -1) {
    Put(text, colour);
    EndLine();
  }
  void Flush() {
    if (pending_.empty()) return;
    std::string block;
    block.swap(pending_);
    WriteHandle(kStdOut, block);
  }

 private:
  // Output that is no console leaves in blocks of this size.
  static constexpr size_t kBlock = 64 * 1024;
  bool console_;
  int width_;
  size_t columns_ = 0;
  std::string pending_;
};

}  // namespace crvn
