#include "shell/files/findfile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/errors.h"
#include "platform/extattr.h"
#include "platform/files.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/files/wildcard.h"

namespace crvn {

namespace {

using platform::EntryType;

// "No more files": the search has returned all it had. Like "file not found"
// it is not reported once a search has found something.
constexpr int kErrorNoMoreFiles = 18;
// The break is looked at every so many entries of a long listing.
constexpr unsigned kPumpInterval = 4096;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != name.npos; }

// The first ';' outside double quotes and outside a closed [...] set: the end
// of a list's first element.
size_t ElementEnd(std::string_view pattern) {
  bool quoted = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '[') {
      const size_t close = pattern.find(']', i + 1);
      if (close != pattern.npos) i = close;
    } else if (!quoted && c == ';') {
      return i;
    }
  }
  return pattern.size();
}

// Every [...] set of a name turned into one '?'. False when no set was closed
// by its ']' (a retry would look for the same names).
bool SetsToQuestionMarks(std::string& name) {
  bool replaced = false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '[') continue;
    const size_t close = name.find(']', i + 1);
    if (close == name.npos) continue;
    name.replace(i, close - i + 1, "?");
    replaced = true;
  }
  return replaced;
}

// The name with every '[' made literal ("[[]" is a set of one '['), for the
// first look, which finds names that really contain a '['.
std::string LiteralBrackets(std::string_view name) {
  std::string literal;
  for (char c : name) {
    if (c == '[')
      literal += "[[]";
    else
      literal += c;
  }
  return literal;
}

bool DotHidden(std::string_view name) {
  return !name.empty() && name[0] == '.' && !IsDotName(name);
}

// The listing every search without FIND_OWN_HANDLE shares. A new search takes
// it over; the ticket tells an older search that it is gone.
struct SharedListing {
  platform::DirectoryListing listing;
  uint64_t ticket = 0;
};
SharedListing gShared;

}  // namespace

class FileSearch {
 public:
  FileSearch(uint32_t flags, const FileRanges& ranges) : flags_(flags) {
    if ((flags & FIND_RANGES) && ranges.exclusions) SplitExclusions(*ranges.exclusions);
  }

  // The first element of `pattern` becomes the search spec.
  // False after "Syntax error" (a later element holds a path).
  bool StartElement(const std::string& pattern, FileEntry& entry);
  // The next file that passes every filter: 0, or the error that ended the
  // element (2 file not found, 18 no more files, or another).
  int NextAccepted(FileEntry& entry, const FileRanges& ranges);
  // The element is over: reports it as the flags and the search's progress
  // say, lets go of the listing, and moves the pattern on to the next
  // element. False when there is none (or it is faulty).
  bool EndElement(int error, std::string& pattern, FileEntry& entry);
  void Release(FileEntry& entry);

  const std::string& shownDirectory() const { return shownDirectory_; }

 private:
  platform::DirectoryListing* Listing();
  int OpenListing(FileEntry& entry);
  int PlatformNext(FileEntry& entry);
  int LookUpExactly(FileEntry& entry);
  bool WithinMask(FileEntry& entry) const;
  bool PassesCheapFilters(FileEntry& entry) const;
  bool Accepted(FileEntry& entry, const FileRanges& ranges);
  bool NextMatching(platform::DirectoryListing& listing, FileEntry& entry);
  bool FillBatch(platform::DirectoryListing& listing);
  bool NeedsEveryRecord() const;
  bool KeepsRecords(platform::DirectoryListing& listing, FileEntry& entry);
  bool InRanges(FileEntry& entry, const FileRanges& ranges) const;
  void SplitExclusions(const std::string& text);

  uint32_t flags_;
  std::vector<std::string> exclusions_;

