// DIR: the entries of directories, sorted, in the long layout (the default:
// every Linux file system keeps the case of names) or the short one (/Z), in
// one or more columns, with descriptions, colours, totals, free space,
// paging and recursion into subdirectories.
//
// A directory is read whole (the file-selection engine finds the entries,
// each one's status read at most once and only when a column, a key or a
// filter needs it), sorted in memory and printed. Output that is no console
// is gathered in a buffer and written in large blocks.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/volumes.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/state.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/console/pager.h"
#include "shell/console/screen.h"
#include "shell/files/descriptions.h"
#include "shell/files/dir_format.h"
#include "shell/files/dir_listing.h"
#include "shell/files/findfile.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/volume_line.h"
#include "shell/files/wildcard.h"
#include "shell/stores/environment.h"
#include "shell/vars/dates.h"

namespace crvn {

namespace {

constexpr const char* kDirUsage = "[/A:-rhsda /O:-deginrsu /T:acw /124BDEFGHIJKLMNPRSTUVWZ] ?...";
constexpr size_t kMaxFilterText = 127;
constexpr size_t kShortNameColumns = 12;
// How often a listing to a file looks for a break.
constexpr size_t kBreakInterval = 256;

enum DirSwitch : uint32_t {
  kBare = 1u << 0,                // /B
  kNoColours = 1u << 1,           // /D
  kUpperCase = 1u << 2,           // /E
  kFullPaths = 1u << 3,           // /F
  kAllocatedSizes = 1u << 4,      // /G
  kNoDots = 1u << 5,              // /H
  kJustify = 1u << 6,             // /J
  kNoHeader = 1u << 7,            // /K
  kLowerCase = 1u << 8,           // /L
  kNoFooter = 1u << 9,            // /M
  kLongLayout = 1u << 10,         // /N
  kCutDescriptions = 1u << 11,    // /R
  kRecurse = 1u << 12,            // /S
  kAttributeColumn = 1u << 13,    // /T
  kSummaryOnly = 1u << 14,        // /U
  kVertical = 1u << 15,           // /V
  kWide = 1u << 16,               // /W
  kShortLayout = 1u << 17,        // /Z
  kDescriptionFilter = 1u << 18,  // /I
};

// Counts of a directory, of a tree below it, or of the whole command.
struct Totals {
  double bytes = 0;
  double allocated = 0;
  uint64_t files = 0;
  uint64_t directories = 0;
};

// `value` right-aligned in `width` columns, with the country's thousands
// separator when `grouped` (as "%15Lq" prints it, without the formatter's
// cost on every line of a long listing).
void AppendNumber(std::string& line, uint64_t value, size_t width, bool grouped) {
  char digits[32];
  size_t count = 0;
  const char separator = grouped ? gCountry.thousands : '\0';
  int inGroup = 0;
  do {
    if (separator != '\0' && inGroup == 3) {
      digits[count++] = separator;
      inGroup = 0;
    }
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
    ++inGroup;
  } while (value != 0);
  if (count < width) line.append(width - count, ' ');
  while (count > 0) line += digits[--count];
}

class DirCommand {
 public:
  int Run(std::string text, bool commaForm);

 private:
  int ReadSwitch(std::string_view word);
  int ListArgument(const std::string& argument);
  int ListDirectory(const std::string& directory, const std::string& pattern, bool subdirectory,
                    Totals& grand);
  int Collect(const std::string& directory, const std::string& pattern, Listing& listing);
  bool NeedsStatus() const;
  void Sort(Listing& listing) const;
  void PrintEntries(const Listing& listing, const std::string& directory);
  std::string ShortCell(const Listing& listing, const Listed& entry, int columns) const;
  std::string LongLine(const Listing& listing, const Listed& entry) const;
  void PrintWithDescription(std::string line, const std::string& description, int colour);
  std::string Stamp(uint32_t stamp, bool longLayout) const;
  std::string StampText(uint32_t stamp, bool longLayout) const;
  uint64_t Allocated(const Listed& entry, std::string_view name) const;
  void PrintCounts(const Totals& totals, bool allocatedLine);
  int Columns() const;
  int Report(int error, std::string_view text) {
    out_.Flush();
    return ReportError(error, text);
  }

