#include "shell/files/target_name.h"

namespace crvn {

std::string EditName(std::string_view source, std::string_view pattern) {
  std::string out;
  size_t s = 0;  // the place in the source
  for (size_t p = 0; p < pattern.size(); ++p) {
    const char c = pattern[p];
    if (c == '?') {
      if (s < source.size() && source[s] != '.') out += source[s++];
    } else if (c == '*') {
      // Up to the pattern's next character; where the source lacks it, up to
      // the source's extension when the pattern goes on to one ("*_old.*"
      // makes a.txt a_old.txt), else to the end.
      size_t end = source.size();
      if (p + 1 < pattern.size()) {
        const char next = pattern[p + 1];
        size_t found = next == '.' ? source.rfind('.') : source.find(next, s);
        if (found == std::string_view::npos && pattern.find('.', p + 1) != std::string_view::npos)
          found = source.rfind('.');
        if (found != std::string_view::npos && found >= s) end = found;
      }
      out.append(source.substr(s, end - s));
      s = end;
    } else if (c == '.') {
      // On to the source's extension (its last dot), or past its end.
      const size_t dot = source.rfind('.');
      s = dot == std::string_view::npos || dot < s ? source.size() : dot + 1;
      out += '.';
    } else {
      out += c;
      if (s < source.size() && source[s] != '.') ++s;
    }
  }
  return out;
}

std::string EditTargetName(std::string_view targetPattern, std::string_view sourcePath) {
  const size_t slash = targetPattern.find_last_of('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t sourceSlash = sourcePath.find_last_of('/');
  const std::string_view sourceName =
      sourcePath.substr(sourceSlash == std::string_view::npos ? 0 : sourceSlash + 1);
  std::string target(targetPattern.substr(0, nameStart));
  std::string name = EditName(sourceName, targetPattern.substr(nameStart));
  if (name.size() > 1 && name.back() == '.' && name[name.size() - 2] != '.') name.pop_back();
  if (name == ".") name.clear();
  target += name;
  return target;
}

}  // namespace crvn