  // The element.
  std::string element_;          // as reported: quotes removed, trimmed
  std::string shownDirectory_;   // its path part as typed, '/' for '\'
  std::string namePart_;         // its name part, sets and all
  std::string platformPattern_;  // what the listing's names are matched with
  size_t nameStart_ = 0;         // where the name part begins in the caller's pattern
  std::string rest_;             // the rest of the list
  bool hasRest_ = false;
  bool exact_ = false;  // looked up directly: one entry at most
  bool exactDone_ = false;
  bool hasSets_ = false;        // the name part holds a '['
  bool retried_ = false;        // the sets were turned into '?'
  bool nameTest_ = false;       // the listing's match does not decide the name test
  bool platformFound_ = false;  // the platform search has returned something
  platform::DirectoryListing own_;
  bool ownsListing_ = false;
  int baseFd_ = -1;       // the directory SearchIn gave, or -1
  bool tooLong_ = false;  // the element is longer than a path can be
  // Where the mask needs every name's record, the names that fit the
  // listing's pattern are listed a batch at a time, and a second thread
  // reads their records as they are listed.
  struct Batch {
    std::string names;  // each ended by a NUL
    std::vector<uint32_t> starts;
    std::vector<EntryType> types;
    size_t next = 0;
    size_t size = 0;  // the next batch's size
    size_t base = 0;  // the number of names of the earlier batches
    // Started in the first batch or never: its names are indexed as the
    // listing's.
    platform::RecordsAhead records;
    // Back to the first name of the listing.
    void Clear() {
      records.Stop();
      names.clear();
      starts.clear();
      types.clear();
      next = size = base = 0;
    }
  };
  Batch batch_;
  uint64_t ticket_ = 0;
  unsigned listed_ = 0;
};

bool FileSearch::StartElement(const std::string& pattern, FileEntry& entry) {
  const size_t end = ElementEnd(pattern);
  const std::string_view first = std::string_view(pattern).substr(0, end);
  hasRest_ = end < pattern.size();
  rest_ = hasRest_ ? pattern.substr(end + 1) : std::string();
  if (hasRest_ && rest_.find_first_of("/\\") != std::string::npos) {
    ReportError(kMsgSyntaxError, rest_);
    return false;
  }
  baseFd_ = entry.baseFd_;
  if (baseFd_ >= 0) {
    // Names alone, in the directory the caller has open.
    nameStart_ = 0;
    std::string spec(first);
    std::erase(spec, '"');
    namePart_ = std::string(TrimBlanks(spec));
    shownDirectory_ = entry.baseDirectory_;
    element_ = shownDirectory_ + namePart_;
    entry.directory_ = shownDirectory_;
    tooLong_ = false;
  } else {
    // Where the name part begins in the caller's text (a later element will
    // take its place). A last component "." or ".." belongs to the path.
    const size_t separator = first.find_last_of("/\\");
    nameStart_ =
        separator == first.npos ? (!first.empty() && first[0] == '"' ? 1 : 0) : separator + 1;
    std::string lastComponent(first.substr(nameStart_));
    std::erase(lastComponent, '"');
    if (IsDotName(TrimBlanks(lastComponent))) nameStart_ = first.size();

    // The search spec: the element without quotes and outer blanks. One
    // longer than a path can be finds nothing (cut short, it would name
    // another directory).
    std::string spec(first);
    std::erase(spec, '"');
    spec = std::string(TrimBlanks(spec));
    ForwardSlashes(spec);
    tooLong_ = spec.size() > kMaxPathBytes;
    element_ = spec;
    const size_t slash = spec.rfind('/');
    shownDirectory_ = slash == std::string::npos ? std::string() : spec.substr(0, slash + 1);
    namePart_ = spec.substr(slash == std::string::npos ? 0 : slash + 1);
    // The listing reads the directory by the name as typed, which is what
    // the caller will use; the entry reaches its files by the resolved name,
    // so that a later change of the current directory does not mislead it.
    // The current directory's own name is resolved already; another is
    // resolved when first needed, from the current directory as it is now.
    entry.directory_.clear();
    if (shownDirectory_.empty()) {
      entry.directory_ = platform::CurrentDirectory();
      if (entry.directory_.empty() || entry.directory_.back() != '/') entry.directory_ += '/';
    } else if (shownDirectory_[0] == '/') {
      entry.unresolvedDirectory_ = shownDirectory_;
    } else {
      entry.unresolvedDirectory_ =
          platform::JoinPath(platform::CurrentDirectory(), shownDirectory_);
    }
  }

  entry.marker_ = FileEntry::Marker::Unknown;
  hasSets_ = namePart_.find('[') != std::string::npos;
  exact_ = !HasWildcards(namePart_);
  exactDone_ = false;
  retried_ = false;
  platformFound_ = false;
  platformPattern_ = hasSets_ ? LiteralBrackets(namePart_) : namePart_;
  nameTest_ = hasSets_;
  listed_ = 0;
  batch_.Clear();
  return true;
}

