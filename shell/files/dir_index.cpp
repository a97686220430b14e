// The directory index: one full directory path per line, built by CDD /S,
// searched by CD and CDD, kept current by MD, RD, RENAME and MOVE.
//
// Lines are compared exactly when they are added and removed (two Linux
// directories may differ only in case); the look-ups ignore case. Every
// change rewrites the whole file through a new file renamed into place, so
// that a reader or another shell never sees half of it.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dirwalk.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/config/options.h"
#include "shell/files/index_match.h"
#include "shell/files/navigation.h"
#include "shell/files/tree_index.h"

namespace crvn {

namespace {

constexpr const char* kIndexName = "hvstree.idx";
// An index larger than this is not rewritten by MD and RD (it would take
// too long on every change); the look-ups read any size block by block.
constexpr size_t kLargestEditedIndex = size_t(256) << 20;
// Longer lines are damage; only this much of one is kept while reading.
constexpr size_t kMaxIndexLine = 8192;

// Reads the file at `path` block by block and calls `line` for each line
// (without its LF). 0 or the errno.
template <typename LineFn>
int ForEachLine(const std::string& path, LineFn&& line) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return errno;
  struct Closer {
    std::FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};
  std::string block(size_t(1) << 20, '\0');
  std::string carry;
  while (true) {
    const size_t got = std::fread(block.data(), 1, block.size(), file);
    if (got == 0) break;
    std::string_view data(block.data(), got);
    size_t start = 0;
    while (true) {
      const size_t end = data.find('\n', start);
      if (end == data.npos) break;
      if (!carry.empty()) {
        carry.append(data.substr(start, end - start));
        line(std::string_view(carry));
        carry.clear();
      } else {
        line(data.substr(start, end - start));
      }
      start = end + 1;
    }
    // A line longer than any path is damage: only enough of it is kept to
    // see that it is too long.
    if (carry.size() <= kMaxIndexLine) carry.append(data.substr(start));
  }
  if (std::ferror(file)) return EIO;
  if (!carry.empty()) line(std::string_view(carry));
  return 0;
}

std::string_view LineAt(std::string_view text, size_t start, size_t& next);

// The lines of a text, to ask whether a line is among them: a table of
// where each line starts, with open addressing, built in one pass over the
// text. An index of 200,000 lines is looked up after some 10 ms, where a
// set of string views took 60 ms and a tenth of a second with its freeing:
// a cost every MD and RD paid.
class LineSet {
 public:
  void Build(std::string_view text) {
    text_ = text;
    const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    size_t capacity = 16;
    while (capacity < count * 2) capacity <<= 1;
    slots_.assign(capacity, kEmpty);
    mask_ = capacity - 1;
    for (size_t start = 0, next = 0; start < text.size(); start = next) {
      const std::string_view line = LineAt(text, start, next);
      size_t slot = Probe(line);
      if (slots_[slot] == kEmpty) slots_[slot] = static_cast<uint32_t>(start);
    }
  }
  bool Contains(std::string_view line) const {
    return !slots_.empty() && slots_[Probe(line)] != kEmpty;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // The slot that holds `line`, or the empty one where it would go.
  size_t Probe(std::string_view line) const {
    for (size_t slot = std::hash<std::string_view>{}(line)&mask_;; slot = (slot + 1) & mask_) {
      if (slots_[slot] == kEmpty) return slot;
      size_t next = 0;
      if (LineAt(text_, slots_[slot], next) == line) return slot;
    }
  }
  std::string_view text_;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};

// An open batch of changes: the index read once and changed in memory. The
// directories added meanwhile wait beside the text, each under its parent,
// and those removed are noted; both join the text in one pass when the
// batch ends (or before a rename, which edits the text itself): a tree of
// directories made or removed costs one pass, not one per directory.
struct IndexBatchState {
  int depth = 0;
  bool read = false;     // the index has been read for this batch
  bool loaded = false;   // `text` holds it (false: no index to edit)
  bool changed = false;  // it must be written at the end
  std::string text;
  LineSet lines;  // the lines of `text`, when current
  bool linesCurrent = false;
  int searches = 0;  // questions answered by searching the text
  // What the text answered for each directory asked about (a tree copied
  // asks for the same parent again and again), while the text stays.
  std::unordered_map<std::string, bool> answers;
  std::unordered_map<std::string, std::vector<std::string>> waiting;  // parent: new children
  std::unordered_set<std::string> added;                              // every waiting line
  std::unordered_set<std::string> removed;  // lines of `text` that go, with their trees
  // What every path of `removed` begins with: a line that does not begin
  // with it is below none of them, which most lines of a large index show
  // at their first characters.
  std::string removedPrefix;
};
IndexBatchState gBatch;

// The whole index, when it is small enough to edit.
bool ReadIndexFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  bool ok = size >= 0 && static_cast<size_t>(size) <= kLargestEditedIndex;
  if (ok) {
    text.resize(static_cast<size_t>(size));
    ok = std::fread(text.data(), 1, text.size(), file) == text.size();
  }
  std::fclose(file);
  return ok;
}

bool WriteIndexFile(const std::string& path, std::string_view text) {
  platform::ReplacementFile file;
  return file.Open(path) == 0 && file.Write(text) == 0 && file.Commit() == 0;
}

// The index to change: the file read into `local`, or inside a batch the
// copy in memory. nullptr when there is no index to edit.
std::string* IndexText(std::string& local) {
  if (gBatch.depth == 0) return ReadIndexFile(TreeIndexPath(), local) ? &local : nullptr;
  if (!gBatch.read) {
    gBatch.read = true;
    gBatch.loaded = ReadIndexFile(TreeIndexPath(), gBatch.text);
  }
  return gBatch.loaded ? &gBatch.text : nullptr;
}

// The text IndexText gave has changed: written at once, or when the batch ends.
void IndexTextChanged(const std::string& text) {
  if (gBatch.depth == 0) {
    WriteIndexFile(TreeIndexPath(), text);
  } else {
    gBatch.changed = true;
    gBatch.linesCurrent = false;
    gBatch.answers.clear();
  }
}

// The directories waiting below `parent` (and theirs below them), as lines.
void AppendWaiting(const std::string& parent, std::string& out) {
  const auto found = gBatch.waiting.find(parent);
  if (found == gBatch.waiting.end()) return;
  const std::vector<std::string> children = std::move(found->second);
  gBatch.waiting.erase(found);
  for (const std::string& child : children) {
    out += child;
    out += '\n';
    AppendWaiting(child, out);
  }
}

// Whether a line of the text goes with a removal noted in the batch: it or
// a directory above it was removed.
bool RemovedInBatch(std::string_view line) {
  if (gBatch.removed.empty() || !line.starts_with(gBatch.removedPrefix)) return false;
  for (size_t end = line.size(); end != std::string_view::npos && end > 0;
       end = line.rfind('/', end - 1)) {
    if (gBatch.removed.count(std::string(line.substr(0, end)))) return true;
    if (end == 0) break;
  }
  return false;
}

// The noted changes join the text: removed lines go, waiting directories
// follow their parents.
void JoinWaiting() {
  if (gBatch.waiting.empty() && gBatch.removed.empty()) return;
  // Only removals, and none of them in the text (a tree that was never
  // indexed): nothing to copy.
  if (gBatch.waiting.empty()) {
    bool any = false;
    const std::string_view text = gBatch.text;
    for (size_t start = 0, next = 0; start < text.size() && !any; start = next)
      any = RemovedInBatch(LineAt(text, start, next));
    if (!any) {
      gBatch.removed.clear();
      gBatch.removedPrefix.clear();
      return;
    }
  }
  std::string joined;
  joined.reserve(gBatch.text.size() + gBatch.added.size() * 64);
  const std::string_view text = gBatch.text;
  for (size_t start = 0, next = 0; start < text.size(); start = next) {
    const std::string_view line = LineAt(text, start, next);
    if (RemovedInBatch(line)) {
      gBatch.changed = true;
      continue;
    }
    joined.append(text.substr(start, next - start));
    if (gBatch.waiting.empty() || gBatch.waiting.find(std::string(line)) == gBatch.waiting.end())
      continue;
    if (joined.back() != '\n') joined += '\n';
    AppendWaiting(std::string(line), joined);
  }
  gBatch.waiting.clear();
  gBatch.added.clear();
  gBatch.removed.clear();
  gBatch.removedPrefix.clear();
  gBatch.text = std::move(joined);
  gBatch.linesCurrent = false;
  gBatch.answers.clear();
}

void BeginIndexBatch() { ++gBatch.depth; }

void EndIndexBatch() {
  if (gBatch.depth == 0 || --gBatch.depth > 0) return;
  JoinWaiting();
  if (gBatch.changed) WriteIndexFile(TreeIndexPath(), gBatch.text);
  gBatch = IndexBatchState{};
}

// The line of `text` that starts at `start` (without CR and LF), and where
// the next one starts.
std::string_view LineAt(std::string_view text, size_t start, size_t& next) {
  size_t end = text.find('\n', start);
  next = end == text.npos ? text.size() : end + 1;
  if (end == text.npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Where the line that is exactly `wanted` starts in `text`, and where the
// line after it starts; npos when there is none. A skipping search for the
// line end and the text together is far quicker in a large index than
// reading it line by line.
size_t FindLine(std::string_view text, std::string_view wanted, size_t& next) {
  // The line goes on to its end: LF, CR LF or the end of the text.
  const auto endsAt = [&](size_t end) {
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] != '\n') return false;
    next = end < text.size() ? end + 1 : end;
    return true;
  };
  if (text.starts_with(wanted) && endsAt(wanted.size())) return 0;
  const std::string needle = '\n' + std::string(wanted);
  for (size_t from = 0;;) {
    const void* at = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    if (!at) return std::string_view::npos;
    const size_t start = static_cast<size_t>(static_cast<const char*>(at) - text.data()) + 1;
    if (endsAt(start + wanted.size())) return start;
    from = start;
  }
}

// Whether the text of the batch holds the line. The first few questions
// (MD asks two) are answered by a search of the text; a command that asks
// more pays for the table once.
bool InBatchText(const std::string& line) {
  if (const auto known = gBatch.answers.find(line); known != gBatch.answers.end())
    return known->second;
  bool found;
  if (!gBatch.linesCurrent && gBatch.searches < 4) {
    ++gBatch.searches;
    size_t next = 0;
    found = FindLine(gBatch.text, line, next) != std::string_view::npos;
  } else {
    if (!gBatch.linesCurrent) {
      gBatch.lines.Build(gBatch.text);
      gBatch.linesCurrent = true;
    }
    found = gBatch.lines.Contains(line);
  }
  gBatch.answers.emplace(line, found);
  return found;
}

// Whether a directory is in the index as the batch has changed it.
bool ListedInBatch(const std::string& line) {
  if (gBatch.added.count(line)) return true;
  return InBatchText(line) && !RemovedInBatch(line);
}

// A directory added inside a batch waits under its parent (one in the index
// or waiting itself). One made again after its removal (rare) first lets the
// removal take its tree out of the text.
void AddInBatch(const std::string& path) {
  if (gBatch.removed.count(path)) JoinWaiting();
  // The parent first: under a directory the index does not hold (where
  // most trees are made) the directory itself is never asked about.
  if (!ListedInBatch(ParentOf(path)) || ListedInBatch(path)) return;
  gBatch.waiting[ParentOf(path)].push_back(path);
  gBatch.added.insert(path);
  gBatch.changed = true;
}

// A directory removed inside a batch: a waiting one (and what waits below
// it) is dropped, one of the text noted.
void RemoveInBatch(const std::string& path) {
  const std::string below = path == "/" ? path : path + '/';
  for (auto line = gBatch.added.begin(); line != gBatch.added.end();) {
    if (*line == path || line->starts_with(below)) {
      gBatch.waiting.erase(*line);
      line = gBatch.added.erase(line);
    } else {
      ++line;
    }
  }
  auto& siblings = gBatch.waiting[ParentOf(path)];
  std::erase(siblings, path);
  if (siblings.empty()) gBatch.waiting.erase(ParentOf(path));
  if (gBatch.removed.empty()) {
    gBatch.removedPrefix = path;
  } else {
    const auto differ = std::mismatch(gBatch.removedPrefix.begin(), gBatch.removedPrefix.end(),
                                      path.begin(), path.end());
    gBatch.removedPrefix.erase(differ.first, gBatch.removedPrefix.end());
  }
  // The text changes only if a line of it goes, which joining finds out:
  // a tree that was never indexed leaves the index unwritten.
  gBatch.removed.insert(path);
}

void AddToIndex(const std::string& path) {
  std::string local;
  std::string* index = path.empty() || path[0] != '/' ? nullptr : IndexText(local);
  if (!index) return;
  if (gBatch.depth > 0) return AddInBatch(path);
  std::string& text = *index;
  size_t insertAt = 0;
  if (FindLine(text, path, insertAt) != std::string::npos) return;            // already listed
  if (FindLine(text, ParentOf(path), insertAt) == std::string::npos) return;  // not indexed
  std::string added = path + '\n';
  if (insertAt > 0 && text[insertAt - 1] != '\n') added.insert(0, 1, '\n');
  text.insert(insertAt, added);
  IndexTextChanged(text);
}

// Removes the line of `path` and the lines of the directories below it
// (a renamed or moved directory takes its whole tree along).
void RemoveFromIndex(const std::string& path) {
  std::string local;
  std::string* index = path.empty() || path[0] != '/' ? nullptr : IndexText(local);
  if (!index) return;
  if (gBatch.depth > 0) return RemoveInBatch(path);
  const std::string& text = *index;
  const std::string below = path == "/" ? path : path + '/';
  std::string kept;
  kept.reserve(text.size());
  bool removed = false;
  for (size_t start = 0, next = 0; start < text.size(); start = next) {
    const std::string_view line = LineAt(text, start, next);
    if (line == path || line.starts_with(below)) {
      removed = true;
      continue;
    }
    kept.append(text, start, next - start);
  }
  if (!removed) return;
  *index = std::move(kept);
  IndexTextChanged(*index);
}

// A renamed directory: the lines of its tree leave their places and follow
// the line of the new parent, with the new name in front (a new parent that
// is not indexed leaves them out, as adding a directory there would).
void RenameInIndex(const std::string& from, const std::string& to) {
  std::string local;
  std::string* index =
      from.empty() || from[0] != '/' || to.empty() || to[0] != '/' ? nullptr : IndexText(local);
  if (!index) return;
  if (gBatch.depth > 0) JoinWaiting();
  const std::string& text = *index;
  const std::string below = from == "/" ? from : from + '/';
  std::string kept, moved;
  kept.reserve(text.size());
  for (size_t start = 0, next = 0; start < text.size(); start = next) {
    const std::string_view line = LineAt(text, start, next);
    if (line == from || line.starts_with(below)) {
      moved += to;
      moved.append(line.substr(from.size()));
      moved += '\n';
      continue;
    }
    kept.append(text, start, next - start);
  }
  if (moved.empty()) return;
  const std::string parent = ParentOf(to);
  for (size_t start = 0, next = 0; start < kept.size(); start = next) {
    const std::string_view line = LineAt(kept, start, next);
    if (line == parent) {
      if (next > 0 && kept[next - 1] != '\n') moved.insert(0, 1, '\n');
      kept.insert(next, moved);
      break;
    }
  }
  *index = std::move(kept);
  IndexTextChanged(*index);
}

struct BuildRun {
  platform::ReplacementFile* file;
  int error = 0;
  unsigned count = 0;
};

bool VisitDirectory(void* context, std::string_view path) {
  auto& run = *static_cast<BuildRun*>(context);
  if ((++run.count & 255) == 0) PumpMessages(false);  // a break unwinds from here
  std::string line;
  line.reserve(path.size() + 1);
  line.append(path);
  line += '\n';
  run.error = run.file->Write(line);
  return run.error == 0;
}

}  // namespace