  // The switches, as they stand when an argument is listed.
  uint32_t flags_ = 0;
  std::string sortKeys_;
  std::string filterText_;
  int stampChoice_ = kStampWrite;
  int columns_ = 1;
  uint32_t mask_ = 0x10;
  bool paged_ = false;

  // The argument being listed.
  bool long_ = true;
  int64_t allocationUnit_ = -1;
  std::vector<DirColour> colours_;
  bool coloured_ = false;

  std::optional<ScreenPager> pager_;
  // The directory being listed and those above it, down from the
  // argument's: each level is reached from the one above.
  platform::DirectoryChain chain_;
  DirOutput out_;
  size_t printed_ = 0;
  mutable uint32_t lastStamp_ = 0;
  mutable bool lastStampLong_ = false;
  mutable std::string lastStampText_;
};

int DirCommand::ReadSwitch(std::string_view word) {
  const std::string_view body = word.substr(1);
  for (size_t i = 0; i < body.size(); ++i) {
    const char letter = AsciiUpper(body[i]);
    // /A, /O and /I take the rest of the word as their value.
    std::string_view rest = body.substr(i + 1);
    switch (letter) {
      case '1': columns_ = 1; continue;
      case '2': columns_ = 2; continue;
      case '4': columns_ = 4; continue;
      case 'A': {
        const size_t stopped = ParseAttributeSwitch(rest);
        if (stopped < rest.size()) {
          Report(platform::kErrorInvalidParameter, rest.substr(stopped));
          return ShowUsage(kDirUsage);
        }
        mask_ = gDirAttributeMask;
        return 0;
      }
      case 'B': flags_ |= kBare; continue;
      case 'D': flags_ |= kNoColours; continue;
      case 'E': flags_ = (flags_ | kUpperCase) & ~kLowerCase; continue;
      case 'F': flags_ |= kFullPaths; continue;
      case 'G': flags_ |= kAllocatedSizes; continue;
      case 'H': flags_ |= kNoDots; continue;
      case 'I': {
        std::string text(rest);
        StripQuotes(text);
        filterText_ = text.substr(0, kMaxFilterText);
        flags_ |= kDescriptionFilter;
        return 0;
      }
      case 'J': flags_ |= kJustify; continue;
      case 'K': flags_ |= kNoHeader; continue;
      case 'L': flags_ = (flags_ | kLowerCase) & ~kUpperCase; continue;
      case 'M': flags_ |= kNoFooter; continue;
      case 'N': flags_ = (flags_ | kLongLayout) & ~kShortLayout; continue;
      case 'O':
        if (!ParseSortKeys(rest, sortKeys_)) {
          if (!rest.empty() && rest[0] == ':') rest.remove_prefix(1);
          Report(platform::kErrorInvalidParameter, rest);
          return ShowUsage(kDirUsage);
        }
        return 0;
      case 'P': paged_ = true; continue;
      case 'R': flags_ |= kCutDescriptions; continue;
      case 'S': flags_ |= kRecurse; continue;
      case 'T':
        // /T:a, /T:c, /T:w choose the stamp; /T alone shows the attributes.
        if (!rest.empty() && rest[0] == ':') {
          if (rest.size() > 1) {
            switch (AsciiUpper(rest[1])) {
              case 'A': stampChoice_ = kStampAccess; break;
              case 'C': stampChoice_ = kStampCreation; break;
              case 'W': stampChoice_ = kStampWrite; break;
              default:
                Report(platform::kErrorInvalidParameter, rest.substr(1));
                return ShowUsage(kDirUsage);
            }
          }
          i += 2;
        } else {
          flags_ |= kAttributeColumn;
        }
        continue;
      case 'U': flags_ |= kSummaryOnly; continue;
      case 'V': flags_ |= kVertical; continue;
      case 'W': flags_ |= kWide; continue;
      case 'Z': flags_ = (flags_ | kShortLayout) & ~kLongLayout; continue;
      default:
        Report(platform::kErrorInvalidParameter, body.substr(i));
        return ShowUsage(kDirUsage);
    }
  }
  return 0;
}

int DirCommand::Run(std::string text, bool commaForm) {
  gRequiredAttributes = gExcludedAttributes = 0;
  gDirAttributeMask = 0x10;
  if (commaForm) mask_ = gDirAttributeMask = kDirMaskAfterAttributeSwitch;
  if (ParseRanges(text, gSharedRanges, false) != 0) return 2;

  std::vector<std::string> words;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string word = GetArgument(text, index, 0, &found);
    if (!found) break;
    words.push_back(std::move(word));
  }
  // A switch that is refused refuses the command before anything is listed.
  {
    DirCommand probe;
    for (const std::string& word : words)
      if (IsSwitchWord(word))
        if (const int refused = probe.ReadSwitch(word); refused != 0) return refused;
    gRequiredAttributes = gExcludedAttributes = 0;
    gDirAttributeMask = commaForm ? kDirMaskAfterAttributeSwitch : 0x10;
  }

