/*
 * Sends the two library path names to the library path functions and other names to the variable
 * list, for reading and setting alike.
 */
#include "shell/stores/environment.h"

#include "shell/stores/libpath.h"
#include "shell/stores/stores.h"

namespace crvn {

std::optional<std::string> GetEnvironmentValue(std::string_view name) {
  if (const std::optional<LibPathPart> part = LibPathPartOf(name)) return QueryExtLibPath(*part);
  if (const std::optional<std::string_view> value = FindVar(name, Environment()))
    return std::string(*value);
  return std::nullopt;
}

int SetEnvironmentVariable(std::string_view text, VarList& list) {
  const size_t equals = text.find('=');
  // Without '=' the whole text is the name, and a library path part is then set to empty.
  const std::string_view name = text.substr(0, equals);
  if (const std::optional<LibPathPart> part = LibPathPartOf(name.substr(0, 31)))
    return SetExtLibPath(*part, equals == std::string_view::npos ? "" : text.substr(equals + 1));
  return SetVar(text, list);
}

}  // namespace crvn
