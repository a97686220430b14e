#include "shell/stores/history.h"

#include <algorithm>
#include <cstring>

#include "platform/fileops.h"
#include "platform/files.h"
#include "shell/base/ascii.h"
#include "shell/config/options.h"

namespace crvn {

namespace {

constexpr size_t kHeaderSize = sizeof(uint32_t);
// A saved history larger than this is read from its end only.
constexpr size_t kSavedFileLimit = 1 << 20;

// The end of the line that holds `position`: the offset of its NUL.
size_t LineEnd(const char* list, size_t position) {
  return position + std::strlen(list + position);
}

size_t LineStart(const char* list, size_t position) {
  while (position > 0 && list[position - 1] != '\0') --position;
  return position;
}

}  // namespace

size_t HistoryListUsed(char* list, size_t size) {
  if (size < 2) {
    if (size == 1) list[0] = '\0';
    return size;
  }
  size_t position = 0;
  size_t lastFit = 0;  // the latest line start where an end mark still fits
  while (position < size) {
    const void* nul = std::memchr(list + position, 0, size - position);
    if (!nul) break;
    const size_t end = static_cast<size_t>(static_cast<const char*>(nul) - list);
    if (end == position) {
      if (position + 1 < size) return position + 1;
      break;
    }
    position = end + 1;
    if (position + 2 <= size) lastFit = position;
  }
  // No end mark below the size: cut back to the last whole line that fits.
  list[lastFit] = '\0';
  return lastFit + 1;
}

bool HistoryListAppend(char* list, size_t size, std::string_view text,
                       const std::function<bool(std::string_view line)>& sameEntry) {
  // Even an empty list (its end mark) leaves room only for a text whose
  // length + 3 is below the size; a longer one would empty the list and
  // still not fit.
  if (text.empty() || text.find('\0') != std::string_view::npos || text.size() + 3 >= size)
    return false;
  size_t used = HistoryListUsed(list, size);
  if (sameEntry) {
    // One pass that keeps the lines that stay, moved down over those that go.
    size_t read = 0, write = 0;
    while (read + 1 < used) {
      const size_t end = LineEnd(list, read);
      const std::string_view line(list + read, end - read);
      const size_t length = end + 1 - read;
      if (!sameEntry(line)) {
        if (write != read) std::memmove(list + write, list + read, length);
        write += length;
      }
      read = end + 1;
    }
    list[write] = '\0';
    used = write + 1;
  }
  // The oldest lines that must go, removed in one move.
  size_t cut = 0;
  while (used - cut + text.size() + 2 >= size) cut = LineEnd(list, cut) + 1;
  if (cut > 0) {
    std::memmove(list, list + cut, used - cut);
    used -= cut;
  }
  std::memcpy(list + used - 1, text.data(), text.size());
  list[used - 1 + text.size()] = '\0';
  list[used + text.size()] = '\0';
  return true;
}

std::vector<std::string> HistoryListLines(char* list, size_t size) {
  std::vector<std::string> lines;
  const size_t used = HistoryListUsed(list, size);
  for (size_t position = 0; position + 1 < used;) {
    const size_t end = LineEnd(list, position);
    lines.emplace_back(list + position, end - position);
    position = end + 1;
  }
  return lines;
}

bool HistoryListDelete(char* list, size_t size, size_t position) {
  const size_t used = HistoryListUsed(list, size);
  if (position + 1 >= used) return false;
  const size_t start = LineStart(list, position);
  const size_t next = LineEnd(list, position) + 1;
  std::memmove(list + start, list + next, used - next);
  return true;
}

void HistoryListClear(char* list) {
  list[0] = '\0';
  list[1] = '\0';
}

std::optional<size_t> HistoryListPrevious(char* list, size_t size, std::optional<size_t> position,
                                          bool wrap) {
  const size_t used = HistoryListUsed(list, size);
  if (used <= 1) return std::nullopt;
  const size_t endMark = used - 1;
  size_t from = position ? std::min(*position, endMark) : endMark;
  if (from == 0) from = wrap ? endMark : 0;
  if (from == 0) return 0;
  return LineStart(list, from - 1);
}

std::optional<size_t> HistoryListNext(char* list, size_t size, std::optional<size_t> position,
                                      bool wrap) {
  const size_t used = HistoryListUsed(list, size);
  if (used <= 1) return std::nullopt;
  if (!position) return wrap ? std::optional<size_t>(0) : std::nullopt;
  const size_t endMark = used - 1;
  const size_t from = std::min(*position, endMark);
  const size_t next = from == endMark ? used : LineEnd(list, from) + 1;
  if (next < endMark) return next;
  return wrap ? 0 : from;
}

bool SameDirectoryEntry(
    std::string_view line, std::string_view path,
    const std::function<bool(std::string_view, std::string_view)>& sameDirectory) {
  if (line == path) return true;
  if (!EqualsNoCase(line, path)) return false;
  return sameDirectory && sameDirectory(line, path);
}

// ---------------------------------------------------------------------------

namespace {

HistoryStore gStores[2];
std::optional<size_t> gRecall;
std::function<void(HistoryKind)> gAttacher;

HistoryStore& StoreOf(HistoryKind kind) { return gStores[kind == HistoryKind::Directories]; }

// The list of a store and its size limit while the lock is held.
class ListAccess {
 public:
  explicit ListAccess(HistoryKind kind) : store_(StoreOf(kind)) {
    if (!store_.area && gAttacher) gAttacher(kind);
    if (!store_.area) return;
    if (store_.lock) store_.lock();
    locked_ = true;
  }
  ~ListAccess() {
    if (locked_ && store_.unlock) store_.unlock();
  }
  ListAccess(const ListAccess&) = delete;
  ListAccess& operator=(const ListAccess&) = delete;

