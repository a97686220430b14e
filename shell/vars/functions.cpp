/*
 * Finds a variable function by name in a fixed table, runs it on the argument text and cuts an
 * overlong result to 1023 bytes before the caller gets it, along with the function's own return
 * code.
 */
#include "shell/vars/functions.h"

#include "shell/base/scan.h"
#include "shell/vars/eval.h"

namespace crvn {

namespace {

constexpr size_t kResultLimit = 1023;

using Function = int (*)(std::string_view arguments, std::string& result);

int Eval(std::string_view arguments, std::string& result) {
  // Every evaluation error becomes -2, so the caller does not report it again.
  return EvaluateExpression(arguments, result) == 0 ? 0 : -2;
}

struct FunctionEntry {
  std::string_view name;
  Function function;
};

constexpr FunctionEntry kFunctions[] = {
    {"EVAL", Eval},
};

}  // namespace

int CallVariableFunction(std::string_view name, std::string_view arguments, std::string& result) {
  for (const FunctionEntry& entry : kFunctions) {
    if (!EqualsNoCase(entry.name, name)) continue;
    result.clear();
    const int rc = entry.function(arguments, result);
    if (result.size() > kResultLimit) result.resize(kResultLimit);
    return rc;
  }
  return kUnknownFunction;
}

}  // namespace crvn