platform::DirectoryListing* FileSearch::Listing() {
  if (ownsListing_) return &own_;
  if (ticket_ != 0 && ticket_ == gShared.ticket) return &gShared.listing;
  return nullptr;
}

int FileSearch::OpenListing(FileEntry& entry) {
  platform::DirectoryListing* listing;
  if (flags_ & FIND_OWN_HANDLE) {
    ownsListing_ = true;
    listing = &own_;
  } else {
    ticket_ = ++gShared.ticket;
    listing = &gShared.listing;
  }
  const int error = baseFd_ >= 0 ? listing->OpenAt(baseFd_) : listing->Open(shownDirectory_);
  if (error != 0) return platform::Os2ErrorFromErrno(error);
  entry.directoryFd_ = ownsListing_ ? own_.fd() : -1;
  return 0;
}

void FileSearch::Release(FileEntry& entry) {
  batch_.Clear();
  own_.Close();
  ownsListing_ = false;
  if (ticket_ != 0 && ticket_ == gShared.ticket) gShared.listing.Close();
  ticket_ = 0;
  entry.directoryFd_ = -1;
}

// A name without wildcards: the name itself, else the first name of the
// directory (in byte order) that differs from it only in case.
int FileSearch::LookUpExactly(FileEntry& entry) {
  exactDone_ = true;
  if (namePart_.empty()) return platform::kErrorFileNotFound;
  platform::FileStatus status;
  const std::string path = baseFd_ >= 0 ? namePart_ : shownDirectory_ + namePart_;
  const int error = platform::StatAt(baseFd_, path.c_str(), status);
  // Found in the caller's directory, the entry reaches it through that one.
  if (baseFd_ >= 0) entry.directoryFd_ = baseFd_;
  if (error == 0) {
    entry.Reset(namePart_, status.link        ? EntryType::Link
                           : status.directory ? EntryType::Directory
                                              : EntryType::Other);
    entry.status_ = status;
    entry.haveStatus_ = true;
    return 0;
  }
  if (error != ENOENT) return platform::Os2ErrorFromErrno(error);
  platform::DirectoryListing listing;
  if ((baseFd_ >= 0 ? listing.OpenAt(baseFd_) : listing.Open(shownDirectory_)) != 0)
    return platform::kErrorFileNotFound;
  std::string best;
  const char* found;
  EntryType type, bestType = EntryType::Unknown;
  while (listing.Next(found, type)) {
    if (++listed_ % kPumpInterval == 0) PumpMessages(false);
    if (SameNameIgnoringCase(found, namePart_) && (best.empty() || best > found)) {
      best = found;
      bestType = type;
    }
  }
  if (best.empty()) return platform::kErrorFileNotFound;
  entry.Reset(best, bestType);
  return 0;
}

