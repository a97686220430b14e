/*
 * Holds the one table of function pointers through which the variable functions reach the layers
 * above. Placeholders fills each entry, so calls before SetFunctionServices are answered with a
 * failure or an empty value, not a null call.
 */
#include "shell/vars/function_services.h"

namespace crvn {

namespace {

// What stands in until the interpreter installs the real services: nothing
// is found and nothing matches.
FunctionServices Placeholders() {
  FunctionServices none;
  none.search = [](std::string_view, const FunctionSearchKind&,
                   int&) -> std::unique_ptr<FunctionFileSearch> { return nullptr; };
  // Nonzero means no match, since the matcher answers 0 for a match.
  none.matchWildcard = [](std::string_view, std::string_view) { return 1; };
  none.upper = [](char32_t c) -> char32_t { return c >= U'a' && c <= U'z' ? c - 32 : c; };
  none.description = [](const std::string&) { return std::string(); };
  none.readTextAttribute = [](const std::string&, const std::string&, std::string& value) {
    value.clear();
    return false;
  };
  none.writeTextAttribute = [](const std::string&, const std::string&, std::string_view) {
    return false;
  };
  none.evaluateCondition = [](std::string&) { return -1; };
  return none;
}

FunctionServices gServices = Placeholders();

}  // namespace

// Copies the pointers, so the caller's struct need not outlive the call.
void SetFunctionServices(const FunctionServices& services) { gServices = services; }
const FunctionServices& Services() { return gServices; }

}  // namespace crvn
