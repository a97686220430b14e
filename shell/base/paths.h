#pragma once
// File names as the shell sees them: display case, full paths, taking paths
// apart and joining them, quoting, and the existence and directory tests.
//
// Paths are Linux paths, shown with '/'. A '\' typed in a name is a
// separator and becomes '/'. The root is "/"; there are no drive letters (a
// "d:" prefix is an ordinary part of a name) and no network names. Every file
// system keeps names as stored. The limits are the platform's: 4095 bytes for
// a path, 255 for one name in it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace crvn {

constexpr size_t kMaxPathBytes = 4095;
constexpr size_t kMaxNameBytes = 255;

// Turns every '\' into '/'.
void ForwardSlashes(std::string& path);

// Names are shown as stored: every file system counts as case-preserving, so
// DisplayCase changes nothing. Call it wherever a name is shown, so that the
// rule stays in one place.
void DisplayCase(std::string& name);

// The current directory (there is one for every file system, so `path` only
// names which one is meant). When it cannot be read the error is reported
// unless `quiet`, and the result is nothing.
std::optional<std::string> CurrentDir(std::string_view path, bool quiet);

// The typed name made absolute: quotes and trailing blanks removed, '\' read
// as '/', "." and ".." resolved without looking at the disk (never above
// "/"), and a component of n >= 3 dots read as n-1 levels up ("..." is the
// parent of the parent). Fails for an empty name, a name longer than 255
// bytes or a path longer than 4095; then "file not found" is reported with
// the name unless `quiet`.
std::optional<std::string> FullPath(std::string_view name, bool quiet);

// Appends `name` to `path` with a '/' between them unless `path` is empty or
// ends with a separator or `name` begins with one; '\' becomes '/'. The whole
// stays within 4095 bytes (longer text is cut). Returns 0, or 2 (`path`
// unchanged) when `path` leaves no room.
int JoinPath(std::string& path, std::string_view name);

// "." or "..".
bool IsDotName(std::string_view name);
// Removes every double quote, then trailing blanks and tabs.
void StripQuotes(std::string& text);

// The existence tests report nothing. Wildcards '*' and '?' are allowed in
// the last component and match case-insensitively; a name without them is
// looked up exactly first, then as the first name in its directory that
// differs only in case.
//
// FileExists: a file (anything but a directory) matches.
bool FileExists(std::string_view name);
// The name has no '*' or '?' and no unquoted '[' or ';', resolves, and names
// a directory.
bool IsDirectory(std::string_view name);
// CON or \DEV\CON (any case, either separator), or /dev/tty.
bool IsConsoleName(std::string_view name);
// The clipboard device, "clip:" in any case.
bool IsClipboard(std::string_view name);
// The full form of a device name ("NUL" is /dev/null, "CON" the console,
// with or without \DEV\, in any case; any character device under /dev
// counts), or nothing when the name is no device.
std::optional<std::string> DeviceName(std::string_view typed);
// An argument that begins with '/' is a switch unless it is plainly an
// absolute path: one with a second '/' ("/tmp/x") or one that exists ("/tmp");
// "//" starts a directive and "/[" a range switch.
bool IsAbsolutePathArgument(std::string_view argument);

// What the existence tests match a full path with. They sit below the file
// selector and need less of it: only the last component may hold '*' (any
// run) and '?' (one byte), matched ASCII case-insensitively; '[' sets are not
// understood (a '[' is matched literally). "." and ".." are never matches.
struct EntryKinds {
  bool file = false;
  bool directory = false;
};
EntryKinds MatchEntriesInterim(const std::string& fullPath);

// Puts the current directory back when it goes out of scope, a break
// included. saved() is "" when the current directory could not be read
// (nothing is put back then).
class DirectoryRestorer {
 public:
  DirectoryRestorer();
  ~DirectoryRestorer();
  DirectoryRestorer(const DirectoryRestorer&) = delete;
  DirectoryRestorer& operator=(const DirectoryRestorer&) = delete;
  const std::string& saved() const { return saved_; }

 private:
  std::string saved_;
};

}  // namespace crvn