  bool ok() const { return locked_; }
  char* list() { return reinterpret_cast<char*>(store_.area + kHeaderSize); }
  size_t capacity() const { return store_.blockSize - kHeaderSize; }
  uint32_t header() const {
    uint32_t value;
    std::memcpy(&value, store_.area, sizeof value);
    return value;
  }
  void setHeader(uint32_t value) { std::memcpy(store_.area, &value, sizeof value); }
  // The limit: the option in use, never beyond the store's size word or block.
  size_t limit(uint32_t option) const { return std::min<size_t>({option, header(), capacity()}); }
  // A private list takes a new requested size at the next add: a larger one
  // enlarges the list, a smaller one limits it while the block keeps its size.
  size_t applyRequest(uint8_t local, uint32_t& inUse, uint32_t requested) {
    if (local) {
      if (requested > header() && requested <= capacity()) setHeader(requested);
      if (requested <= capacity()) inUse = requested;
    }
    return limit(inUse);
  }

 private:
  HistoryStore& store_;
  bool locked_ = false;
};

// The lines of a saved history file: NUL-terminated. A piece without its NUL
// (a file cut short) is left out, and so is the first piece when the file was
// read from its end only.
std::vector<std::string> ReadSavedLines(const std::string& file, bool commandLines) {
  std::vector<std::string> lines;
  std::string content;
  if (platform::ReadFileTail(file, kSavedFileLimit, content) != 0) return lines;
  size_t position = 0;
  if (content.size() >= kSavedFileLimit) {
    const size_t nul = content.find('\0');
    position = nul == std::string::npos ? content.size() : nul + 1;
  }
  while (position < content.size()) {
    const size_t nul = content.find('\0', position);
    if (nul == std::string::npos) break;
    std::string_view line(content.data() + position, nul - position);
    position = nul + 1;
    // A typed line never holds a line break; such a "line" is damage.
    if (commandLines && line.find_first_of("\r\n") != std::string_view::npos) continue;
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

// Fills the list with the newest of `lines` (oldest first) that fit.
void FillNewest(char* list, size_t size, const std::vector<std::string>& lines) {
  size_t total = 1, first = lines.size();
  while (first > 0) {
    const std::string& line = lines[first - 1];
    if (line.size() + 3 >= size) break;  // never fits; nothing older is kept either
    if (total + line.size() + 1 + 1 > size - 1) break;
    total += line.size() + 1;
    --first;
  }
  size_t position = 0;
  for (size_t index = first; index < lines.size(); ++index) {
    std::memcpy(list + position, lines[index].data(), lines[index].size());
    position += lines[index].size();
    list[position++] = '\0';
  }
  list[position] = '\0';
  if (position + 1 < size) list[position + 1] = '\0';
}

void LoadSavedHistory(HistoryKind kind) {
  if (!gOptions->SaveHistory) return;
  std::vector<std::string> lines =
      ReadSavedLines(HistoryFileName(kind), kind == HistoryKind::Commands);
  if (lines.empty()) return;
  ListAccess access(kind);
  if (!access.ok()) return;
  const uint32_t option = kind == HistoryKind::Commands ? gOptions->History : gOptions->DirHistory;
  const size_t size = access.limit(option);
  // A shell that joined the new store at once may have added lines already:
  // they are newer than the saved ones.
  for (std::string& line : HistoryListLines(access.list(), size)) lines.push_back(std::move(line));
  FillNewest(access.list(), size, lines);
}

bool SameDirectoryOnDisk(std::string_view a, std::string_view b) {
  return platform::SameFile(std::string(a), std::string(b));
}

}  // namespace

void AttachHistoryStore(HistoryKind kind, const HistoryStore& store, bool created) {
  StoreOf(kind) = store;
  if (kind == HistoryKind::Commands) gRecall.reset();
  if (created) LoadSavedHistory(kind);
}

void SetHistoryAttacher(std::function<void(HistoryKind)> attacher) {
  gAttacher = std::move(attacher);
}

void DetachHistoryStore(HistoryKind kind) {
  StoreOf(kind) = HistoryStore{};
  if (kind == HistoryKind::Commands) gRecall.reset();
}

std::string HistoryFileName(HistoryKind kind) {
  return platform::JoinPath(platform::StateDirectory(),
                            kind == HistoryKind::Commands ? "history" : "dirhistory");
}

void SaveHistoryFile(HistoryKind kind, const uint8_t* area, size_t blockSize) {
  if (!gOptions || !gOptions->SaveHistory || blockSize <= kHeaderSize) return;
  uint32_t header;
  std::memcpy(&header, area, sizeof header);
  const size_t size = std::min<size_t>(header, blockSize - kHeaderSize);
  // A copy: the walk may repair a damaged end mark, and the store is going.
  std::string copy(reinterpret_cast<const char*>(area + kHeaderSize), size);
  std::string content;
  for (const std::string& line : HistoryListLines(copy.data(), copy.size())) {
    content += line;
    content += '\0';
  }
  platform::WritePrivateFileAtomically(HistoryFileName(kind), content);
}

bool AddHistoryLine(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (gRecall || text.empty() || text.front() == '@' || text.size() < gOptions->HistMin ||
      text.size() + 2 > gOptions->History)
    return false;
  ListAccess access(HistoryKind::Commands);
  if (!access.ok()) return false;
  const size_t size =
      access.applyRequest(gOptions->LocalHistory, gOptions->History, gOptions->HistoryRequested);
  if (!HistoryListAppend(access.list(), size, text)) return false;
  gRecall.reset();
  return true;
}

void AddDirectoryHistory(std::string_view path) {
  // Lines that differ from the path only in case are asked about on disk
  // before the lock is taken: a slow file system never holds up the other
  // shells.
  std::vector<std::string> sameOnDisk;
  for (const std::string& line : HistoryLines(HistoryKind::Directories))
    if (line != path && SameDirectoryEntry(line, path, SameDirectoryOnDisk))
      sameOnDisk.push_back(line);
  ListAccess access(HistoryKind::Directories);
  if (!access.ok()) return;
  const size_t size = access.applyRequest(gOptions->LocalDirHistory, gOptions->DirHistory,
                                          gOptions->DirHistoryRequested);
  HistoryListAppend(access.list(), size, path, [&](std::string_view line) {
    return line == path ||
           std::find(sameOnDisk.begin(), sameOnDisk.end(), line) != sameOnDisk.end();
  });
}

std::optional<size_t> RecallPosition() { return gRecall; }
void SetRecallPosition(std::optional<size_t> position) { gRecall = position; }

std::optional<size_t> PreviousLine(std::optional<size_t> position) {
  ListAccess access(HistoryKind::Commands);
  if (!access.ok()) return std::nullopt;
  return HistoryListPrevious(access.list(), access.limit(gOptions->History), position,
                             gOptions->HistWrap);
}

std::optional<size_t> NextLine(std::optional<size_t> position) {
  ListAccess access(HistoryKind::Commands);
  if (!access.ok()) return std::nullopt;
  return HistoryListNext(access.list(), access.limit(gOptions->History), position,
                         gOptions->HistWrap);
}

std::string HistoryLineAt(size_t position) {
  ListAccess access(HistoryKind::Commands);
  if (!access.ok()) return {};
  char* list = access.list();
  const size_t used = HistoryListUsed(list, access.limit(gOptions->History));
  if (position + 1 >= used) return {};
  const size_t start = LineStart(list, position);
  return std::string(list + start, LineEnd(list, start) - start);
}

bool DeleteLine(HistoryKind kind, size_t position) {
  ListAccess access(kind);
  if (!access.ok()) return false;
  const uint32_t option = kind == HistoryKind::Commands ? gOptions->History : gOptions->DirHistory;
  return HistoryListDelete(access.list(), access.limit(option), position);
}

void ClearList(HistoryKind kind) {
  ListAccess access(kind);
  if (access.ok()) HistoryListClear(access.list());
  if (kind == HistoryKind::Commands) gRecall.reset();
}

std::vector<std::string> HistoryLines(HistoryKind kind) {
  ListAccess access(kind);
  if (!access.ok()) return {};
  const uint32_t option = kind == HistoryKind::Commands ? gOptions->History : gOptions->DirHistory;
  return HistoryListLines(access.list(), access.limit(option));
}

}  // namespace crvn
