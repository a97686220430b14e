#pragma once
// VarList: the environment and the alias list share one simple structure, a
// block of `name=value` texts, each ended by a NUL, the list ended by an empty
// text. The environment's block is the shell's own; the alias list's block
// lives in shared memory so that every shell of the user sees it.
//
// The block has a reservation (the most it may ever use) and a committed size
// (what it uses now); it grows 4096 bytes at a time, keeping a 4-byte reserve
// at its end, and "Out of environment space" / "Out of alias space" is the
// answer when the reservation is reached.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace crvn {

enum class VarListKind { Environment, Aliases };

// A view of one list's block. `committed` points at the committed size, which
// for a shared list lives in the shared block itself.
struct VarList {
  VarListKind kind = VarListKind::Environment;
  char* data = nullptr;
  uint32_t* committed = nullptr;
  size_t reserved = 0;
  // Counts the changes of which names the list holds (an entry added or
  // removed, the list emptied or loaded anew), so that a name found missing
  // need not be looked for again until it changes. For a shared list it
  // lives in the shared block. nullptr: misses are not remembered.
  uint32_t* names = nullptr;
  // Serialises changes of a shared list (nullptr: private list).
  std::function<void()> lock;
  std::function<void()> unlock;

  // Bytes in use, the final empty text included.
  size_t Used() const;
  // Where the list ended when last measured; checked before it is used.
  mutable size_t usedHint = 0;
  size_t ScanUsed() const;
  bool Empty() const { return !data || data[0] == '\0'; }
};

constexpr size_t kVarListGrowth = 4096;
constexpr size_t kVarListReserve = 4;

// The value of `name` (it ends at NUL or `=`), or nothing. The view is valid
// until the list changes.
std::optional<std::string_view> FindVar(std::string_view name, const VarList& list);
// The value of `name` copied while the list is locked: the way to read a
// shared list, which another shell may be changing at that moment.
std::optional<std::string> LookupVar(std::string_view name, const VarList& list);
// Deletes `name`; false when there is no such entry (checked under the lock).
bool DeleteVar(std::string_view name, VarList& list);
// Sets `name=value`; an empty value (or no `=`) deletes. Returns 0, or an
// error code after the error was reported.
int SetVar(std::string_view text, VarList& list);
// Calls `visit` with each entry (`name=value`) in order; a shared list is
// copied under its lock first.
void ForEachEntry(const VarList& list, const std::function<void(std::string_view)>& visit);
// Empties the list.
void ClearVarList(VarList& list);
// The list's block was filled or replaced without the functions above:
// nothing remembered of it may be trusted.
void ForgetRememberedEntries(const VarList& list);

// The alias form of a definition: the name ends at the first blank or `=`,
// the blanks and one `=` between name and value become one `=`, and a value in
// back-quotes loses them. Returns "name=value".
std::string NormaliseAliasDefinition(std::string_view text);

}  // namespace crvn
