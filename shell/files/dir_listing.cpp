#include "shell/files/dir_listing.h"

#include <algorithm>

#include "platform/dirs.h"
#include "shell/base/brk.h"
#include "shell/base/paths.h"
#include "shell/files/descriptions.h"
#include "shell/files/findfile.h"
#include "shell/files/ranges.h"
#include "shell/files/wildcard.h"

namespace crvn {

namespace {

constexpr std::string_view kSortKeys = "-acdeginsurtz";
constexpr size_t kMaxSortKeys = 14;
// How often a collection looks for a break.
constexpr size_t kBreakInterval = 256;

// The extension the 'e' key compares: leading dots skipped; the text after
// the last '.' in the long layout, after the first in the short one.
std::string_view SortExtension(std::string_view name, bool longLayout) {
  const size_t start = name.find_first_not_of('.');
  if (start == name.npos) return {};
  name.remove_prefix(start);
  const size_t dot = longLayout ? name.rfind('.') : name.find('.');
  return dot == name.npos ? std::string_view() : name.substr(dot + 1);
}

int CompareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

int Compare(const Listing& listing, const Listed& a, const Listed& b, std::string_view sortKeys,
            bool longLayout) {
  const std::string_view nameA = listing.Name(a), nameB = listing.Name(b);
  bool numeric = true, descending = false;
  const bool reversed = sortKeys.find('r') != std::string_view::npos;
  for (const char key : sortKeys) {
    int order = 0;
    switch (key) {
      case '-': descending = true; continue;
      case 'a': numeric = false; continue;
      case 'r': continue;
      case 'u': return 0;
      case 'd':
      case 't': order = CompareNumbers(a.stamp, b.stamp); break;
      case 'e':
        order = CompareListingText(SortExtension(nameA, longLayout),
                                   SortExtension(nameB, longLayout), numeric);
        break;
      case 'g': order = static_cast<int>(b.directory()) - static_cast<int>(a.directory()); break;
      case 'i':
        order = CompareListingText(listing.Description(a), listing.Description(b), numeric);
        break;
      case 'n': order = CompareNameKey(nameA, nameB, numeric); break;
      case 's':
      case 'z': order = CompareNumbers(a.size, b.size); break;
      default: break;  // 'c': accepted, no effect
    }
    if (descending) order = -order;
    descending = false;
    if (order != 0) return reversed ? -order : order;
  }
  int order = static_cast<int>(b.directory()) - static_cast<int>(a.directory());
  if (order == 0) order = CompareListingText(nameA, nameB, numeric);
  // Names that still compare equal (A.TXT and a.txt, file10 and file010)
  // go by their bytes: the order of the directory is the file system's
  // hash order, another on every disk.
  if (order == 0) order = nameA.compare(nameB) < 0 ? -1 : nameA != nameB;
  return reversed ? -order : order;
}

}  // namespace

int CollectListing(int directoryFd, const std::string& directory, const std::string& pattern,
                   const ListingOptions& options, Listing& listing) {
  FileEntry entry;
  if (options.ranges) entry.ranges = gSharedRanges;
  entry.SearchIn(directoryFd, directory);
  const uint32_t flags = options.mask | (options.ranges ? FIND_RANGES : 0) | FIND_QUIET |
                         FIND_KEEP_CASE | FIND_OWN_HANDLE;
  std::string spec = pattern;
  // A name with ';' that is there as it stands is that name, not a list.
  platform::FileStatus status;
  if (pattern.find(';') != std::string::npos &&
      platform::StatAt(directoryFd, pattern.c_str(), status) == 0)
    spec = '"' + spec + '"';
  DirectoryDescriptions descriptions;
  if (options.descriptions) descriptions.Load(directory);

  std::string name;
  for (FindMode mode = FindMode::First; FindFile(mode, spec, flags, entry); mode = FindMode::Next) {
    if (options.noDots && IsDotName(entry.name)) continue;
    Listed item;
    std::string description;
    if (options.descriptions) {
      description = descriptions.Find(entry.name);
      if (options.filter && MatchWildcard(*options.filter, description, false) != 0) continue;
    }
    if (options.status) {
      item.attributes = static_cast<uint8_t>(entry.Attributes());
      if (!(item.attributes & platform::kAttrDirectory)) item.size = entry.Size();
      const platform::PackedStamp packed = entry.PackedStampOf(options.stamp);
      item.stamp = (static_cast<uint32_t>(packed.date) << 16) | packed.time;
    } else {
      item.attributes = entry.IsDirectory() ? uint8_t{platform::kAttrDirectory} : uint8_t{0};
    }
    item.link = entry.IsLink();
    if (options.eaSizes && !IsDotName(entry.name)) item.eaSize = entry.ExtendedAttributeSize();
    // Names are shown as stored unless /E or /L asks for another case.
    if (options.upperCase || options.lowerCase)
      name = ListingCase(entry.name, options.upperCase);
    else
      name = entry.name;
    if (options.colours)
      item.colour = static_cast<int16_t>(DirColourFor(*options.colours, name, item.attributes));
    if (!description.empty()) {
      item.description = static_cast<int32_t>(listing.descriptions.size());
      listing.descriptions.push_back(std::move(description));
    }
    item.nameAt = static_cast<uint32_t>(listing.names.size());
    item.nameLength = static_cast<uint32_t>(name.size());
    listing.names += name;
    listing.longest = std::max(listing.longest, DisplayWidth(name));
    listing.entries.push_back(item);
    if (listing.entries.size() % kBreakInterval == 0) PumpMessages(false);
  }
  return entry.error;
}

void SortListing(Listing& listing, std::string_view sortKeys, bool longLayout) {
  if (!sortKeys.empty() && sortKeys[0] == 'u') return;
  // Stable: entries that compare equal (after a 'u' key) keep the order of
  // the directory.
  std::stable_sort(listing.entries.begin(), listing.entries.end(),
                   [&](const Listed& a, const Listed& b) {
                     return Compare(listing, a, b, sortKeys, longLayout) < 0;
                   });
}

bool ParseSortKeys(std::string_view text, std::string& keys) {
  if (!text.empty() && text[0] == ':') text.remove_prefix(1);
  std::string read;
  for (char key : text) {
    key = static_cast<char>(key | 0x20);
    if (kSortKeys.find(key) == std::string_view::npos) return false;
    read += key;
  }
  keys = read.substr(0, kMaxSortKeys);
  return true;
}

}  // namespace crvn
