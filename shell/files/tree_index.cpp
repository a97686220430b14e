#include "shell/files/tree_index.h"

namespace crvn {

namespace {
TreeIndexHooks gHooks;
}  // namespace

void SetTreeIndexHooks(const TreeIndexHooks& hooks) { gHooks = hooks; }

void IndexAddDirectory(const std::string& path) {
  if (gHooks.addDirectory) gHooks.addDirectory(path);
}

void IndexRemoveDirectory(const std::string& path) {
  if (gHooks.removeDirectory) gHooks.removeDirectory(path);
}

void IndexRenameDirectory(const std::string& from, const std::string& to) {
  if (gHooks.renameDirectory) gHooks.renameDirectory(from, to);
}

IndexBatch::IndexBatch() {
  if (gHooks.beginBatch) gHooks.beginBatch();
}

IndexBatch::~IndexBatch() {
  if (gHooks.endBatch) gHooks.endBatch();
}

}  // namespace crvn
