// The directory index: one full directory path per line, built by CDD /S,
// searched by CD and CDD, kept current by MD, RD, RENAME and MOVE.
//
// Lines are compared exactly when they are added and removed (two Linux
// directories may differ only in case); the look-ups ignore case. Every
// change rewrites the whole file through a new file renamed into place, so
// that a reader or another shell never sees half of it.

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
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

// The whole index, when it is small enough to edit.
bool ReadWholeIndex(const std::string& path, std::string& text) {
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

bool WriteWholeIndex(const std::string& path, std::string_view text) {
  platform::ReplacementFile file;
  return file.Open(path) == 0 && file.Write(text) == 0 && file.Commit() == 0;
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

void AddToIndex(const std::string& path) {
  std::string text;
  if (path.empty() || path[0] != '/' || !ReadWholeIndex(TreeIndexPath(), text)) return;
  const std::string parent = ParentOf(path);
  size_t insertAt = std::string::npos;
  for (size_t start = 0, next = 0; start < text.size(); start = next) {
    const std::string_view line = LineAt(text, start, next);
    if (line == path) return;  // already listed
    if (insertAt == std::string::npos && line == parent) insertAt = next;
  }
  if (insertAt == std::string::npos) return;  // the parent is not indexed
  std::string added = path + '\n';
  if (insertAt > 0 && text[insertAt - 1] != '\n') added.insert(0, 1, '\n');
  text.insert(insertAt, added);
  WriteWholeIndex(TreeIndexPath(), text);
}

// Removes the line of `path` and the lines of the directories below it
// (a renamed or moved directory takes its whole tree along).
void RemoveFromIndex(const std::string& path) {
  std::string text;
  if (path.empty() || path[0] != '/' || !ReadWholeIndex(TreeIndexPath(), text)) return;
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
  if (removed) WriteWholeIndex(TreeIndexPath(), kept);
}

// A renamed directory: the lines of its tree leave their places and follow
// the line of the new parent, with the new name in front (a new parent that
// is not indexed leaves them out, as adding a directory there would).
void RenameInIndex(const std::string& from, const std::string& to) {
  std::string text;
  if (from.empty() || from[0] != '/' || to.empty() || to[0] != '/' ||
      !ReadWholeIndex(TreeIndexPath(), text))
    return;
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
  WriteWholeIndex(TreeIndexPath(), kept);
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
