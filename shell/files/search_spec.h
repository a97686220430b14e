#pragma once
// The pattern a file command gives FindFile for a name in a directory.

#include <string>

namespace crvn {

// `pattern` in `directory`: the directory in quotes, so that a ';' in it
// never starts an include list; the pattern in quotes as well when it was
// typed in them.
inline std::string SearchSpec(const std::string& directory, const std::string& pattern,
                              bool quoted) {
  std::string spec;
  spec.reserve(directory.size() + pattern.size() + 3);
  spec += '"';
  spec += directory;
  if (spec.back() != '/') spec += '/';
  if (!quoted) spec += '"';
  spec += pattern;
  if (quoted) spec += '"';
  return spec;
}

}  // namespace crvn
