#pragma once
// The command history and the directory history.
//
// A history list is a block holding NUL-terminated lines one after the
// other, oldest first, ended by an empty line: an empty list is two NUL
// bytes. The used part (the lines and the final NUL) always stays below the
// list's size limit. The two shell lists live in the shared stores (a 32-bit
// size word, then the list); the directory stack of PUSHD and POPD uses the
// same format in a block of its own.
//
// A position is the offset of a byte in a list: the start of a line, a place
// inside one, or none (std::nullopt).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

// ---------------------------------------------------------------------------
// The list format, on any block. `size` is the list's size limit in bytes;
// the block must hold at least `size` bytes.

// The used part of the list: its lines and the final NUL. A list whose end
// mark is missing (a holder died while moving it) is first cut back to its
// last whole line that fits.
size_t HistoryListUsed(char* list, size_t size);
// Appends `text`, deleting the oldest lines until the used part + the text's
// length + 2 is below `size`; the oldest lines go in one move. With
// `sameEntry` every line for which it answers true is deleted first (the
// directory history's duplicate rule). A text that can never fit (length + 3
// not below `size`: even an empty list holds its end mark), an empty one or
// one holding a NUL is not added: false.
bool HistoryListAppend(char* list, size_t size, std::string_view text,
                       const std::function<bool(std::string_view line)>& sameEntry = {});
// The lines, oldest first.
std::vector<std::string> HistoryListLines(char* list, size_t size);
// Removes the line that holds `position`, moving the rest down. false when
// the position lies outside the lines.
bool HistoryListDelete(char* list, size_t size, size_t position);
void HistoryListClear(char* list);
// The walk: see PreviousLine and NextLine below.
std::optional<size_t> HistoryListPrevious(char* list, size_t size, std::optional<size_t> position,
                                          bool wrap);
std::optional<size_t> HistoryListNext(char* list, size_t size, std::optional<size_t> position,
                                      bool wrap);

// The directory history's duplicate rule. The design deletes every line equal
// to the new one ignoring ASCII case. On Linux two names that differ only in
// case are two directories, so a line is deleted when it is equal exactly, or
// equal ignoring ASCII case and `sameDirectory` says both name one directory
// (a file system that ignores case); a case variant that is another
// directory stays.
bool SameDirectoryEntry(
    std::string_view line, std::string_view path,
    const std::function<bool(std::string_view, std::string_view)>& sameDirectory);

// ---------------------------------------------------------------------------
// The shell's lists in the shared stores.

enum class HistoryKind { Commands, Directories };

// Called by the stores when they attach: `list` points at the size word of
// the store (the list follows it), `blockSize` is the whole user area.
// `created` tells that this shell made the store: the saved history is then
// loaded (SaveHistory). A null list detaches.
struct HistoryStore {
  uint8_t* area = nullptr;
  size_t blockSize = 0;
  std::function<bool()> lock;  // takes the store's mutex; true when the list needs a repair check
  std::function<void()> unlock;
};
void AttachHistoryStore(HistoryKind kind, const HistoryStore& store, bool created);
// Called with the kind of a list that is used while no store is attached:
// the stores attach it then (with AttachHistoryStore).
void SetHistoryAttacher(std::function<void(HistoryKind)> attacher);
void DetachHistoryStore(HistoryKind kind);
// Writes the list in `area` (size word, then the list) to the history file
// of `kind`, when SaveHistory is on. Called for the last shell leaving.
void SaveHistoryFile(HistoryKind kind, const uint8_t* area, size_t blockSize);
// $XDG_STATE_HOME/crvnos2/history or dirhistory.
std::string HistoryFileName(HistoryKind kind);

// Adds a command line to the command history: leading blanks and tabs
// skipped; nothing is added while the recall position is set, for an empty
// text, one beginning with '@', one shorter than HistMin or one whose
// length + 2 exceeds History. A successful add resets the recall position.
// True when the line was added.
bool AddHistoryLine(std::string_view text);
// The command loop's name for it.
inline void AddToHistory(std::string_view line) { AddHistoryLine(line); }
// Adds a directory to the directory history (the duplicate rule above; a
// path too long for the list is not added). ChangeDirectory calls it with
// the directory it left.
void AddDirectoryHistory(std::string_view path);

// The recall position in the command history, shared with the line editor.
std::optional<size_t> RecallPosition();
void SetRecallPosition(std::optional<size_t> position);
inline void ResetRecallPosition() { SetRecallPosition(std::nullopt); }

// PreviousLine: from a position after the list's start, the start of the
// line that holds the byte before it; from the list's start the newest line
// when HistWrap is on, else the start itself; from none the newest line.
// NextLine: from none the oldest line with HistWrap, else none; otherwise
// the start of the line after the one that holds the position, at the end
// the oldest line with HistWrap, else the position itself. Both answer none
// for an empty list.
std::optional<size_t> PreviousLine(std::optional<size_t> position);
std::optional<size_t> NextLine(std::optional<size_t> position);
// The line that starts at (or holds) a position of the command history.
std::string HistoryLineAt(size_t position);
// Removes the line that holds the position from a list.
bool DeleteLine(HistoryKind kind, size_t position);
void ClearList(HistoryKind kind);
std::vector<std::string> HistoryLines(HistoryKind kind);

}  // namespace crvn
