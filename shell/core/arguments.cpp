// The argument and switch parsers that handlers share.

#include <string>

#include "platform/errors.h"
#include "shell/config/options.h"
#include "shell/core/commands.h"
#include "shell/core/messages.h"
#include "shell/core/scan.h"
#include "shell/core/state.h"

namespace crvn {

// Splits command text into arguments and takes switches out of it. FindArgument does the scanning
// for the three public functions, numbering arguments from 0 and giving each as a start and an end
// offset. GetArgument works on a copy, while ParseSwitches and TakeSwitchValue erase what they
// accept from the caller's string, so later calls number only what is left. The two hooks may stay
// null and are tested before use.
void (*gResetAttributeSelection)() = nullptr;
int (*gParseAttributeSpec)(std::string_view spec) = nullptr;

namespace {

constexpr size_t kArgumentLimit = 511;

// Finds argument `index` of `text` (which the scan may rewrite: `%=`).
bool FindArgument(std::string& text, int index, uint32_t options, size_t& start, size_t& end) {
  const char switchChar = static_cast<char>(gOptions->SwitchChar);
  const bool commas = !gShell.commaSuppression;
  std::string separators = " \t";
  if (commas) separators += ',';
  // As a separator the switch character also ends the argument before it, so "a/b" splits into "a"
  // and "/b".
  if (!(options & kArgSwitchNotSeparate)) separators += switchChar;
  std::string quotes = (options & kArgDoubleQuoteOnly) ? "\"" : "`\"";
  if (options & kArgBrackets) quotes += '[';
  if (options & kArgParensAndBrackets) quotes += "([";

  size_t position = 0;
  for (int k = 0;; ++k) {
    // Runs of blanks and commas are skipped together, so ",," yields no empty argument.
    while (position < text.size() &&
           (IsBlank(text[position]) || (commas && text[position] == ',')))
      ++position;
    if (position >= text.size()) return false;
    const size_t argumentStart = position;
    // Steps over a leading switch character, which is itself a separator here and would otherwise
    // end the argument at once.
    const size_t scanFrom =
        (text[position] == switchChar && !(options & kArgSwitchNotSeparate)) ? position + 1
                                                                               : position;
    const long found = FindCommandEnd(text, scanFrom, separators.c_str(), quotes);
    if (found < 0) return false;
    if (k == index) {
      start = argumentStart;
      end = static_cast<size_t>(found);
      return true;
    }
    position = static_cast<size_t>(found);
  }
}


// Parses one switch (the argument without its switch character).
int ParseOneSwitch(std::string_view body, std::string_view letters, uint32_t& bits) {
  // The leading '*' occupies position 0, which leaves bit 0 for the "A:" form. With "*PW" the body
  // "pw" sets 2 and 4; with "PW" it sets 1 and 2.
  const bool attributes = !letters.empty() && letters[0] == '*';
  if (attributes && body.size() >= 2 && AsciiUpper(body[0]) == 'A' && body[1] == ':') {
    if (gParseAttributeSpec && gParseAttributeSpec(body.substr(2)) != 0) return 2;
    bits |= 1;
    return 0;
  }
  for (char c : body) {
    // Only the typed character is raised to upper case, so `letters` must hold capitals.
    const size_t position = letters.find(AsciiUpper(c), attributes ? 1 : 0);
    if (position != std::string_view::npos && position < 32) {
      bits |= 1u << position;
    } else if (IsAsciiLetter(c)) {
      ReportError(platform::kErrorInvalidParameter, body);
      return 2;
    } else {
      break;  // a digit, a colon or a sign ends this switch
    }
  }
  return 0;
}

}  // namespace

std::string GetArgument(std::string_view text, int index, uint32_t options, bool* found,
                        size_t* start) {
  std::string work(text);
  size_t first = 0, end = 0;
  const bool ok = FindArgument(work, index, options, first, end);
  if (found) *found = ok;
  if (!ok) return {};
  if (start) *start = first;
  return work.substr(first, std::min(end - first, kArgumentLimit));
}

// Returns 0, or 2 after a bad switch, with the switches before it already erased and their bits
// kept. With `stopAtFirst` the first argument that is not a switch ends the parse.
int ParseSwitches(std::string& text, std::string_view letters, uint32_t& bits, bool stopAtFirst) {
  if (!letters.empty() && letters[0] == '*' && gResetAttributeSelection)
    gResetAttributeSelection();
  bits = 0;
  const char switchChar = static_cast<char>(gOptions->SwitchChar);
  int index = 0;
  while (true) {
    size_t start = 0, end = 0;
    if (!FindArgument(text, index, 0, start, end)) return 0;
    if (text[start] != switchChar) {
      if (stopAtFirst) return 0;
      ++index;
      continue;
    }
    uint32_t found = 0;
    if (ParseOneSwitch(std::string_view(text).substr(start + 1, end - start - 1), letters, found))
      return 2;
    // A switch that sets no bit stays in the text, so the index must move on or the loop would
    // find it forever.
    if (!found) {
      ++index;
      continue;
    }
    bits |= found;
    if (stopAtFirst)
      while (end < text.size() && IsBlank(text[end])) ++end;
    // The index stays put, because the next argument now has this number. "/p foo /w" with "PW"
    // ends as " foo " and bits 3.
    text.erase(start, end - start);
  }
}

bool TakeSwitchValue(std::string& text, char letter, std::string& value, size_t limit) {
  const char switchChar = static_cast<char>(gOptions->SwitchChar);
  for (int index = 0;; ++index) {
    size_t start = 0, end = 0;
    if (!FindArgument(text, index, 0, start, end)) return false;
    // The length test comes before the letter is read, so a bare switch character is passed over.
    if (text[start] != switchChar || end - start < 2 || AsciiUpper(text[start + 1]) != AsciiUpper(letter))
      continue;
    // "/f12" gives "12" and "/f" alone an empty value, still with true. Text beyond `limit` is
    // lost, since the whole argument is erased.
    value = text.substr(start + 2, std::min(end - start - 2, limit));
    text.erase(start, end - start);
    return true;
  }
}

}  // namespace crvn
