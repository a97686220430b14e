#include "shell/files/descriptions.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/extattr.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/ascii.h"
#include "shell/base/text.h"
#include "shell/config/options.h"

namespace crvn {

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kForeignData = 0x04;

std::string UpperKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

// Text up to 0x04, at most kMaxDescription bytes.
std::string Shown(std::string_view text) {
  text = text.substr(0, text.find(kForeignData));
  return std::string(text.substr(0, kMaxDescription));
}

// Names differ in case on Linux and then name two files, so a line belongs
// to the entry of exactly its name. A line whose name differs from the
// entry's only in case (a file written where case does not count) stands
// for the entry only when no line has the entry's exact name and the line's
// own name is no other entry: nothing of that name exists, or it is the
// same file (a file system that ignores case).
bool CaseVariantFor(const std::string& directory, const std::string& lineName,
                    const std::string& name) {
  if (lineName == name || !EqualsNoCase(lineName, name)) return false;
  const std::string linePath = platform::JoinPath(directory, lineName);
  if (!platform::PathExists(linePath) && !platform::IsSymbolicLink(linePath)) return true;
  return platform::SameFile(linePath, platform::JoinPath(directory, name));
}

}  // namespace

namespace {

// Splits a line into its name (plain, ended by a blank, comma or tab, or in
// double quotes) and its text as stored: after the one separator, leading
// blanks, commas and tabs skipped, 0x04 and what follows kept. False for a
// line without a name.
bool SplitLine(std::string_view line, std::string& name, std::string_view& text) {
  size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    if (close == line.npos) return false;
    name.assign(line.substr(1, close - 1));
    at = close + 1;
  } else {
    at = std::min(line.find_first_of(" ,\t"), line.size());
    name.assign(line.substr(0, at));
  }
  if (name.empty()) return false;
  if (at < line.size()) ++at;  // the one separator
  text = line.substr(at);
  while (!text.empty() && (text[0] == ' ' || text[0] == ',' || text[0] == '\t'))
    text.remove_prefix(1);
  return true;
}

}  // namespace

bool ParseDescriptionLine(std::string_view line, std::string& name, std::string& description) {
  std::string_view text;
  if (!SplitLine(line, name, text)) return false;
  description = Shown(text);
  return true;
}

std::string DescriptionFromAttribute(std::string_view value) {
  constexpr unsigned kTextType = 0xFFFD;
  if (value.size() < 4) return {};
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(value[i]); };
  if ((byte(0) | (byte(1) << 8)) != kTextType) return {};
  const size_t length = byte(2) | (byte(3) << 8);
  return Shown(value.substr(4, length));
}

void DirectoryDescriptions::Load(const std::string& directory) {
  byName_.clear();
  byUpper_.clear();
  directory_ = directory;
  if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
  enabled_ = gOptions->Descriptions != 0;
  if (!enabled_) return;
  const std::string_view file = DescriptionFileInUse();
  inAttributes_ = EqualsNoCase(file, "EA");
  if (inAttributes_) return;

  const int fd = platform::OpenForReading(directory_ + std::string(file));
  if (fd < 0) return;
  std::string content;
  const bool read = platform::ReadWholeFile(fd, content);
  platform::CloseHandle(fd);
  if (!read) return;
  content.resize(std::min(content.find(kCtrlZ), content.size()));
  std::string name, description;
  for (size_t start = 0; start < content.size();) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    // The first line of a name is the one that counts.
    if (ParseDescriptionLine(line, name, description)) {
      byUpper_.try_emplace(UpperKey(name), name);
      byName_.try_emplace(std::move(name), std::move(description));
    }
  }
}

std::string DirectoryDescriptions::Find(std::string_view name) const {
  if (!enabled_) return {};
  if (inAttributes_) {
    std::string value;
    if (platform::ReadExtendedAttribute(directory_ + std::string(name), ".SUBJECT", value) != 0)
      return {};
    return DescriptionFromAttribute(value);
  }
  if (byName_.empty()) return {};
  if (const auto found = byName_.find(std::string(name)); found != byName_.end())
    return found->second;
  const auto variant = byUpper_.find(UpperKey(name));
  if (variant == byUpper_.end() || !CaseVariantFor(directory_, variant->second, std::string(name)))
    return {};
  return byName_.find(variant->second)->second;
}

namespace {

constexpr std::string_view kSubjectAttribute = ".SUBJECT";
constexpr unsigned kTextType = 0xFFFD;

bool InAttributes() { return EqualsNoCase(DescriptionFileInUse(), "EA"); }

// The directory part of a full path ("/" for an entry of the root) and its
// last name; a trailing '/' is passed over.
std::string ParentOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string NameOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DescriptionFilePath(const std::string& directory) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(DescriptionFileInUse());
}

}  // namespace

bool HasDescriptionFile(const std::string& directory) {
  return platform::PathExists(DescriptionFilePath(directory));
}

