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
// DisplayCase changes nothing and IsCasePreserving is always true. Call
// DisplayCase wherever a name is shown, so that the rule stays in one place.
void DisplayCase(std::string& name);
bool IsCasePreserving(std::string_view name);

// Always 0: Linux has no drive letters.
int DriveOf(std::string_view name);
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

// The text up to and including the last separator (quotes removed, '/' for
// '\'); "" when there is none. A last component of only dots ("..", "...")
// makes the whole name the directory part.
std::string DirPart(std::string_view name);
// The text after the last separator (quotes removed); "" when the last
// component is only dots.
std::string NamePart(std::string_view name);
// The extension of the last component with its dot (at most 64 bytes, up to
// a ';' or '"'); "" when there is none. A leading dot does not start one:
// ".profile" has no extension.
std::string ExtensionOf(std::string_view name);

// Appends `name` to `path` with a '/' between them unless `path` is empty or
// ends with a separator or `name` begins with one; '\' becomes '/'. The whole
// stays within 4095 bytes (longer text is cut). Returns 0, or 2 (`path`
// unchanged) when `path` leaves no room.
int JoinPath(std::string& path, std::string_view name);
// The directory part of `source` followed by `name`.
std::string ReplaceName(std::string_view name, std::string_view source);

// Always false: Linux has no network names ("//server/share" is a path).
bool IsNetworkName(std::string_view name);
// "." or "..".
bool IsDotName(std::string_view name);
// Removes every double quote, then trailing blanks and tabs.
void StripQuotes(std::string& text);
// Encloses the name in double quotes when it does not begin with one and
// holds a blank, tab or one of , = + & < > |. True when it did.
bool QuoteIfNeeded(std::string& name);

// The existence tests report nothing. Wildcards '*' and '?' are allowed in
// the last component and match case-insensitively; a name without them is
// looked up exactly first, then as the first name in its directory that
// differs only in case.
//
// FileExists: a file (anything but a directory) matches.
bool FileExists(std::string_view name);
// 16 when a directory matches, else 1 when a file matches, else 0. Trailing
// separators are ignored.
int ExistsWild(std::string_view name);
// The name has no '*' or '?' and no unquoted '[' or ';', resolves, and names
// a directory.
bool IsDirectory(std::string_view name);
// CON or \DEV\CON (any case, either separator), or /dev/tty.
bool IsConsoleName(std::string_view name);
// An argument that begins with '/' is a switch unless it is plainly an
// absolute path: one with a second '/' ("/tmp/x") or one that exists ("/tmp");
// "//" starts a directive.
bool IsAbsolutePathArgument(std::string_view argument);

// What the existence tests use to match a full path until the file selector
// takes over: only the last component may hold '*' (any run) and '?' (one
// byte), matched ASCII case-insensitively; '[' sets are not understood (a
// '[' is matched literally). "." and ".." are never matches.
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
