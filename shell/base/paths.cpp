#include "shell/base/paths.h"

#include <algorithm>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"

namespace crvn {

namespace {

constexpr size_t kMaxExtensionBytes = 64;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A component made only of two or more dots: ".." and the "..." shorthand.
bool IsDotRun(std::string_view component) {
  return component.size() >= 2 && component.find_first_not_of('.') == std::string_view::npos;
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// '*' matches any run, '?' one byte; ASCII letters match in either case. A
// trailing ".*" also matches a name that has ended ("x.*" matches "x", "*.*"
// matches every name).
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  if (pattern.substr(p).starts_with(".*")) p += 2;
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void AddKind(EntryKinds& kinds, const std::string& path) {
  if (platform::IsDirectory(path)) {
    kinds.directory = true;
  } else if (platform::PathExists(path)) {
    kinds.file = true;
  }
}

// Moves `path` (absolute, no trailing '/') one level up, never above "/".
void GoUp(std::string& path) {
  const size_t slash = path.rfind('/');
  path.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
}

}  // namespace

void ForwardSlashes(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

void DisplayCase(std::string&) {}
std::optional<std::string> CurrentDir(std::string_view, bool quiet) {
  std::string directory = platform::CurrentDirectory();
  if (directory.empty()) {
    if (!quiet) ReportError(0);  // the platform's reason (errno)
    return std::nullopt;
  }
  DisplayCase(directory);
  return directory;
}

std::optional<std::string> FullPath(std::string_view name, bool quiet) {
  std::string text(name);
  StripQuotes(text);
  auto fail = [&](int error = platform::kErrorFileNotFound) -> std::optional<std::string> {
    if (!quiet) ReportError(error, text);
    return std::nullopt;
  };
  // A name beyond the platform's limits is reported as such, not as missing.
  const auto tooLong = [&] { return fail(platform::kErrorFilenameExcedRange); };
  if (text.empty()) return fail();
  if (text.size() > kMaxPathBytes) return tooLong();

  std::string path;
  if (IsSeparator(text[0])) {
    path = "/";
  } else {
    path = platform::CurrentDirectory();
    if (path.empty()) return fail();
  }

  // `grown` is the length of the name with every dot shorthand written out
  // as "../..", which must stay within the limit as well.
  size_t grown = text.size();
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("/\\");
    const std::string_view component = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (component.empty() || component == ".") continue;
    if (IsDotRun(component)) {
      const size_t levels = component.size() - 1;
      grown += levels * 3 - 1 - component.size();
      if (grown > kMaxPathBytes) return tooLong();
      for (size_t i = 0; i < levels; ++i) GoUp(path);
      continue;
    }
    if (component.size() > kMaxNameBytes) return tooLong();
    if (path.size() > 1) path += '/';
    path += component;
    if (path.size() > kMaxPathBytes) return tooLong();
  }
  DisplayCase(path);
  return path;
}

int JoinPath(std::string& path, std::string_view name) {
  if (path.size() > kMaxPathBytes - 2) return 2;
  std::string tail(name);
  ForwardSlashes(tail);
  ForwardSlashes(path);
  if (!path.empty() && path.back() != '/' && !(tail.size() && tail[0] == '/')) path += '/';
  path.append(tail, 0, kMaxPathBytes - path.size());
  return 0;
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

void StripQuotes(std::string& text) {
  std::erase(text, '"');
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
}

EntryKinds MatchEntriesInterim(const std::string& fullPath) {
  EntryKinds kinds;
  if (fullPath == "/") {
    kinds.directory = true;
    return kinds;
  }
  const std::string directory = platform::DirectoryOf(fullPath);
  const std::string last = platform::FileNameOf(fullPath);
  const bool wild = HasWildcard(last);
  if (!wild && platform::PathExists(fullPath)) {
    AddKind(kinds, fullPath);
    return kinds;
  }
  // A plain name that is not there exactly: the first name (in byte order,
  // so that the choice does not depend on the directory's order) that
  // differs from it only in case.
  std::string caseMatch;
  for (const std::string& entry : platform::DirectoryEntries(directory)) {
    if (wild) {
      if (MatchesPattern(last, entry)) AddKind(kinds, platform::JoinPath(directory, entry));
      if (kinds.file && kinds.directory) break;
    } else if (EqualsNoCase(entry, last) && (caseMatch.empty() || entry < caseMatch)) {
      caseMatch = entry;
    }
  }
  if (!caseMatch.empty()) AddKind(kinds, platform::JoinPath(directory, caseMatch));
  return kinds;
}

bool FileExists(std::string_view name) {
  const auto full = FullPath(name, true);
  return full && MatchEntriesInterim(*full).file;
}

bool IsDirectory(std::string_view name) {
  bool quoted = false;
  for (char c : name) {
    if (c == '"') quoted = !quoted;
    if (c == '*' || c == '?') return false;
    if (!quoted && (c == '[' || c == ';')) return false;
  }
  const auto full = FullPath(name, true);
  return full && MatchEntriesInterim(*full).directory;
}

bool IsConsoleName(std::string_view name) {
  std::string text(name);
  ForwardSlashes(text);
  return EqualsNoCase(text, "CON") || EqualsNoCase(text, "/DEV/CON") || text == "/dev/tty";
}

bool IsClipboard(std::string_view name) { return EqualsNoCase(name, "clip:"); }

std::optional<std::string> DeviceName(std::string_view typed) {
  std::string name(typed);
  ForwardSlashes(name);
  std::string_view base = name;
  if (base.size() > 5 && EqualsNoCase(base.substr(0, 5), "/dev/")) base.remove_prefix(5);
  if (EqualsNoCase(base, "NUL")) return std::string("/dev/null");
  if (EqualsNoCase(base, "CON")) return ActiveFrontEnd().ConsoleDevicePath();
  // Devices live under /dev: a plain relative name ("out", "sub/out") is a
  // file, and is not looked up twice.
  if (!name.starts_with('/') && name.find("..") == std::string::npos) return std::nullopt;
  const std::optional<std::string> full = FullPath(name, true);
  if (full && full->starts_with("/dev/") && platform::IsCharacterDevice(*full)) return full;
  return std::nullopt;
}

bool IsAbsolutePathArgument(std::string_view argument) {
  // A slash alone is the root, never an empty switch.
  if (argument == "/") return true;
  // "//name=value" is a directive; "/[" starts a range switch, whose dates
  // may hold slashes.
  if (argument.size() < 2 || argument[0] != '/' || argument[1] == '/' || argument[1] == '[')
    return false;
  if (argument.find('/', 1) != std::string_view::npos) return true;
  return platform::IsRootEntry(argument.substr(1));
}

DirectoryRestorer::DirectoryRestorer() : saved_(platform::CurrentDirectory()) {}

DirectoryRestorer::~DirectoryRestorer() {
  if (!saved_.empty()) platform::ChangeDirectory(saved_);
}

}  // namespace crvn