namespace {

// A description as read: the visible part at most kMaxDescription bytes,
// the part from 0x04 on kept whole.
std::string Limited(std::string_view text) {
  const size_t foreign = std::min(text.find(kForeignData), text.size());
  std::string limited(text.substr(0, std::min(foreign, kMaxDescription)));
  limited += text.substr(foreign);
  return limited;
}

// A text to write stays on one line.
std::string OneLine(std::string_view text) {
  return std::string(text.substr(0, std::min(text.find_first_of("\r\n\x1A"), text.size())));
}

// The file's text up to a Ctrl+Z. 0, ENOENT when there is none, or the errno.
int ReadDescriptionFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return errno != 0 ? errno : ENOENT;
  const bool read = platform::ReadWholeFile(fd, content);
  const int error = errno;
  platform::CloseHandle(fd);
  if (!read) return error != 0 ? error : EIO;
  content.resize(std::min(content.find(kCtrlZ), content.size()));
  return 0;
}

// Calls `line` for each line of `content` (without its CR LF or LF) until it
// returns false.
template <typename Visit>
void ForEachLine(std::string_view content, Visit line) {
  for (size_t start = 0; start < content.size();) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view text = content.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    start = end + 1;
    if (!line(text)) return;
  }
}

// The stored text of `name`'s line in the description file of `directory`.
bool FindStoredDescription(const std::string& directory, const std::string& name,
                           std::string& text) {
  std::string content;
  if (ReadDescriptionFile(DescriptionFilePath(directory), content) != 0) return false;
  bool found = false;
  std::string lineName;
  std::vector<std::pair<std::string, std::string>> variants;
  ForEachLine(content, [&](std::string_view line) {
    std::string_view stored;
    if (!SplitLine(line, lineName, stored)) return true;
    if (lineName == name) {
      text = Limited(stored);
      found = true;
    } else if (EqualsNoCase(lineName, name)) {
      variants.emplace_back(lineName, Limited(stored));
    }
    return !found;
  });
  if (found) return true;
  for (const auto& [variantName, variantText] : variants) {
    if (CaseVariantFor(directory, variantName, name)) {
      text = variantText;
      return true;
    }
  }
  return false;
}

// The names of a directory, for the clean pass: as they are, and
// upper-cased with the names they stand for.
struct DirectoryNames {
  std::unordered_set<std::string> exact;
  std::unordered_multimap<std::string, std::string> upper;
};

DirectoryNames NamesOf(const std::string& directory) {
  DirectoryNames names;
  platform::DirectoryListing listing;
  if (listing.Open(directory) != 0) return names;
  const char* name = nullptr;
  platform::EntryType type;
  while (listing.Next(name, type)) {
    names.exact.insert(name);
    names.upper.emplace(UpperKey(name), name);
  }
  return names;
}

// A line of a clean pass stays when its entry is there: the entry of its
// exact name, or one whose name differs only in case and has no line of
// its own.
bool LineHasEntry(const DirectoryNames& names, const std::unordered_set<std::string>& lineNames,
                  const std::string& lineName) {
  if (names.exact.contains(lineName)) return true;
  const auto [from, to] = names.upper.equal_range(UpperKey(lineName));
  for (auto entry = from; entry != to; ++entry)
    if (!lineNames.contains(entry->second)) return true;
  return false;
}

}  // namespace

bool DescriptionNameNeedsQuotes(std::string_view name) {
  if (name.find_first_of(" ,\t|=<>") != std::string_view::npos) return true;
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos && name.find('.', dot + 1) != std::string_view::npos)
    return true;
  const size_t base = dot == std::string_view::npos ? name.size() : dot;
  const size_t extension = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
  return base > 8 || extension > 3 || name.size() > 12;
}

bool FormatDescriptionLine(std::string_view name, std::string_view text, std::string& line) {
  // A line end or Ctrl+Z would end the line or the file; a quote can be
  // stored only in a plain name that does not begin with it.
  if (name.empty() || name.find_first_of("\r\n\x1A") != std::string_view::npos) return false;
  const bool quoted = DescriptionNameNeedsQuotes(name);
  if (name.find('"') != std::string_view::npos && (quoted || name[0] == '"')) return false;
  line.clear();
  if (quoted) line += '"';
  line += name;
  if (quoted) line += '"';
  line += ' ';
  line += text;
  line += "\r\n";
  return true;
}