// The next entry the platform's search returns: the name fits the listing's
// pattern and the attributes lie within the mask.
int FileSearch::PlatformNext(FileEntry& entry) {
  if (tooLong_) return platform::kErrorFilenameExcedRange;
  if (exact_) {
    if (exactDone_) return hasSets_ ? kErrorNoMoreFiles : platform::kErrorFileNotFound;
    const int error = LookUpExactly(entry);
    if (error == 0) return WithinMask(entry) ? 0 : platform::kErrorFileNotFound;
    // A name with sets that is not there literally: the sets become '?' and
    // the name test applies them to what the listing returns.
    if (error != platform::kErrorFileNotFound || !hasSets_) return error;
    platformPattern_ = namePart_;
    if (!SetsToQuestionMarks(platformPattern_)) return error;
    retried_ = true;
    exact_ = false;
  }
  if (!Listing()) {
    if (ticket_ != 0) return kErrorNoMoreFiles;  // a newer search took the shared listing
    if (int error = OpenListing(entry)) return error;
  }
  platform::DirectoryListing& listing = *Listing();
  while (true) {
    while (NextMatching(listing, entry)) {
      // Once the search has found something, an entry that the cheap filters
      // reject is passed over before the mask test, which may read the
      // attribute record: the filters all have to pass, so the order does
      // not change the result.
      if (platformFound_ && !PassesCheapFilters(entry)) continue;
      if (WithinMask(entry)) return 0;
    }
    if (listing.error() != 0) return platform::Os2ErrorFromErrno(listing.error());
    if (platformFound_) return kErrorNoMoreFiles;
    // Nothing at all: a name with sets is looked for again with '?' in
    // their places.
    if (!hasSets_ || retried_) return platform::kErrorFileNotFound;
    retried_ = true;
    platformPattern_ = namePart_;
    if (!SetsToQuestionMarks(platformPattern_)) return platform::kErrorFileNotFound;
    listing.Rewind();
    batch_.Clear();
  }
}

// True when the mask leaves out hidden or system files: every name that fits
// the pattern has its record read then.
bool FileSearch::NeedsEveryRecord() const {
  return (flags_ & (platform::kAttrHidden | platform::kAttrSystem)) !=
         (platform::kAttrHidden | platform::kAttrSystem);
}

// Whether the listed directory carries the marker, asked once per element:
// in one without it no record is read.
bool FileSearch::KeepsRecords(platform::DirectoryListing& listing, FileEntry& entry) {
  if (entry.marker_ == FileEntry::Marker::Unknown)
    entry.marker_ = platform::DirectoryMarkedAt(listing.fd()) ? FileEntry::Marker::Marked
                                                              : FileEntry::Marker::Unmarked;
  return entry.marker_ == FileEntry::Marker::Marked;
}

// The next entry of the listing whose name fits the listing's pattern.
bool FileSearch::NextMatching(platform::DirectoryListing& listing, FileEntry& entry) {
  if (!NeedsEveryRecord() || !KeepsRecords(listing, entry)) {
    const char* found;
    EntryType type;
    while (listing.Next(found, type)) {
      if (++listed_ % kPumpInterval == 0) PumpMessages(false);
      if (MatchWildcard(platformPattern_, found, true) != 0) continue;
      entry.Reset(found, type);
      return true;
    }
    return false;
  }
  if (batch_.next == batch_.starts.size() && !FillBatch(listing)) return false;
  const size_t index = batch_.next++;
  entry.Reset(batch_.names.data() + batch_.starts[index], batch_.types[index]);
  const size_t listed = batch_.base + index;
  if (batch_.records.Running() && listed < batch_.records.size() && !IsDotName(entry.name)) {
    entry.record_ = batch_.records.Get(listed);
    entry.haveRecord_ = entry.record_ != platform::kRecordNeedsPath;
  }
  return true;
}

