#pragma once
// The condition language of IF, IFF, DO WHILE/UNTIL and SWITCH/CASE.

#include <string>

namespace crvn {

// Evaluates the condition at the front of `text`: 1 true, 0 false, -1 a
// syntax error. With `top` a command must follow the condition, and `text`
// is left beginning with it; otherwise the whole text is the condition.
int EvaluateCondition(std::string& text, bool top);

}  // namespace crvn
