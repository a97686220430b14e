/*
 * Handles paths and small files: time stamps, existence tests, the current directory, joining and
 * splitting of names, look-ups that ignore case, appending, atomic replacement and reading a
 * file's end. The path helpers work on text and do not resolve links. Writers create missing
 * directories when the target lies under the state directory. The look-up of many entries can keep
 * answers in a cache file, keyed by the directory's identity and stamps, so a changed directory no
 * longer matches and is read again. Failures come back as an errno, false or an empty result.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace crvn::platform {

int SetFileStamp(const std::string& path, FileStamp stamp, int year, int month, int day, int hour,
                 int minute, int second) {
  // utimensat can set only the access and modification times.
  if (stamp == FileStamp::Creation) return ENOTSUP;
  struct tm parts = {};
  // struct tm counts years from 1900 and months from 0: March 2024 is tm_year 124 and tm_mon 2.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;  // the local rule of that day
  // mktime does not refuse fields out of range but carries them over, so 31 April becomes 1 May.
  // No range is checked here.
  const time_t when = mktime(&parts);
  if (when == static_cast<time_t>(-1)) return EINVAL;
  struct timespec times[2];
  // UTIME_OMIT leaves a time as it is. Both start that way and only the chosen one is filled in:
  // times[0] is the access time, times[1] the modification time.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  struct timespec& set = stamp == FileStamp::LastAccess ? times[0] : times[1];
  set.tv_sec = when;
  set.tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

// stat follows links, so a link that leads nowhere does not exist here. Any other failure, such as
// a directory that may not be searched, also reads as false.
bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A link to a directory counts as a directory, and in the same way IsRegularFile accepts a link to
// a file.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CurrentDirectory() {
  // Asked every time: a remembered answer goes stale when anything in the
  // process changes directory without telling (and a wrong current
  // directory is the most dangerous mistake a shell can make).
  std::vector<char> buffer(4096);
  // The buffer doubles from 4096 bytes to at most 2 MiB: the limit is tested before doubling, so a
  // failure at exactly 1 MiB still gets one more try.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only a short buffer is worth another try; any other failure (the
    // directory was removed: ENOENT) keeps its errno for the caller.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// When the current directory was removed, getcwd fails, but the /proc link still tells its last
// path, which Linux marks with " (deleted)". The result is therefore for showing and not for
// opening.
std::string CurrentDirectoryShown() {
  std::string current = CurrentDirectory();
  if (!current.empty()) return current;
  std::vector<char> buffer(8192);
  const ssize_t length = readlink("/proc/self/cwd", buffer.data(), buffer.size());
  // readlink does not say when it cuts the text short, so a full buffer counts as a failure. It
  // adds no NUL either, hence the explicit length below.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<size_t>(length));
}

// Folds the path as text: "/a/./b//../c" gives "/a/c", a ".." at the root is dropped, and a path
// with nothing left is "/". Because links are not looked at, ".." after a link removes the link's
// name and does not lead to the parent of its target.
std::string AbsolutePath(std::string_view path) {
  std::string full =
      (!path.empty() && path[0] == '/') ? std::string(path) : JoinPath(CurrentDirectory(), path);
  // The parts are views into `full`, which must stay unchanged until the result is put together.
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (auto part : parts) {
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

// A closing slash is not stripped first: "/a/" gives "/a", while "/a" gives "/" and "a" gives ".".
// FileNameOf matches this and gives an empty name for "/a/".
std::string DirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string FileNameOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// An empty directory adds no slash, so the name comes back as it is and does not turn into a path
// from the root.
std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string result(directory);
  if (!result.empty() && result.back() != '/') result += '/';
  result += name;
  return result;
}

namespace {
// A value that is not an absolute path is ignored as if it were unset. With HOME unset or empty
// too, the fallback lands under the root, as "/.config/crvnos2". The environment is read at each
// call, so a change to it takes effect at once.
std::string XdgDirectory(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  std::string base;
  if (value && value[0] == '/') {
    base = value;
  } else {
    const char* home = getenv("HOME");
    base = JoinPath(home && *home ? home : "/", fallback);
  }
  return JoinPath(base, "crvnos2");
}
}  // namespace

std::string ConfigDirectory() { return XdgDirectory("XDG_CONFIG_HOME", ".config"); }
std::string StateDirectory() { return XdgDirectory("XDG_STATE_HOME", ".local/state"); }

}  // namespace crvn::platform

#include <dirent.h>
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace crvn::platform {

bool IsRootEntry(std::string_view name) {
  // Only a single name may pass: "C" looks up "/C", but a name with a slash would reach below the
  // root, and "." or ".." would find the root itself.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
    return false;
  // One look-up of the name itself (a dangling link counts, as it does in a
  // listing): reading the whole root cost every "/C" a directory listing.
  const std::string path = "/" + std::string(name);
  struct stat info;
  return fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string FindNameIgnoringCase(const std::string& directory,
                                 std::initializer_list<std::string_view> names) {
  // The order of `names` is the order of preference. A file spelled exactly as asked is returned
  // here without listing the directory.
  for (std::string_view name : names) {
    std::string exact = JoinPath(directory, name);
    if (IsRegularFile(exact)) return exact;
  }
  DIR* listing = opendir(directory.c_str());
  if (!listing) return {};
  std::string found;
  // The rank of the best match so far; names.size() means none. With two names asked for, a match
  // for the second sets 1, and a later match for the first replaces it with 0. At equal rank the
  // entry read first stays.
  size_t foundRank = names.size();
  while (struct dirent* entry = readdir(listing)) {
    size_t rank = 0;
    for (std::string_view name : names) {
      // Lengths must agree first: strncasecmp looks at name.size() characters only and would
      // accept a longer entry that merely begins with the name.
      if (rank < foundRank && name.size() == strlen(entry->d_name) &&
          strncasecmp(entry->d_name, name.data(), name.size()) == 0) {
        std::string path = JoinPath(directory, entry->d_name);
        if (IsRegularFile(path)) {
          found = path;
          foundRank = rank;
        }
        break;
      }
      ++rank;
    }
  }
  closedir(listing);
  return found;
}

}  // namespace crvn::platform

#include <fcntl.h>

#include <cerrno>

namespace crvn::platform {

namespace {
// Creates the missing directories of `directory` (mode 0700).
void MakeDirectories(const std::string& directory) {
  // The recursion ends at the first directory that exists; DirectoryOf shortens the path down to
  // "/" or ".".
  if (directory.empty() || IsDirectory(directory)) return;
  MakeDirectories(DirectoryOf(directory));
  // The result is not looked at: if a directory could not be made, the caller's own open fails and
  // reports why.
  mkdir(directory.c_str(), 0700);
}
}  // namespace

int AppendToFile(const std::string& path, std::string_view text) {
  if (path.rfind(StateDirectory(), 0) == 0) MakeDirectories(DirectoryOf(path));
  // O_APPEND puts each write at the end the file has at that moment, so two processes do not
  // overwrite each other's text. The mode 0600 applies only when the file is created here.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = 0;
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace crvn::platform

namespace crvn::platform {

// Names come in the order readdir gives them, unsorted. A directory that cannot be opened looks
// the same as an empty one.
std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* listing = opendir(directory.c_str());
  if (!listing) return names;
  while (struct dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    // Skips just "." and ".."; other names that begin with a dot are kept.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

}  // namespace crvn::platform

namespace crvn::platform {

namespace {
// A write may take only part of the text, so the rest is sent again until none is left.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}
}  // namespace

int WritePrivateFileAtomically(const std::string& path, std::string_view content) {
  if (path.rfind(StateDirectory(), 0) == 0) MakeDirectories(DirectoryOf(path));
  // The temporary name lies beside `path` because rename works only within one file system.
  // mkostemp overwrites the X's in place, so the string then holds the real name for rename and
  // unlink.
  std::string temporary = path + ".XXXXXX";
  // mkstemp creates the file exclusively with mode 0600 and a name of its own.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = WriteAll(fd, content);
  // Flushed before the rename, so that after a crash the name does not stand for contents that
  // never reached the disk. Readers meet either the old file or the complete new one.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

int ReadFileTail(const std::string& path, size_t limit, std::string& content) {
  content.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  } else {
    const off_t size = info.st_size;
    // A file of 2500 bytes with a limit of 1000 is read from offset 1500; one no longer than the
    // limit is read from 0.
    const off_t start = size > static_cast<off_t>(limit) ? size - static_cast<off_t>(limit) : 0;
    char buffer[16384];
    off_t offset = start;
    // Bounded by what was read and not by the size seen above: a file that grows meanwhile cannot
    // push the content past `limit`, and one that shrinks ends the loop with a read of 0 bytes.
    while (content.size() < limit) {
      const size_t want = std::min(sizeof buffer, limit - content.size());
      const ssize_t got = pread(fd, buffer, want, offset);
      if (got < 0) {
        if (errno == EINTR) continue;
        // What was read before the error stays in `content`.
        error = errno;
        break;
      }
      if (got == 0) break;
      content.append(buffer, static_cast<size_t>(got));
      offset += got;
    }
  }
  close(fd);
  return error;
}

}  // namespace crvn::platform

namespace crvn::platform {

// Only forms the path; nothing is created. The runtime directory must be a real directory and not
// a link, belong to this user and give neither group nor others write access: 0700 passes, 0775
// does not. An empty result tells the caller that there is no such place.
std::string PrivateRuntimeFile(std::string_view name) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  struct stat info;
  if (lstat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 022) != 0)
    return {};
  return JoinPath(runtime, name);
}

namespace {

// Directories that changed this recently are not answered from the cache:
// the kernel stamps changes with a coarse clock, so a change made just after
// the listing could carry the stamp the listing saw.
constexpr time_t kSettledSeconds = 2;
constexpr size_t kCacheLines = 64;
// A smaller directory is read faster than the cache; it is never kept, so
// that the runtime directory gains no file for the directories of everyday
// work (or of a test).
constexpr size_t kLargeDirectory = 256;

// A cache line: the directory's identity and the names asked for, then its
// stamps, then the entries found, each after a tab.
//   <dev> <ino> <name>/<name>/...\x1f<mtime> <ctime>\t<entry>\t<entry>
struct DirectoryState {
  std::string question;  // up to and with the \x1f
  std::string stamps;
  bool settled = false;
};

bool StateOf(const std::string& directory, const std::vector<std::string>& names,
             DirectoryState& state) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  state.question = std::to_string(info.st_dev) + ' ' + std::to_string(info.st_ino) + ' ';
  // A slash cannot occur in a file name, so it keeps lists apart: "ab", "c" gives "ab/c/", while
  // "a", "bc" gives "a/bc/".
  for (const std::string& name : names) state.question += name + '/';
  state.question += '\x1f';
  // The change time is included because a program can set the modification time back, but not the
  // change time.
  state.stamps = std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) +
                 ' ' + std::to_string(info.st_ctim.tv_sec) + '.' +
                 std::to_string(info.st_ctim.tv_nsec);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Compares whole seconds: a change stamped 100 is unsettled at 102 and settled at 103. A stamp
  // in the future is unsettled too.
  state.settled = now.tv_sec - std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) > kSettledSeconds;
  return true;
}

// The cache's lines; none when it is missing or not this user's alone.
std::vector<std::string> ReadCacheLines(const std::string& file) {
  std::vector<std::string> lines;
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return lines;
  struct stat info;
  std::string content;
  // A file that fails one of these tests, or has reached 64 KiB, is treated as an empty cache.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid() &&
      (info.st_mode & 022) == 0 && info.st_size < (1 << 16)) {
    content.resize(static_cast<size_t>(info.st_size));
    const ssize_t got = pread(fd, content.data(), content.size(), 0);
    content.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  close(fd);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short is no answer
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Failures are silent because the cache only saves time. The rename gives readers a whole file,
// old or new; when two processes write at once, the last one wins and the other's new line is
// lost.
void WriteCacheLines(const std::string& file, const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + '\n';
  std::string temporary = file + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = WriteAll(fd, content) == 0;
  close(fd);
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace

std::vector<std::string> EntriesIgnoringCase(const std::string& directory,
                                             const std::vector<std::string>& names,
                                             const std::string& cacheFile) {
  DirectoryState state;
  // The stamps are taken before the directory is listed. A change during the listing then gives
  // the directory newer stamps than the line records, and the line does not match later.
  const bool cached = !cacheFile.empty() && StateOf(directory, names, state);
  std::vector<std::string> lines;
  if (cached) {
    lines = ReadCacheLines(cacheFile);
    const std::string known = state.question + state.stamps;
    for (const std::string& line : lines) {
      // The stamps must end where the known text ends, or one ending in ".12" would also match a
      // line with ".123".
      if (!line.starts_with(known) || (line.size() > known.size() && line[known.size()] != '\t'))
        continue;
      std::vector<std::string> found;
      // Each turn starts at a tab and takes the text up to the next tab or the line's end. A line
      // with nothing after its stamps is a remembered "none found" and gives an empty list.
      for (size_t start = known.size(); start < line.size();) {
        const size_t end = std::min(line.find('\t', start + 1), line.size());
        found.push_back(line.substr(start + 1, end - start - 1));
        start = end;
      }
      return found;
    }
  }
  std::vector<std::string> found;
  const std::vector<std::string> entries = DirectoryEntries(directory);
  // Results follow the order of the directory, not of `names`. An entry is added once for each
  // name it matches, so names that differ only in case would repeat it.
  for (const std::string& entry : entries)
    for (const std::string& name : names)
      if (entry.size() == name.size() && strncasecmp(entry.c_str(), name.c_str(), name.size()) == 0)
        found.push_back(entry);
  if (cached && state.settled && entries.size() > kLargeDirectory) {
    // Removes earlier answers to the same question, whose stamps no longer hold. New lines go to
    // the end, so the first line is the oldest and is the one dropped when the cache is full.
    std::erase_if(lines, [&](const std::string& line) { return line.starts_with(state.question); });
    if (lines.size() >= kCacheLines) lines.erase(lines.begin());
    std::string line = state.question + state.stamps;
    for (const std::string& entry : found) line += '\t' + entry;
    lines.push_back(line);
    WriteCacheLines(cacheFile, lines);
  }
  return found;
}

}  // namespace crvn::platform
