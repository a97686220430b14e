#pragma once
// The selection switches of the file commands: the attribute switch /A: and
// the range switches /[d...] (dates), /[t...] (times of day), /[s...]
// (sizes) and /[!...] (exclusions).
//
// A command parses its switches first: ParseAttributeSwitch (reached through
// the shared switch parser) fills the shell-wide required and excluded
// attribute bytes, ParseRanges fills a FileRanges block and takes the range
// switches out of the argument text. The block is copied into the FileEntry
// of each search, and FindFile applies it when the caller passes FIND_RANGES
// (or the attribute bytes with FIND_ATTR_FILTER).

#include <cstdint>
#include <string>
#include <string_view>

namespace crvn {

// Which time stamp a range tests.
enum TimeStamp : uint16_t { kStampWrite = 0, kStampAccess = 1, kStampCreation = 2 };

// The range filter. Dates and times are the packed forms of the file system;
// a date-time holds the packed date in its high 16 bits and the packed time
// in its low 16 bits. The defaults select everything.
struct FileRanges {
  uint32_t firstDateTime = 0;
  uint32_t lastDateTime = 0xFFFFFFFF;
  uint16_t dateStamp = kStampWrite;
  uint16_t firstTime = 0;  // packed time, seconds 0
  uint16_t lastTime = 0xFFFF;
  uint16_t timeStamp = kStampWrite;
  uint64_t smallestSize = 0;
  uint64_t largestSize = UINT64_MAX;
  // The exclusion list text (names and wildcards), or none. It points into
  // the shell-wide exclusion buffer unless its command keeps a copy.
  const std::string* exclusions = nullptr;
};

// The block that DIR, COPY, MOVE, DEL, ATTRIB and FFIND share.
extern FileRanges gSharedRanges;

// The attribute selection of /A:, shell-wide: attributes a file must have
// and attributes it must not have.
extern uint8_t gRequiredAttributes;
extern uint8_t gExcludedAttributes;
// DIR's search mask: /A: widens it to FIND_ATTR_FILTER plus read-only,
// hidden, system and directories.
extern uint32_t gDirAttributeMask;
constexpr uint32_t kDirMaskAfterAttributeSwitch = 0x417;

// Reads an attribute specification (the text after /A, such as ":-hs"): a
// leading ':' is skipped, letters A D H R S (any case) select, N and _ are
// accepted, '-' makes the next letter a must-not-have letter. Clears both
// attribute bytes first and widens DIR's mask. Returns the position of the
// first character it did not understand (text.size() when all were read).
size_t ParseAttributeSwitch(std::string_view text);

// Scans the argument text for range switches: each one is read, applied to
// `ranges` and removed from `args`; other arguments are passed over, or with
// `leadingOnly` end the scan. The exclusion buffer is emptied and `ranges`
// reset first. Returns 0, or 2 (an error was reported, or a switch lacks its
// closing ']').
int ParseRanges(std::string& args, FileRanges& ranges, bool leadingOnly);

// Reads one range specification (the text between "/[" and "]", variables
// already expanded): its first letter D, T or S selects the kind; other
// letters are ignored. Returns 0, kMsgInvalidDate or kMsgInvalidTime (not
// reported here).
int ParseRangeSpec(std::string_view text, FileRanges& ranges);

}  // namespace crvn
