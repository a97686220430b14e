#include "shell/files/descriptions.h"

#include <algorithm>

#include "platform/extattr.h"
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

}  // namespace

bool ParseDescriptionLine(std::string_view line, std::string& name, std::string& description) {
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
  std::string_view text = line.substr(at);
  while (!text.empty() && (text[0] == ' ' || text[0] == ',' || text[0] == '\t'))
    text.remove_prefix(1);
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
    if (ParseDescriptionLine(line, name, description))
      byName_.try_emplace(UpperKey(name), description);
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
  const auto found = byName_.find(UpperKey(name));
  return found == byName_.end() ? std::string() : found->second;
}

}  // namespace crvn
