#pragma once
// The seam to the directory-tree index (kept by the directory navigation
// commands): the file commands report the directories they make, remove and
// rename through it. Until the index is installed the calls do nothing.

#include <string>

namespace crvn {

struct TreeIndexHooks {
  void (*addDirectory)(const std::string& path) = nullptr;
  void (*removeDirectory)(const std::string& path) = nullptr;
  void (*renameDirectory)(const std::string& from, const std::string& to) = nullptr;
  void (*beginBatch)() = nullptr;
  void (*endBatch)() = nullptr;
};
// Installed by the layer that keeps the index.
void SetTreeIndexHooks(const TreeIndexHooks& hooks);

void IndexAddDirectory(const std::string& path);
void IndexRemoveDirectory(const std::string& path);
// A directory renamed or moved on one file system: its line and those of the
// directories below it take the new name.
void IndexRenameDirectory(const std::string& from, const std::string& to);

// While one lives, the index changes of a command are made in memory and the
// index is written once when the last one ends (a break included): a tree
// of directories made or removed rewrites it once, not once per directory.
class IndexBatch {
 public:
  IndexBatch();
  ~IndexBatch();
  IndexBatch(const IndexBatch&) = delete;
  IndexBatch& operator=(const IndexBatch&) = delete;
};

}  // namespace crvn
