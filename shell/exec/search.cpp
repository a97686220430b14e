#include "shell/exec/search.h"

#include <cerrno>

#include "platform/child.h"
#include "platform/files.h"
#include "shell/base/ascii.h"
#include "shell/base/paths.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"
#include "shell/stores/varlist.h"

namespace crvn {

namespace {

constexpr std::string_view kBatchExtensions[] = {".btm", ".cmd", ".bat"};

// The extension of a file name: from its last '.' (not a leading one), or "".
std::string_view ExtensionOf(std::string_view fileName) {
  const size_t slash = fileName.find_last_of('/');
  const std::string_view name =
      slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot);
}

// The extensions that environment variables associate with programs, in
// the environment's order.
std::vector<std::string> AssociatedExtensions() {
  std::vector<std::string> extensions;
  ForEachEntry(Environment(), [&](std::string_view entry) {
    const size_t equals = entry.find('=');
    if (entry.size() > 1 && entry[0] == '.' && equals != std::string_view::npos && equals > 1 &&
        equals + 1 < entry.size())
      extensions.emplace_back(entry.substr(0, equals));
  });
  return extensions;
}

std::string LowerCased(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

struct Search {
  ProgramSearch result;
  std::vector<std::string> associated;
  bool associationsRead = false;

  const std::vector<std::string>& Associated() {
    if (!associationsRead) {
      associated = AssociatedExtensions();
      associationsRead = true;
    }
    return associated;
  }

  void Refuse(const std::string& path, int error) {
    if (result.refused.empty()) {
      result.refused = path;
      result.refusedError = error;
    }
  }

  // The exact name: true when it runs (a program, or a file the shell or an
  // association opens).
  bool Exact(const std::string& path) {
    const platform::ProgramFileKind kind = platform::KindOfProgramFile(path);
    if (!kind.exists) return false;
    if (kind.regular &&
        (kind.executable || IsBatchFileName(path) || AssociationOf(path).has_value())) {
      result.found = path;
      return true;
    }
    Refuse(path, EACCES);
    return false;
  }

  // A name given an extension: only a regular file counts.
  bool WithExtension(const std::string& path, bool needsExecute) {
    const platform::ProgramFileKind kind = platform::KindOfProgramFile(path);
    if (!kind.regular || (needsExecute && !kind.executable)) return false;
    result.found = path;
    return true;
  }

  bool InDirectory(const std::string& directory, std::string_view name) {
    std::string base = directory;
    if (JoinPath(base, name) != 0) return false;
    if (Exact(base)) return true;
    for (std::string_view extension : kBatchExtensions)
      if (WithExtension(base + std::string(extension), false)) return true;
    // The environment keeps a name in the case it was set in (SET makes it
    // upper case): the extension is tried as it stands and in lower case.
    for (const std::string& extension : Associated()) {
      if (WithExtension(base + extension, false)) return true;
      const std::string lower = LowerCased(extension);
      if (lower != extension && WithExtension(base + lower, false)) return true;
    }
    return false;
  }
};

bool HasDotRun(std::string_view name) { return name.find("...") != std::string_view::npos; }

}  // namespace

bool IsBatchFileName(std::string_view fileName) {
  const std::string_view extension = ExtensionOf(fileName);
  for (std::string_view batch : kBatchExtensions)
    if (EqualsNoCase(extension, batch)) return true;
  return false;
}

std::optional<std::string> AssociationOf(std::string_view fileName) {
  const std::string_view extension = ExtensionOf(fileName);
  if (extension.size() < 2) return std::nullopt;
  std::optional<std::string> program = GetEnvironmentValue(extension);
  if (program && program->empty()) return std::nullopt;
  return program;
}

ProgramSearch SearchExecutable(std::string_view name, std::optional<std::string_view> pathList) {
  Search search;
  if (name.empty()) return search.result;
  std::string typed(name);
  ForwardSlashes(typed);

  // A directory part (or a dot run): only there.
  if (typed.find('/') != std::string::npos || HasDotRun(typed)) {
    const std::optional<std::string> full = FullPath(typed, true);
    if (!full) return search.result;
    const size_t slash = full->rfind('/');
    const std::string directory = slash == 0 ? std::string("/") : full->substr(0, slash);
    search.InDirectory(directory, full->substr(slash + 1));
    return search.result;
  }

  std::string path;
  if (pathList) {
    path = std::string(*pathList);
  } else if (std::optional<std::string> value = GetEnvironmentValue("PATH")) {
    path = std::move(*value);
  }
  const std::string current = platform::CurrentDirectory();
  bool currentInList = false;
  std::vector<std::string> directories;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find_first_of(":;", start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry == ".") {
      currentInList = true;
      entry = current;
    } else if (entry[0] != '/') {
      // A relative entry is taken from the current directory, as every
      // shell on the system does.
      std::string joined = current;
      if (JoinPath(joined, entry) != 0) continue;
      entry = std::move(joined);
    }
    if (!entry.empty()) directories.push_back(std::move(entry));
  }
  if (!currentInList && !current.empty() && search.InDirectory(current, typed))
    return search.result;
  for (const std::string& directory : directories)
    if (search.InDirectory(directory, typed)) return search.result;
  return search.result;
}

}  // namespace crvn