std::string TreeIndexPath() {
  std::string directory(gOptions ? gOptions->Text(gOptions->TreePath) : std::string_view());
  if (directory.empty()) directory = platform::StateDirectory();
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory != "/") directory += '/';
  return directory + kIndexName;
}

void InstallTreeIndex() {
  TreeIndexHooks hooks;
  hooks.addDirectory = AddToIndex;
  hooks.removeDirectory = RemoveFromIndex;
  hooks.renameDirectory = RenameInIndex;
  hooks.beginBatch = BeginIndexBatch;
  hooks.endBatch = EndIndexBatch;
  SetTreeIndexHooks(hooks);
}

int BuildTreeIndex(const std::vector<std::string>& roots) {
  const std::string indexPath = TreeIndexPath();
  platform::ReplacementFile file;
  if (const int error = file.Open(indexPath))
    return ReportError(platform::Os2ErrorFromErrno(error), indexPath);
  int result = 0;
  bool walked = false;
  for (const std::string& root : roots) {
    PrintOut("Indexing %s\n", root);
    if (!platform::IsIndexableFileSystem(root)) {
      result = platform::IsDirectory(root) ? ReportError(kMsgNotIndexed, root)
                                           : ReportError(platform::Os2ErrorFromErrno(ENOENT), root);
      continue;
    }
    BuildRun run{&file};
    if (const int error = platform::WalkDirectories(root, VisitDirectory, &run)) {
      result = ReportError(platform::Os2ErrorFromErrno(error), root);
      continue;
    }
    if (run.error) return ReportError(platform::Os2ErrorFromErrno(run.error), indexPath);
    walked = true;
  }
  // Nothing could be indexed: the old index is worth more than an empty one.
  if (!walked) return result;
  if (const int error = file.Commit())
    return ReportError(platform::Os2ErrorFromErrno(error), indexPath);
  return result;
}

std::vector<std::string> SearchTreeIndex(std::string_view pattern, unsigned fuzzy, int& error) {
  std::vector<std::string> found;
  error = 0;
  const std::string indexPath = TreeIndexPath();
  unsigned count = 0;
  for (const std::string& pass : IndexPassPatterns(pattern, fuzzy)) {
    error = ForEachLine(indexPath, [&](std::string_view raw) {
      if ((++count & 0xFFFF) == 0) PumpMessages(false);
      const std::string_view line = IndexLineText(raw);
      if (IndexLineMatches(pass, line)) found.emplace_back(line);
    });
    if (error || !found.empty()) break;
  }
  return found;
}

}  // namespace crvn
