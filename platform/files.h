#pragma once
// File-system queries the shell core needs: existence, directories, the
// current directory and the places of the shell's own files.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace crvn::platform {

bool PathExists(const std::string& path);
// `name` is an entry of the root directory: one lstat of "/name", cheaper
// than reading the root for the single switch of most command lines.
bool IsRootEntry(std::string_view name);
bool IsDirectory(const std::string& path);
// Which time stamp of a file SetFileStamp sets.
enum class FileStamp { LastWrite, LastAccess, Creation };
// Sets one stamp of the file to the local date and time given (year, month,
// day, hour, minute, second); the others stay. Returns 0 or the errno value
// (ENOTSUP for the creation stamp: Linux file systems keep it but give no
// way to set it).
int SetFileStamp(const std::string& path, FileStamp stamp, int year, int month, int day, int hour,
                 int minute, int second);
bool IsRegularFile(const std::string& path);
// The current directory, or "" when it cannot be read.
std::string CurrentDirectory();
// The current directory for showing: when it cannot be read (it has been
// removed), the name the system still knows it by, marked " (deleted)".
std::string CurrentDirectoryShown();
// `path` made absolute against the current directory ("." and ".." removed).
std::string AbsolutePath(std::string_view path);
// The directory part of a path (without a trailing slash; "/" for the root).
std::string DirectoryOf(std::string_view path);
std::string FileNameOf(std::string_view path);
std::string JoinPath(std::string_view directory, std::string_view name);

// $XDG_CONFIG_HOME/crvnos2 (default ~/.config/crvnos2) and the state
// directory $XDG_STATE_HOME/crvnos2 (default ~/.local/state/crvnos2).
std::string ConfigDirectory();
std::string StateDirectory();

}  // namespace crvn::platform

namespace crvn::platform {
// The first of `names` that is a regular file in `directory`, as a full
// path: each name is looked up exactly first, then the directory is read
// once for a name that differs only in ASCII case. "" when there is none.
std::string FindNameIgnoringCase(const std::string& directory,
                                 std::initializer_list<std::string_view> names);
}  // namespace crvn::platform

namespace crvn::platform {
// Appends `text` to `path`, creating the file (mode 0600) and, for a file in
// the shell's own state directory, its missing parent directories. Returns 0
// or the errno of the failure.
int AppendToFile(const std::string& path, std::string_view text);
}  // namespace crvn::platform

namespace crvn::platform {
// The names in a directory ("." and ".." left out), in the order the file
// system gives them; empty when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& directory);

// The entries of `directory` whose names equal one of `names` ignoring ASCII
// case, as they are stored. Reading a large directory (the shell installed
// in /usr/bin) costs more than the rest of a transient shell's start, so the
// answer for a directory of more than 256 entries is kept in `cacheFile`
// (when given), for the directory as it is: its identity, its modification
// and change times and the names asked for. A directory changed in the last
// two seconds is not kept: the kernel stamps changes with a coarse clock,
// and a change just after the listing could carry the very stamp the listing
// saw.
std::vector<std::string> EntriesIgnoringCase(const std::string& directory,
                                             const std::vector<std::string>& names,
                                             const std::string& cacheFile);
// `name` in the user's runtime directory, or "" when there is none that
// only the user may write.
std::string PrivateRuntimeFile(std::string_view name);
}  // namespace crvn::platform

namespace crvn::platform {
// Gives `path` the contents `content` so that nobody ever sees it half
// written: they go into a new private file (mode 0600) beside it, which is
// flushed and renamed over `path`. Writers that run at once each write a
// file of their own; the last rename wins whole. Missing directories of the
// shell's own state directory are made. Returns 0 or the errno (the old file
// is untouched then).
int WritePrivateFileAtomically(const std::string& path, std::string_view content);
// At most the last `limit` bytes of the file `path` into `content`. Returns 0
// or the errno.
int ReadFileTail(const std::string& path, size_t limit, std::string& content);
}  // namespace crvn::platform