// Reads the next batch of fitting names; false at the end of the listing.
// The first batch is a few names, so that a small directory costs no thread;
// the next ones are large, because the records thread runs dry at the end
// of each batch (the next is listed only when the caller has used this
// one), and one that sleeps may take milliseconds to be running again.
bool FileSearch::FillBatch(platform::DirectoryListing& listing) {
  constexpr size_t kFirstBatch = 64, kLaterBatch = 65536;
  constexpr size_t kThreadedNames = 48;  // fewer names are not worth a thread
  constexpr size_t kPublishEvery = 64;   // names handed to the thread at a time
  static_assert(kThreadedNames < kFirstBatch, "the thread starts in the first batch");
  batch_.base += batch_.starts.size();
  batch_.names.clear();
  batch_.starts.clear();
  batch_.types.clear();
  batch_.next = 0;
  batch_.size = batch_.size == 0 ? kFirstBatch : kLaterBatch;
  platform::RecordsAhead& records = batch_.records;
  bool feeding = records.Running();
  const char* found;
  EntryType type;
  while (batch_.starts.size() < batch_.size && listing.Next(found, type)) {
    if (++listed_ % kPumpInterval == 0) PumpMessages(false);
    if (MatchWildcard(platformPattern_, found, true) != 0) continue;
    batch_.starts.push_back(static_cast<uint32_t>(batch_.names.size()));
    batch_.names.append(found).push_back('\0');
    batch_.types.push_back(type);
    if (feeding) {
      feeding = records.Add(found);
      if (records.size() % kPublishEvery == 0) records.Publish();
    } else if (batch_.base == 0 && batch_.starts.size() == kThreadedNames) {
      // Enough names for a thread (the first batch holds more): it starts on
      // those listed so far.
      if (records.Start(listing.fd())) {
        feeding = true;
        for (size_t i = 0; i < batch_.starts.size() && feeding; ++i)
          feeding = records.Add(batch_.names.data() + batch_.starts[i]);
      }
    }
  }
  if (records.Running()) records.Publish();
  return !batch_.starts.empty();
}

bool FileSearch::WithinMask(FileEntry& entry) const {
  const uint32_t mask = flags_ & kFindAttributeMask;
  if (!(mask & platform::kAttrDirectory) && entry.IsDirectory()) return false;
  const bool noHidden = !(mask & platform::kAttrHidden);
  const bool noSystem = !(mask & platform::kAttrSystem);
  if (!noHidden && !noSystem) return true;
  if (noHidden && DotHidden(entry.name)) return false;
  if (IsDotName(entry.name)) return true;
  const uint32_t record = entry.RecordBits();
  return !((noHidden && (record & platform::kAttrHidden)) ||
           (noSystem && (record & platform::kAttrSystem)));
}

bool FileSearch::InRanges(FileEntry& entry, const FileRanges& r) const {
  if (r.firstDateTime != 0 || r.lastDateTime != 0xFFFFFFFF) {
    const FileStamps& s = entry.Stamps();
    const uint16_t dates[] = {s.writeDate, s.accessDate, s.creationDate};
    const uint16_t times[] = {s.writeTime, s.accessTime, s.creationTime};
    const unsigned stamp = r.dateStamp < 3 ? r.dateStamp : 0;
    const uint32_t value = (static_cast<uint32_t>(dates[stamp]) << 16) | times[stamp];
    if (value < r.firstDateTime || value > r.lastDateTime) return false;
  }
  if (r.firstTime != 0 || r.lastTime != 0xFFFF) {
    const FileStamps& s = entry.Stamps();
    const uint16_t times[] = {s.writeTime, s.accessTime, s.creationTime};
    const uint16_t t = times[r.timeStamp < 3 ? r.timeStamp : 0] & 0xFFE0;
    const bool inside = r.lastTime >= r.firstTime ? (t >= r.firstTime && t <= r.lastTime)
                                                  : (t >= r.firstTime || t <= r.lastTime);
    if (!inside) return false;
  }
  if (r.smallestSize != 0 || r.largestSize != UINT64_MAX) {
    const uint64_t size = entry.Size();
    if (size < r.smallestSize || size > r.largestSize) return false;
  }
  for (const std::string& excluded : exclusions_)
    if (MatchWildcard(excluded, entry.name, true) == 0) return false;
  return true;
}

void FileSearch::SplitExclusions(const std::string& text) {
  for (int index = 0;; ++index) {
    bool found = false;
    std::string argument = GetArgument(text, index, 0, &found);
    if (!found) break;
    std::erase(argument, '"');
    argument = std::string(TrimBlanks(argument));
    if (!argument.empty()) exclusions_.push_back(std::move(argument));
  }
}

// FIND_NO_DOTS and FIND_DIRS_ONLY: the listing answers them.
bool FileSearch::PassesCheapFilters(FileEntry& entry) const {
  const bool dots = IsDotName(entry.name);
  if ((flags_ & FIND_NO_DOTS) && dots) return false;
  if ((flags_ & FIND_DIRS_ONLY) && (dots || !entry.IsDirectory())) return false;
  return true;
}

