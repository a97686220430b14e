#pragma once
// What the variable functions need of the layers above this one: the
// file-selection engine, its wildcard matcher and upper-casing, the
// descriptions and text extended attributes kept beside files
// (shell/files), and the condition language (shell/batch). The interpreter
// installs them at start-up (InstallInterpreter), as it installs line
// execution (shell/base/interpreter.h); until it has, a search finds
// nothing, nothing matches and every condition is a syntax error.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace crvn {

// One search of the file-selection engine, entry by entry.
class FunctionFileSearch {
 public:
  virtual ~FunctionFileSearch() = default;
  // Steps to the next matching entry; false at the end.
  virtual bool Next() = 0;
  // The entry found last.
  virtual std::string FullName() = 0;
  virtual uint32_t Attributes() = 0;  // platform::FileAttribute bits
  virtual uint64_t Size() = 0;
  virtual uint64_t AllocatedSize() = 0;
  // A stamp packed as the file system packs it: date in the high half, time
  // in the low half. `which` is 'w' (last write), 'a' (last access) or 'c'
  // (creation).
  virtual uint32_t PackedStamp(char which) = 0;
};

// What a search returns besides plain files.
struct FunctionSearchKind {
  bool directories = false;  // directories too (never "." or "..")
  bool hidden = false;       // hidden and system entries too
  // A /A: attribute text ("-d", "rh") the entries must satisfy; empty for none.
  std::string_view attributes;
};

struct FunctionServices {
  // Starts a search of `pattern` (the engine's form: a path and names with
  // wildcards, ';' lists). Nothing with `error` set to 87 for attribute text
  // that the /A: rules refuse. No report is made for a failing search.
  std::unique_ptr<FunctionFileSearch> (*search)(std::string_view pattern,
                                                const FunctionSearchKind& kind,
                                                int& error) = nullptr;
  // The wildcard matcher in its file-name mode: 0 when `name` matches.
  int (*matchWildcard)(std::string_view pattern, std::string_view name) = nullptr;
  // The upper case of a character of the current code page (a code point in
  // UTF-8, a byte value otherwise).
  char32_t (*upper)(char32_t character) = nullptr;
  // The description of the file `path` (a full path); "" when it has none.
  std::string (*description)(const std::string& path) = nullptr;
  // A text extended attribute of `path`: true when it is absent (an empty
  // value) or a text; writing: true on success.
  bool (*readTextAttribute)(const std::string& path, const std::string& name,
                            std::string& value) = nullptr;
  bool (*writeTextAttribute)(const std::string& path, const std::string& name,
                             std::string_view value) = nullptr;
  // The condition at the whole of `text`: 1 true, 0 false, -1 a syntax error.
  int (*evaluateCondition)(std::string& text) = nullptr;
};

void SetFunctionServices(const FunctionServices& services);
const FunctionServices& Services();

}  // namespace crvn
