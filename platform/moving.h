#pragma once
// What moving an entry needs beyond renaming it and copying a file's data:
// what a name itself is (a link is not followed), a symbolic link recreated
// on another file system, and the stamps and owner a moved file keeps.
// Each returns 0 or the errno unless it says otherwise.

#include <cstdint>
#include <string>

namespace crvn::platform {

// The status of a name itself: a symbolic link is not followed.
struct EntryStatus {
  bool link = false;
  bool directory = false;
  bool regular = false;
  uint32_t mode = 0;  // the permission bits
  uint64_t device = 0;
  int64_t writeSeconds = 0;  // the last-write time
  int64_t writeNanoseconds = 0;
};
// ENOENT (or another errno) when the name cannot be reached.
int EntryStatusOf(const std::string& path, EntryStatus& status);

// Makes `to` a symbolic link with the text of the link `from`. The link is
// made under a hidden temporary name in the directory of `to` and renamed
// into place: with `replace` over an existing `to`, otherwise only where
// `to` does not exist (EEXIST).
int CopySymbolicLink(const std::string& from, const std::string& to, bool replace);

// Gives `to` the last-access and last-write times of `from` and, where the
// process may (the owner of both, or root), its owner and group. Links are
// not followed.
int CopyStampsAndOwner(const std::string& from, const std::string& to);

}  // namespace crvn::platform
