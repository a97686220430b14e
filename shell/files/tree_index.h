#pragma once
// The seam to the directory-tree index (kept by the directory navigation
// commands): the file commands report the directories they make, remove and
// rename through it. Until the index is installed the calls do nothing.

#include <string>

namespace crvn {

struct TreeIndexHooks {
  void (*addDirectory)(const std::string& path) = nullptr;
  void (*removeDirectory)(const std::string& path) = nullptr;
};
// Installed by the layer that keeps the index.
void SetTreeIndexHooks(const TreeIndexHooks& hooks);

void IndexAddDirectory(const std::string& path);
void IndexRemoveDirectory(const std::string& path);

}  // namespace crvn