// The filters after the platform's search, in their order.
bool FileSearch::Accepted(FileEntry& entry, const FileRanges& ranges) {
  if (!PassesCheapFilters(entry)) return false;
  // "/A:" alone asks for nothing: every file passes without a look at it.
  if ((flags_ & FIND_ATTR_FILTER) && (gRequiredAttributes | gExcludedAttributes) != 0) {
    const uint32_t attributes = entry.Attributes();
    if ((attributes & gRequiredAttributes) != gRequiredAttributes) return false;
    if (attributes & gExcludedAttributes) return false;
  }
  if ((flags_ & FIND_RANGES) && !InRanges(entry, ranges)) return false;
  if (nameTest_ && !EqualsNoCase(entry.name, namePart_) &&
      MatchWildcard(namePart_, entry.name, true) != 0)
    return false;
  return true;
}

int FileSearch::NextAccepted(FileEntry& entry, const FileRanges& ranges) {
  while (true) {
    if (const int error = PlatformNext(entry)) return error;
    platformFound_ = true;
    if (Accepted(entry, ranges)) return 0;
  }
}

bool FileSearch::EndElement(int error, std::string& pattern, FileEntry& entry) {
  // A first search that found nothing is worth a report; a later one ends
  // with "no more files", which is how every search ends.
  const bool firstSearch = !platformFound_;
  if (firstSearch || (error != platform::kErrorFileNotFound && error != kErrorNoMoreFiles)) {
    entry.error = error;
    if (!(flags_ & FIND_QUIET)) ReportError(error, element_);
  }
  Release(entry);
  if (!hasRest_) return false;
  // The next element takes the first one's place after the path part.
  std::string next = pattern.substr(0, std::min(nameStart_, pattern.size()));
  if (nameStart_ > 0 && nameStart_ == ElementEnd(pattern) && !IsSeparator(next.back())) next += '/';
  // A path part that opened a quote closes it, or the quote would take in
  // the ';' of the elements still to come.
  if (std::count(next.begin(), next.end(), '"') % 2 == 1) next += '"';
  next += rest_;
  pattern = std::move(next);
  return StartElement(pattern, entry);
}

const std::string* FindFile(FindMode mode, std::string& pattern, uint32_t flags, FileEntry& entry,
                            std::string* outPath) {
  if (mode == FindMode::First) {
    entry.CloseSearch();
    entry.error = 0;
    entry.search_ = std::make_unique<FileSearch>(flags, entry.ranges);
    if (!entry.search_->StartElement(pattern, entry)) {
      entry.CloseSearch();
      return nullptr;
    }
  }
  FileSearch* search = entry.search_.get();
  if (!search) return nullptr;
  while (true) {
    const int error = search->NextAccepted(entry, entry.ranges);
    if (error == 0) break;
    if (!search->EndElement(error, pattern, entry)) {
      entry.CloseSearch();
      return nullptr;
    }
  }
  if (!outPath) return &entry.name;
  *outPath = search->shownDirectory();
  *outPath += entry.name;
  return outPath;
}

FileEntry::FileEntry() = default;

FileEntry::~FileEntry() { CloseSearch(); }

void FileEntry::CloseSearch() {
  if (search_) search_->Release(*this);
  search_.reset();
}

void FileEntry::Reset(std::string_view foundName, platform::EntryType type) {
  name.assign(foundName);
  type_ = type;
  haveStatus_ = haveRecord_ = haveStamps_ = haveEaSize_ = false;
}

void FileEntry::LoadStatus() {
  if (haveStatus_) return;
  haveStatus_ = true;
  const int error = directoryFd_ >= 0 ? platform::StatAt(directoryFd_, name.c_str(), status_, type_)
                                      : platform::StatAt(-1, FullName().c_str(), status_, type_);
  // A file that went away since the listing: what the listing said.
  if (error != 0) {
    status_ = platform::FileStatus{};
    status_.directory = type_ == EntryType::Directory;
    status_.link = type_ == EntryType::Link;
  }
}

