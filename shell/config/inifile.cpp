#include "shell/config/inifile.h"

#include <cerrno>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "shell/base/ascii.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/frontend.h"
#include "shell/base/state.h"
#include "shell/config/options.h"

namespace crvn {

namespace {

// Depth of the file being read: 1 for the main file, 2 and 3 for includes. An Include met at depth
// 3 is refused, which also ends a file that includes itself.
int gNesting = 0;

void ReportLine(int lineNumber, const std::string& file, std::string_view message,
                std::string_view line) {
  std::string text;
  FormatText(text, "Error on line %d of %s:\r%s  \"%.32s\"", lineNumber, file, message, line);
  ActiveFrontEnd().ShowMessageBox(ProductCaption(), text);
}

bool ReadNested(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  std::string text = content.str();
  if (size_t end = text.find('\x1a'); end != std::string::npos) text.resize(end);

  // Local to each file, so an include starts unskipped and cannot disturb its includer's section
  // state.
  bool skipping = false;
  int lineNumber = 0;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(position, end - position);
    position = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;

    // ApplyDirective can rewrite the line, leaving the file name in it for an Include, so reports
    // quote this copy.
    const std::string original = line.substr(first);
    std::string message;
    const int result = ApplyDirective(line, *gOptions, skipping, false, message);
    if (result == kDirectiveKnownSection) {
      skipping = false;
    } else if (result == kDirectiveOtherSection) {
      skipping = true;
    } else if (result == kDirectiveInclude) {
      const std::string include = platform::AbsolutePath(line);
      if (!platform::IsRegularFile(include)) {
        ReportLine(lineNumber, path, "Include file not found", original);
      } else if (gNesting >= 3) {
        ReportLine(1, include, "Include files nested too deep", original);
      } else {
        ++gNesting;
        ReadNested(include);
        --gNesting;
      }
    } else if (result == 1) {
      ReportLine(lineNumber, path, message, original);
    }
  }
  return true;
}

}  // namespace

bool ReadIniFile(const std::string& name) {
  std::string_view given = name;
  if (!given.empty() && given[0] == '@') given.remove_prefix(1);
  const std::string path = platform::AbsolutePath(given);
  gNesting = 1;
  const bool read = ReadNested(path);
  gNesting = 0;
  if (read) {
    gShell.iniFileName = path;
  }
  return read;
}

namespace {

// A section's name as headers are compared: blanks and tabs left out, so
// that "ToolBar Font" finds the header [ToolBarFont] and [ToolBar Font] alike.
std::string SectionKey(std::string_view section) {
  std::string key;
  for (const char c : section)
    if (c != ' ' && c != '\t') key += c;
  return key;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ReadIniSection(const std::string& file,
                                                                std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::ifstream in(file, std::ios::binary);
  if (!in) return entries;
  const auto trim = [](std::string text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
  };
  const std::string wanted = SectionKey(section);
  bool inside = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inside = EqualsNoCase(SectionKey(line.substr(1, line.find(']') - 1)), wanted);
      continue;
    }
    const size_t equals = line.find('=');
    if (inside && equals != std::string::npos && equals > 0)
      entries.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
  }
  return entries;
}

namespace {

std::string_view TrimmedLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  return line;
}

// The name of a section header line, blanks and tabs inside the brackets
// left out; empty for any other line.
std::string HeaderName(std::string_view line) {
  line = TrimmedLine(line);
  if (line.empty() || line.front() != '[') return {};
  const std::string name = SectionKey(line.substr(1, line.find(']') - 1));
  return name.empty() ? std::string("[") : name;
}

}  // namespace

bool WriteIniValue(std::string_view section, std::string_view key, std::string_view value) {
  const std::string& path = gShell.iniFileName;
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  std::string entry(key);
  entry += '=';
  entry += value;
  // The section, and in it the key's line or the place after its last entry.
  const std::string wanted = SectionKey(section);
  size_t header = lines.size();
  for (size_t i = 0; i < lines.size() && header == lines.size(); ++i)
    if (EqualsNoCase(HeaderName(lines[i]), wanted)) header = i;
  if (header == lines.size()) {
    if (!lines.empty() && !TrimmedLine(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  } else {
    size_t insertAt = header + 1;
    bool replaced = false;
    for (size_t i = header + 1; i < lines.size(); ++i) {
      const std::string_view text = TrimmedLine(lines[i]);
      if (!text.empty() && text.front() == '[') break;
      if (text.size() > key.size() && text[key.size()] == '=' &&
          EqualsNoCase(text.substr(0, key.size()), key)) {
        lines[i] = entry;
        replaced = true;
        break;
      }
      if (!text.empty()) insertAt = i + 1;
    }
    if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
  }
  std::string content;
  for (const std::string& line : lines) content += line + "\n";
  // In place, as the file may be a link or shared: opened, cut and written.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << content;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace crvn
