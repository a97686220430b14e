#pragma once
// Changing the current directory, and the directory index that CD and CDD
// search for a name that is not found as typed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

// ChangeDirectory's mode bits.
enum ChangeMode : int {
  kChangeDrive = 0x01,    // the path's drive becomes the current drive (no drives on Linux)
  kChangeRecord = 0x02,   // "-" is the previous directory; a change records the one left
  kChangeNoIndex = 0x04,  // never search the directory index
  kChangeQuiet = 0x08,    // failures return 2 without a message
};

// Changes to `path`: as typed, then joined to each directory of _CDPATH (or
// CDPATH when that one is unset), then, as the FuzzyCD option says, to a
// directory of the index whose name matches. A name with '*', '?' or '['
// goes to the index at once. Returns 0, 2 after an error (reported unless
// quiet), or 3 after a break.
int ChangeDirectory(std::string_view path, int mode);

// The number of entries on the directory stack of PUSHD.
size_t DirectoryStackDepth();

// The index file: hvstree.idx in the TreePath directory, else in the
// shell's state directory.
std::string TreeIndexPath();

// Installs the index upkeep behind IndexAddDirectory and
// IndexRemoveDirectory (shell/files/tree_index.h).
void InstallTreeIndex();

// Rewrites the index with every directory from each of `roots` down (links
// never followed, unreadable directories not entered, kernel, network and
// removable file systems left out), printing "Indexing <root>" for each.
// The old index stays whole until the new one is complete. 0, 2 after an
// error (reported), 3 after a break.
int BuildTreeIndex(const std::vector<std::string>& roots);

// The index lines that the first successful pass for `pattern` finds
// (IndexPassPatterns), in index order; `error` is set to an errno when the
// index cannot be read.
std::vector<std::string> SearchTreeIndex(std::string_view pattern, unsigned fuzzy, int& error);

}  // namespace crvn