uint32_t FileEntry::RecordBits() {
  if (haveRecord_) return record_;
  haveRecord_ = true;
  if (IsDotName(name)) return record_ = 0;
  if (marker_ == Marker::Unknown) {
    // Found without a listing (an exact name), or by one that has not asked.
    const bool marked = directoryFd_ >= 0 ? platform::DirectoryMarkedAt(directoryFd_)
                                          : platform::DirectoryMarked(Directory());
    marker_ = marked ? Marker::Marked : Marker::Unmarked;
  }
  if (marker_ == Marker::Unmarked) return record_ = platform::UnrecordedAttributes(name);
  record_ = directoryFd_ >= 0 ? platform::RecordAttributesAt(directoryFd_, name.c_str())
                              : platform::kRecordNeedsPath;
  if (record_ == platform::kRecordNeedsPath)
    record_ = platform::MarkedRecordAttributes(FullName(), name);
  return record_;
}

bool FileEntry::IsDirectory() {
  if (type_ == EntryType::Directory) return true;
  if (type_ == EntryType::Other) return false;
  LoadStatus();
  return status_.directory;
}

bool FileEntry::IsLink() {
  if (type_ == EntryType::Link) return true;
  if (type_ != EntryType::Unknown) return false;
  LoadStatus();
  return status_.link;
}

uint32_t FileEntry::Attributes() {
  LoadStatus();
  if (IsDotName(name)) return platform::kAttrDirectory;
  return RecordBits() | platform::StatusAttributes(status_);
}

const FileStamps& FileEntry::Stamps() {
  if (!haveStamps_) {
    LoadStatus();
    const platform::PackedStamp creation = platform::PackLocalTime(status_.creationTime);
    const platform::PackedStamp access = platform::PackLocalTime(status_.accessTime);
    const platform::PackedStamp write = platform::PackLocalTime(status_.writeTime);
    stamps_ = {creation.date, creation.time, access.date, access.time, write.date, write.time};
    haveStamps_ = true;
  }
  return stamps_;
}

platform::PackedStamp FileEntry::PackedStampOf(int which) {
  if (haveStamps_) {
    switch (which) {
      case kStampAccess: return {stamps_.accessDate, stamps_.accessTime};
      case kStampCreation: return {stamps_.creationDate, stamps_.creationTime};
      default: return {stamps_.writeDate, stamps_.writeTime};
    }
  }
  LoadStatus();
  switch (which) {
    case kStampAccess: return platform::PackLocalTime(status_.accessTime);
    case kStampCreation: return platform::PackLocalTime(status_.creationTime);
    default: return platform::PackLocalTime(status_.writeTime);
  }
}

uint64_t FileEntry::Size() {
  LoadStatus();
  return status_.size;
}

uint64_t FileEntry::AllocatedSize() {
  LoadStatus();
  return status_.allocated;
}

uint32_t FileEntry::ExtendedAttributeSize() {
  if (!haveEaSize_) {
    // The path serves only where the kernel cannot read the list relative
    // to the directory; through the directory's descriptor it names the
    // file without resolving the directory's path again.
    const std::string path = directoryFd_ >= 0
                                 ? "/proc/self/fd/" + std::to_string(directoryFd_) + "/" + name
                                 : FullName();
    eaSize_ = platform::ExtendedAttributeSizeAt(directoryFd_, name, path);
    haveEaSize_ = true;
  }
  return eaSize_;
}

uint64_t FileEntry::Device() {
  LoadStatus();
  return status_.device;
}

uint64_t FileEntry::Inode() {
  LoadStatus();
  return status_.inode;
}

const std::string& FileEntry::Directory() {
  if (directory_.empty()) {
    directory_ = platform::RealPath(unresolvedDirectory_);
    if (directory_.empty()) directory_ = platform::AbsolutePath(unresolvedDirectory_);
    if (directory_.back() != '/') directory_ += '/';
  }
  return directory_;
}

std::string FileEntry::FullName() { return Directory() + name; }

}  // namespace crvn
