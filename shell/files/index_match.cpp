#include "shell/files/index_match.h"

#include "shell/base/paths.h"
#include "shell/files/wildcard.h"

namespace crvn {

namespace {

bool HasWildcard(std::string_view text) { return text.find_first_of("*?[") != text.npos; }

}  // namespace

std::vector<std::string> IndexPassPatterns(std::string_view pattern, unsigned fuzzy) {
  std::vector<std::string> passes;
  if (pattern.empty()) return passes;
  if (fuzzy >= 1 || HasWildcard(pattern)) passes.emplace_back(pattern);
  if (fuzzy == 2) passes.push_back(std::string(pattern) + '*');
  if (fuzzy == 3 && pattern[0] != '*') passes.push_back('*' + std::string(pattern) + '*');
  return passes;
}

bool IndexLineMatches(std::string_view pattern, std::string_view line) {
  if (line.empty()) return false;
  if (pattern == "*") return true;
  std::string_view subject;
  if (pattern.find('/') != pattern.npos) {
    subject = pattern[0] == '/' ? line : line.substr(1);
  } else {
    subject = line.substr(line.rfind('/') + 1);
    if (subject.empty()) return false;  // the root has no name
  }
  return MatchWildcard(pattern, subject, true) == 0;
}

std::string_view IndexLineText(std::string_view line) {
  const size_t cut = line.find('\x04');
  if (cut != line.npos) line = line.substr(0, cut);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line[0] != '/' || line.size() > kMaxPathBytes || line.find('\0') != line.npos)
    return {};
  return line;
}

}  // namespace crvn
