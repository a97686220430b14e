#include "shell/config/inifile.h"

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "shell/base/ascii.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/frontend.h"
#include "shell/base/state.h"
#include "shell/config/options.h"

namespace crvn {

namespace {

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
  bool inside = false;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      std::string name;
      for (char c : line.substr(1, line.find(']') - 1))
        if (c != ' ' && c != '\t') name += c;
      inside = EqualsNoCase(name, section);
      continue;
    }
    const size_t equals = line.find('=');
    if (inside && equals != std::string::npos && equals > 0)
      entries.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
  }
  return entries;
}

}  // namespace crvn