int DescriptionOp(const std::string& file, std::string& text, uint32_t modes) {
  if (!(modes & kDescriptionForce) && gOptions->Descriptions == 0) return 0;
  const bool write = modes & kDescriptionWrite;
  const bool given = modes & kDescriptionGivenText;
  const bool clean = modes & kDescriptionClean;

  if (InAttributes()) {
    std::string old;
    if (modes & kDescriptionRead) {
      if (!GetTextEA(file, std::string(kSubjectAttribute), old)) old.clear();
      if (!write) text = old.substr(0, kMaxDescription);
    }
    if (!write) return 0;  // nothing to clean: each description goes with its file
    const std::string& target = given ? file : text;
    const std::string value = OneLine(given ? std::string_view(text) : std::string_view(old));
    if (!SetTextEA(target, std::string(kSubjectAttribute), value))
      return platform::Os2ErrorFromErrno(errno != 0 ? errno : EIO);
    return 0;
  }

  std::string old;
  bool haveOld = false;
  if (modes & kDescriptionRead) {
    haveOld = FindStoredDescription(ParentOf(file), NameOf(file), old);
    if (!write) text = haveOld ? old : std::string();
  }
  if (!write && !clean) return 0;

  // The target: the file named by text, or with a given text the file; a
  // clean pass alone has none (text names the directory's pattern).
  const std::string targetPath = write && given ? file : text;
  const std::string directory = ParentOf(targetPath);
  const std::string targetName = write ? NameOf(targetPath) : std::string();
  std::string newText =
      write ? OneLine(given ? std::string_view(text) : std::string_view(old)) : std::string();

  const std::string descriptionPath = DescriptionFilePath(directory);
  std::string content;
  const int readError = ReadDescriptionFile(descriptionPath, content);
  if (readError != 0 && readError != ENOENT) return platform::Os2ErrorFromErrno(readError);
  const bool existed = readError == 0;
  if (!existed && newText.empty()) return 0;

  // The names the lines hold: whether the target has a line of its exact
  // name, and which entries have one.
  std::unordered_set<std::string> lineNames;
  std::string lineName;
  ForEachLine(content, [&](std::string_view line) {
    std::string_view stored;
    if (SplitLine(line, lineName, stored)) lineNames.insert(lineName);
    return true;
  });
  const bool targetHasLine = write && lineNames.contains(targetName);

  std::optional<DirectoryNames> present;
  std::string kept, foreign;
  bool changed = false;
  ForEachLine(content, [&](std::string_view line) {
    std::string_view stored;
    if (!SplitLine(line, lineName, stored)) {
      // A line without a name holds nothing; a clean pass drops it.
      if (clean && line.find_first_not_of(" \t") == std::string_view::npos) {
        changed = true;
        return true;
      }
    } else if (write && (lineName == targetName ||
                         (!targetHasLine && CaseVariantFor(directory, lineName, targetName)))) {
      // The target's old line goes; what other programs keep in it from
      // 0x04 on stays with a given text.
      if (foreign.empty())
        foreign = stored.substr(std::min(stored.find(kForeignData), stored.size()));
      changed = true;
      return true;
    } else if (clean) {
      if (!present) present = NamesOf(directory);
      if (!LineHasEntry(*present, lineNames, lineName)) {
        changed = true;
        return true;
      }
    }
    kept += line;
    kept += "\r\n";
    return true;
  });

  if (given && newText.find(kForeignData) == std::string::npos) newText += foreign;
  if (write && !newText.empty()) {
    std::string line;
    if (!FormatDescriptionLine(targetName, newText, line)) return platform::kErrorInvalidParameter;
    kept += line;
    changed = true;
  }
  if (!changed) return 0;
  if (kept.empty()) {
    const int error = platform::RemoveFile(descriptionPath);
    return error == 0 || error == ENOENT ? 0 : platform::Os2ErrorFromErrno(error);
  }
  const int error = platform::ReplaceFileContents(descriptionPath, kept,
                                                  platform::kAttrHidden | platform::kAttrArchive);
  return error == 0 ? 0 : platform::Os2ErrorFromErrno(error);
}

bool DescriptionsInAttributes() { return InAttributes(); }

std::string DescriptionFileOf(const std::string& file) {
  if (InAttributes()) return file;
  return DescriptionFilePath(ParentOf(file));
}

bool GetTextEA(const std::string& path, const std::string& name, std::string& value) {
  value.clear();
  std::string raw;
  const int error = platform::ReadExtendedAttribute(path, name, raw);
  if (error == ENODATA) return true;
  if (error != 0) {
    errno = error;
    return false;
  }
  if (raw.empty()) return true;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(raw[i]); };
  if (raw.size() < 4 || (byte(0) | (byte(1) << 8)) != kTextType) return false;
  const size_t length = byte(2) | (byte(3) << 8);
  value.assign(raw, 4, std::min(length, raw.size() - 4));
  return true;
}

bool SetTextEA(const std::string& path, const std::string& name, std::string_view text) {
  // An empty value is no attribute at all.
  if (text.empty()) {
    const int error = platform::RemoveExtendedAttribute(path, name);
    errno = error;
    return error == 0;
  }
  if (text.size() > 0xFFFF) {
    errno = E2BIG;
    return false;
  }
  std::string value;
  value += static_cast<char>(kTextType & 0xFF);
  value += static_cast<char>(kTextType >> 8);
  value += static_cast<char>(text.size() & 0xFF);
  value += static_cast<char>(text.size() >> 8);
  value += text;
  const int error = platform::WriteExtendedAttribute(path, name, value);
  errno = error;
  return error == 0;
}

}  // namespace crvn