  // Switches take effect where they stand and hold for the rest of the
  // command; a name is listed with the switches before it. The names of the
  // last run (no switch between them and the end of the line but those that
  // follow them) wait for the switches after them: "dir a /w b" lists a in
  // one column and b wide, "dir a b /w" lists both wide, and "dir /z . /n"
  // lists in the long layout.
  size_t lastRun = words.size();
  while (lastRun > 0 && IsSwitchWord(words[lastRun - 1])) --lastRun;
  const size_t runEnd = lastRun;
  while (lastRun > 0 && !IsSwitchWord(words[lastRun - 1])) --lastRun;
  int result = 0;
  auto list = [&](std::string name) {
    StripQuotes(name);
    const int listed = ListArgument(name);
    if (listed != 0 && result != kResultCancelled) result = listed;
    return listed != kResultCancelled;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    if (IsSwitchWord(words[i]))
      ReadSwitch(words[i]);
    else if (i < lastRun && !list(words[i]))
      return kResultCancelled;
  }
  if (lastRun == runEnd) return ListArgument("*");
  for (size_t i = lastRun; i < runEnd; ++i)
    if (!list(words[i])) return kResultCancelled;
  return result;
}

int DirCommand::Columns() const {
  if (flags_ & kAttributeColumn) return 1;
  if (flags_ & kWide) return std::max(out_.width() / 16, 1);
  return columns_;
}

// The character that marks a name or a description cut short: the
// triangle of code page 437's 0x10, which the single-byte pages show only
// as a control character, so that » stands in for it there.
std::string CutMark() { return OutputCharacter(U'\u25BA', U'\u00BB'); }

// `text` in at most `columns` columns, its last one the cut mark when it
// had to be cut.
std::string CutToColumns(std::string_view text, size_t columns) {
  if (DisplayWidth(text) <= columns) return std::string(text);
  std::string cut(FitColumns(text, columns - 1));
  cut += CutMark();
  return cut;
}

bool DirCommand::NeedsStatus() const {
  if (!(flags_ & (kBare | kFullPaths)) || (flags_ & kSummaryOnly)) return true;
  if (sortKeys_.find_first_of("dtsz") != std::string::npos) return true;
  // A colour chosen by an attribute word needs the attributes.
  if (coloured_)
    for (const DirColour& colour : colours_)
      if (colour.pattern.size() > 3) return true;
  return false;
}

int DirCommand::Collect(const std::string& directory, const std::string& pattern,
                        Listing& listing) {
  const int directoryFd = chain_.fd();
  if (directoryFd < 0) return platform::Os2ErrorFromErrno(errno);
  ListingOptions options;
  options.mask = mask_;
  options.noDots = flags_ & (kBare | kNoDots);
  options.status = NeedsStatus();
  options.stamp = long_ ? stampChoice_ : kStampWrite;
  // Descriptions are shown in the short layout's one column; /I and the
  // 'i' sort key need them in any layout.
  const bool filtered = flags_ & kDescriptionFilter;
  options.descriptions =
      filtered || sortKeys_.find('i') != std::string::npos || (!long_ && Columns() == 1);
  if (filtered) options.filter = &filterText_;
  options.eaSizes =
      long_ && Columns() == 1 && !(flags_ & (kBare | kFullPaths | kSummaryOnly | kWide));
  options.upperCase = flags_ & kUpperCase;
  options.lowerCase = flags_ & kLowerCase;
  if (coloured_) options.colours = &colours_;
  return CollectListing(directoryFd, directory, pattern, options, listing);
}

void DirCommand::Sort(Listing& listing) const { SortListing(listing, sortKeys_, long_); }

uint64_t DirCommand::Allocated(const Listed& entry, std::string_view name) const {
  if (allocationUnit_ <= 0) return entry.size;
  const uint64_t unit = static_cast<uint64_t>(allocationUnit_);
  if (entry.size == 0) return long_ && !IsDotName(name) ? unit : 0;
  return (entry.size + unit - 1) / unit * unit;
}

// The date and time columns of a stamp: in the long layout the date and
// "  hh:mm" with the a/p marker (a blank in 24-hour countries); in the short
// layout two blanks, the date, a blank and the time in six columns.
std::string DirCommand::Stamp(uint32_t stamp, bool longLayout) const {
  // The entries of a directory share few stamps: the last one is kept.
  if (stamp == lastStamp_ && longLayout == lastStampLong_ && !lastStampText_.empty())
    return lastStampText_;
  lastStamp_ = stamp;
  lastStampLong_ = longLayout;
  lastStampText_ = StampText(stamp, longLayout);
  return lastStampText_;
}

std::string DirCommand::StampText(uint32_t stamp, bool longLayout) const {
  const uint16_t date = static_cast<uint16_t>(stamp >> 16), time = static_cast<uint16_t>(stamp);
  if (date == 0) return std::string(longLayout ? 16 : 17, ' ');
  std::string text = longLayout ? std::string() : std::string("  ");
  text += FormatDate((date >> 5) & 0x0F, date & 0x1F, 1980 + (date >> 9));
  int hour = time >> 11;
  const int minute = (time >> 5) & 0x3F;
  char marker = ' ';
  if (gCountry.twelveHour) {
    marker = hour < 12 ? 'a' : 'p';
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  std::string piece;
  if (longLayout)
    FormatText(piece, "  %2u%c%02u%c", hour, gCountry.timeSeparator, minute, marker);
  else if (gCountry.twelveHour)
    FormatText(piece, " %2u%c%02u%c", hour, gCountry.timeSeparator, minute, marker);
  else
    FormatText(piece, "  %2u%c%02u", hour, gCountry.timeSeparator, minute);
  return text + piece;
}

// The name part of a short-layout line, or a whole cell of the wide and
// four-column layouts.
std::string DirCommand::ShortCell(const Listing& listing, const Listed& entry, int columns) const {
  std::string name = CutToColumns(listing.Name(entry), kShortNameColumns);
  if ((flags_ & kJustify) && !name.empty() && name[0] != '.') {
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
      std::string justified;
      AppendPadded(justified, std::string_view(name).substr(0, dot), 8);
      justified += ' ';
      justified += name.substr(dot + 1);
      name = CutToColumns(justified, kShortNameColumns);
    }
  }
  std::string cell;
  if (flags_ & kWide) {
    AppendPadded(cell, entry.directory() ? "[" + name + "]" : name, 14);
    return cell;
  }
  AppendPadded(cell, name, columns > 4 ? 14 : kShortNameColumns);
  const uint64_t size =
      (flags_ & kAllocatedSizes) ? Allocated(entry, listing.Name(entry)) : entry.size;
  std::string piece;
  if (columns == 4) {
    cell += entry.directory() ? "  <D>" : FourColumnSize(size);
    return cell;
  }
  if (entry.directory()) {
    cell += " <DIR>   ";
  } else {
    AppendNumber(cell, size, 9, false);
  }
  cell += Stamp(entry.stamp, false);
  return cell;
}

std::string DirCommand::LongLine(const Listing& listing, const Listed& entry) const {
  std::string line = Stamp(entry.stamp, true);
  std::string piece;
  if (entry.directory()) {
    line += "        <DIR>  ";
  } else {
    const uint64_t size =
        (flags_ & kAllocatedSizes) ? Allocated(entry, listing.Name(entry)) : entry.size;
    FormatText(piece, "%15Lq", static_cast<int64_t>(size));
    line += piece;
  }
  FormatText(piece, "%12Lq  ", static_cast<int64_t>(entry.eaSize));
  line += piece;
  if (flags_ & kAttributeColumn) {
    line += ' ';
    line += AttributeLetters(entry.attributes);
    line += "  ";
  }
  line += listing.Name(entry);
  return line;
}

// A short-layout line with its description: cut to the line with /R,
// otherwise wrapped at the screen's width onto lines indented by 39 blanks.
void DirCommand::PrintWithDescription(std::string line, const std::string& description,
                                      int colour) {
  constexpr size_t kNoBreakBefore = 50, kIndent = 39;
  const size_t width = static_cast<size_t>(out_.width());
  if (!description.empty()) {
    line += ' ';
    if ((flags_ & kCutDescriptions) && out_.console()) {
      const size_t used = 40 + ((flags_ & kAttributeColumn) ? 6 : 0);
      line += CutToColumns(description, width > used ? width - used : 1);
    } else {
      line += description;
    }
  }
  if (out_.console() && !(flags_ & kCutDescriptions)) {
    while (width > kNoBreakBefore + 1 && DisplayWidth(line) >= width) {
      const size_t last = FitColumns(line, width - 1).size();
      const size_t floor = FitColumns(line, kNoBreakBefore).size();
      size_t breakAt = last;
      for (size_t i = last; i > floor; --i) {
        if (line[i] == ' ' || line[i] == '\t') {
          breakAt = i;
          break;
        }
      }
      const bool atBlank = line[breakAt] == ' ' || line[breakAt] == '\t';
      out_.Line(std::string_view(line).substr(0, breakAt), colour);
      line = std::string(kIndent, ' ') + line.substr(breakAt + (atBlank ? 1 : 0));
    }
  }
  out_.Line(line, colour);
}

void DirCommand::PrintEntries(const Listing& listing, const std::string& directory) {
  const std::vector<Listed>& entries = listing.entries;
  const size_t count = entries.size();
  auto breakCheck = [&]() {
    if (out_.console() || ++printed_ % kBreakInterval == 0) PumpMessages(false);
  };
  if (flags_ & kFullPaths) {
    for (const Listed& entry : entries) {
      breakCheck();
      out_.Put(directory);
      out_.Line(listing.Name(entry), entry.colour);
    }
    return;
  }
  int columns = Columns();
  size_t cellWidth = 0;  // the long layout's name cells
  if (long_ && columns > 1) {
    const int width = out_.width();
    if (static_cast<int>(listing.longest) + 4 > width / columns)
      columns = width / (static_cast<int>(listing.longest) + 4);
    if (columns <= 1) {
      columns = 1;
    } else {
      cellWidth = static_cast<size_t>(width / columns - 2);
    }
  }
  if (columns == 1) {
    for (const Listed& entry : entries) {
      breakCheck();
      if ((flags_ & kBare) || (long_ && Columns() > 1)) {
        out_.Line(listing.Name(entry), entry.colour);
      } else if (long_) {
        out_.Line(LongLine(listing, entry), entry.colour);
      } else if (flags_ & kWide) {
        out_.Line(ShortCell(listing, entry, columns), entry.colour);
      } else {
        std::string line = ShortCell(listing, entry, columns);
        if (out_.width() > 40 && (flags_ & kAttributeColumn)) {
          line += ' ';
          line += AttributeLetters(entry.attributes);
        }
        PrintWithDescription(std::move(line),
                             out_.width() > 40 ? listing.Description(entry) : std::string(),
                             entry.colour);
      }
    }
    return;
  }

  const std::string_view separator = (long_ || (flags_ & kWide)) ? "  " : "   ";
  const size_t perRow = static_cast<size_t>(columns);
  for (size_t start = 0; start < count;) {
    size_t block = count - start;
    if (flags_ & kVertical) {
      if (const int left = PagedLinesLeft(); left > 0)
        block = std::min(block, static_cast<size_t>(left) * perRow);
    }
    const size_t rows = (block + perRow - 1) / perRow;
    const size_t remainder = block % perRow;
    for (size_t k = 0; k < block; ++k) {
      breakCheck();
      size_t index = start + k;
      if (flags_ & kVertical) {
        const size_t row = k / perRow, column = k % perRow;
        index = start + row + column * rows;
        if (remainder != 0 && column > remainder) index -= column - remainder;
      }
      const Listed& entry = entries[index];
      std::string cell;
      if (long_) {
        const std::string_view name = listing.Name(entry);
        AppendPadded(cell, entry.directory() ? "[" + std::string(name) + "]" : std::string(name),
                     cellWidth);
      } else {
        cell = ShortCell(listing, entry, columns);
      }
      const bool rowEnds = (k + 1) % perRow == 0 || k + 1 == block;
      // The last cell of a row leaves no blanks at the end of the line.
      if (rowEnds) cell.erase(cell.find_last_not_of(' ') + 1);
      out_.Put(cell, entry.colour);
      if (rowEnds)
        out_.EndLine();
      else
        out_.Put(separator);
    }
    start += block;
  }
}

void DirCommand::PrintCounts(const Totals& totals, bool allocatedLine) {
  std::string line, piece;
  FormatText(line, "%15Lq bytes in %Lq %s and %Lq %s", static_cast<int64_t>(totals.bytes),
             static_cast<int64_t>(totals.files), totals.files == 1 ? "file" : "files",
             static_cast<int64_t>(totals.directories), totals.directories == 1 ? "dir" : "dirs");
  if (allocatedLine) {
    FormatText(piece, "    %Lq bytes allocated", static_cast<int64_t>(totals.allocated));
    line += piece;
  }
  out_.Line(line);
}

int DirCommand::ListDirectory(const std::string& directory, const std::string& pattern,
                              bool subdirectory, Totals& grand) {
  const bool header = !(flags_ & (kNoHeader | kBare | kFullPaths));
  const bool footer = !(flags_ & (kNoFooter | kBare | kFullPaths));
  const bool recurse = flags_ & kRecurse;
  const Totals before = grand;
  int result = 0;

  Listing listing;
  int error = Collect(directory, pattern, listing);
  // A search that found only what the listing leaves out (. and .., or
  // entries without a matching description) found nothing.
  if (listing.entries.empty() && error == 0) error = platform::kErrorFileNotFound;
  if (listing.entries.empty() && error != 0 &&
      (!recurse || error != platform::kErrorFileNotFound)) {
    result = Report(error == 18 ? platform::kErrorFileNotFound : error, directory + pattern);
  }
  Sort(listing);

  Totals here;
  if (!listing.entries.empty()) {
    if (header) {
      if (subdirectory) out_.EndLine();
      std::string shown = directory + pattern;
      if (flags_ & (kLowerCase | kUpperCase)) shown = ListingCase(shown, flags_ & kUpperCase);
      out_.Line(" Directory of  " + shown);
      out_.EndLine();
    }
    if (!(flags_ & kSummaryOnly)) PrintEntries(listing, directory);
    for (const Listed& entry : listing.entries) {
      here.bytes += static_cast<double>(entry.size);
      if (allocationUnit_ > 0)
        here.allocated += static_cast<double>(Allocated(entry, listing.Name(entry)));
      if (entry.directory())
        ++here.directories;
      else
        ++here.files;
    }
  }
  grand.bytes += here.bytes;
  grand.allocated += here.allocated;
  grand.files += here.files;
  grand.directories += here.directories;
  if (footer && (!listing.entries.empty() || !recurse))
    PrintCounts(here, allocationUnit_ > 0 && here.files > 0);
  if (!recurse) return result;

  // The subdirectories, in the listing's order: taken from the listing when
  // it holds every one of them, else looked for again.
  std::vector<std::string> subdirectories;
  const bool complete = pattern == "*" && !(flags_ & kDescriptionFilter) &&
                        (gRequiredAttributes | gExcludedAttributes) == 0;
  auto take = [&](const Listing& from) {
    for (const Listed& entry : from.entries) {
      const std::string_view name = from.Name(entry);
      if (entry.directory() && !entry.link && !IsDotName(name)) subdirectories.emplace_back(name);
    }
  };
  if (complete && !(flags_ & (kLowerCase | kUpperCase))) {
    take(listing);
  } else {
    listing = Listing{};
    const uint32_t savedMask = mask_;
    const uint32_t savedFlags = flags_;
    mask_ = (mask_ & 0xFF) | platform::kAttrDirectory;
    flags_ &= ~(kDescriptionFilter | kLowerCase | kUpperCase);
    FileEntry entry;
    Collect(directory, "*", listing);
    mask_ = savedMask;
    flags_ = savedFlags;
    std::erase_if(listing.entries, [](const Listed& entry) { return !entry.directory(); });
    Sort(listing);
    take(listing);
  }
  listing = Listing{};  // freed before the levels below are read

  for (const std::string& name : subdirectories) {
    if (const int error = chain_.Enter(name); error != 0) {
      // Gone, or no directory any more (a link now): nothing to go into.
      // Any other failure, a path too long for the system among them, is
      // reported, and the listing goes on with the next one.
      if (error != ENOENT && error != ENOTDIR && error != ELOOP)
        result = Report(platform::Os2ErrorFromErrno(error), directory + name);
      continue;
    }
    const int below = ListDirectory(chain_.path(), pattern, true, grand);
    chain_.Leave();
    if (below == kResultCancelled) return kResultCancelled;
    if (below != 0) result = below;
  }
  const bool grew = grand.files + grand.directories > before.files + before.directories;
  if (footer && !subdirectories.empty() && grew) {
    Totals tree;
    tree.bytes = grand.bytes - before.bytes;
    tree.allocated = grand.allocated - before.allocated;
    tree.files = grand.files - before.files;
    tree.directories = grand.directories - before.directories;
    out_.EndLine();
    out_.Line("    Total for:  " + directory + pattern);
    PrintCounts(tree, allocationUnit_ > 0);
  }
  return result;
}

int DirCommand::ListArgument(const std::string& argument) {
  // A bare listing of a tree names each file by its full path; full paths
  // are never justified.
  if ((flags_ & kBare) && (flags_ & kRecurse)) flags_ |= kFullPaths;
  if (flags_ & kFullPaths) flags_ &= ~kJustify;
  if (paged_ && !pager_) pager_.emplace(true);
  const std::optional<std::string> full = FullPath(argument, false);
  if (!full) return 2;
  long_ = (flags_ & kLongLayout) || !(flags_ & kShortLayout);

  std::string directory, pattern;
  if (IsDirectory(*full)) {
    directory = *full;
    pattern = "*";
  } else {
    const size_t slash = full->rfind('/');
    directory = full->substr(0, slash);
    pattern = full->substr(slash + 1);
    if (!long_ && pattern.find(';') == std::string::npos && !pattern.empty()) {
      if (pattern[0] == '.')
        pattern.insert(0, "*");
      else if (pattern.find('.') == std::string::npos && pattern.back() != '*' &&
               pattern.back() != '?')
        pattern += '*';
    }
  }
  if (directory.empty() || directory.back() != '/') directory += '/';

  platform::VolumeInfo volume;
  if (const int error = platform::QueryVolume(directory, volume); error != 0) {
    // Reported with the name as given, not the directory part.
    if (error == ENOENT) return Report(platform::kErrorFileNotFound, *full);
    if (error == ENOTDIR) return Report(platform::kErrorPathNotFound, *full);
    return Report(platform::Os2ErrorFromErrno(error), directory);
  }
  allocationUnit_ = volume.allocationUnit;
  if (const int error = chain_.Open(directory); error != 0)
    return Report(platform::Os2ErrorFromErrno(error), directory);

  coloured_ = out_.console() && !(flags_ & (kNoColours | kSummaryOnly));
  colours_.clear();
  if (coloured_) {
    std::optional<std::string> list = GetEnvironmentValue("COLORDIR");
    const std::string text = list ? *list : std::string(gOptions->Text(gOptions->ColorDir));
    colours_ = ParseDirColours(text);
    coloured_ = !colours_.empty();
  }

  if (!(flags_ & (kNoHeader | kBare | kFullPaths))) {
    out_.EndLine();
    out_.Line(VolumeLine(volume));
  }

  Totals grand;
  const int result = ListDirectory(directory, pattern, false, grand);
  if (!(flags_ & (kNoFooter | kBare | kFullPaths)) && allocationUnit_ > 0) {
    std::string line;
    FormatText(line, "%15Lq bytes free", static_cast<int64_t>(volume.freeBytes));
    out_.Line(line);
  }
  return result;
}

}  // namespace

int CmdDir(int, char**) {
  const std::string& typed = gShell.currentCommandText;
  const bool commaForm = typed.size() > 3 && typed[3] == ',';
  DirCommand command;
  return command.Run(std::string(CurrentArgumentText()), commaForm);
}

}  // namespace crvn
