/*
 * Works out which part of an input line to complete and finds the file names that may go there.
 * Control runs from the line's characters to a word range, from that word's text to a search
 * pattern, and from the pattern through the filters to the caller's callback. Quotes are dropped
 * when the pattern is made and the search does not put them back, so the text handed to the
 * callback still has to go through QuoteCompletion. The functions keep no state of their own
 * between calls.
 */
#include "shell/editor/completion.h"

#include "platform/child.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "shell/base/ascii.h"
#include "shell/base/paths.h"
#include "shell/editor/edit_text.h"
#include "shell/exec/search.h"
#include "shell/files/findfile.h"
#include "shell/files/wildcard.h"

namespace crvn {

namespace {

// The longest word a completion looks at.
constexpr size_t kWordLimit = 260;

// Control characters end a word too. Quotes are not in the list because FindCompletionWord tracks
// them itself. With '-' as the switch character, "a-b" is split at the dash.
bool IsDelimiter(char32_t c, char32_t switchChar) {
  switch (c) {
    case U' ':
    case U'(':
    case U')':
    case U'|':
    case U'<':
    case U'>':
    case U'\t':
    case U';':
    case U',':
    case U'`':
    case U'+':
    case U'=': return true;
    default: return c < 33 || (c == switchChar && switchChar != U'/');
  }
}

bool NeedsQuotes(std::string_view name) {
  return name.find_first_of(" \t,=+&<>|") != std::string_view::npos;
}

struct AttributeWord {
  std::string_view word;
  uint32_t bit;
};
constexpr AttributeWord kAttributeWords[] = {
    {"dirs", 0x10}, {"rdonly", 0x01}, {"hidden", 0x02}, {"system", 0x04}, {"archive", 0x20},
};

std::string_view Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end + 1 - start);
}

}  // namespace

// Walks left for the start, then right for the end. For "copy a;b" with the cursor at the end,
// start is 5, partStart 7 and end 8: only "b" is completed, though the word is "a;b".
CompletionWord FindCompletionWord(std::u32string_view line, size_t cursor, char32_t switchChar) {
  CompletionWord word;
  cursor = std::min(cursor, line.size());
  size_t i = cursor;
  while (i > 0) {
    const char32_t c = line[i - 1];
    if (c == U'"') {
      if (i == 1 || IsBlankCharacter(line[i - 2])) {
        --i;  // the word begins at its opening quote
        break;
      }
      // A closing quote: the word begins at the quote that opened it.
      size_t open = i - 1;
      while (open > 0 && line[open - 1] != U'"') --open;
      // In `del "a b"` with the cursor at 9 this gives 4, the opening quote, so the blank inside
      // does not cut the word.
      if (open > 0) {
        i = open - 1;
        break;
      }
      // No partner to the left: the quote is stepped over like an ordinary character.
      --i;
      continue;
    }
    if (c == U';') {
      // A doubled ';' is passed over as plain text and starts no list.
      if (i >= 2 && line[i - 2] == U';') {
        i -= 2;
        continue;
      }
      // Walking left, the first single ';' met is the one nearest the cursor; those further left
      // must not move partStart.
      if (!word.list) {
        word.list = true;
        word.partStart = i;
      }
      --i;
      continue;
    }
    if (IsDelimiter(c, switchChar)) break;
    --i;
  }
  word.start = i;
  // The word goes on past the cursor to the next delimiter outside quotes.
  bool quoted = false;
  // An odd number of quotes before the cursor means it stands inside them, so blanks up to the
  // closing quote belong to the word.
  for (size_t k = word.start; k < cursor; ++k)
    if (line[k] == U'"') quoted = !quoted;
  size_t end = cursor;
  // If the word is already past the limit at the cursor, end stays at the cursor. A ';' outside
  // quotes also stops the scan, which leaves later list entries alone.
  while (end < line.size() && end - word.start < kWordLimit) {
    const char32_t c = line[end];
    if (c == U'"') {
      quoted = !quoted;
    } else if (!quoted && IsDelimiter(c, switchChar)) {
      break;
    }
    ++end;
  }
  word.end = end;
  if (!word.list) word.partStart = word.start;
  size_t firstNonBlank = 0;
  while (firstNonBlank < line.size() && IsBlankCharacter(line[firstNonBlank])) ++firstNonBlank;
  // A cursor within the line's leading blanks counts as being at the command too.
  word.firstWord = word.start <= firstNonBlank;
  return word;
}

// "src\ma" gives the pattern "src/ma*" and the directory "src/"; an empty word gives "*" and no
// directory.
CompletionPattern MakeCompletionPattern(std::string_view word) {
  std::string text;
  for (char c : word) {
    if (c == '"') continue;
    text += c == '\\' ? '/' : c;
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  CompletionPattern pattern;
  const size_t slash = text.rfind('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(text)
                                    : std::string_view(text).substr(slash + 1);
  // With a bare '*' appended, ".." would ask for names beginning with two dots instead of the
  // parent's contents. If no full path is found, the typed text is used.
  if (name == "." || name == "..") {
    std::string full = FullPath(text, true).value_or(text);
    if (full.empty() || full.back() != '/') full += '/';
    pattern.pattern = full + "*";
    pattern.directory = full;
    return pattern;
  }
  pattern.pattern = text + "*";
  pattern.directory = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
  // Pattern and directory are replaced together so that matches are named by the directory
  // searched; without a full path both stay as typed.
  if (text.find("...") != std::string::npos) {
    if (std::optional<std::string> full = FullPath(pattern.pattern, true)) {
      pattern.pattern = *full;
      const size_t at = full->rfind('/');
      pattern.directory = at == std::string::npos ? std::string() : full->substr(0, at + 1);
    }
  }
  return pattern;
}

// "my dir/" becomes `"my dir"/`. A name typed after that slash is still found as one word, because
// the walk left jumps from the closing quote to the opening one.
std::string QuoteCompletion(std::string_view name) {
  const bool directory = name.size() > 1 && name.back() == '/';
  const std::string_view body = directory ? name.substr(0, name.size() - 1) : name;
  if (!NeedsQuotes(body)) return std::string(name);
  std::string quoted = "\"";
  quoted += body;
  quoted += '"';
  if (directory) quoted += '/';
  return quoted;
}

// The first entry for the command decides alone. With "type: txt md", "a.txt" passes and "a.exe"
// does not; an entry with no words after its colon refuses everything.
bool CompletionRulesAccept(std::string_view rules, std::string_view command,
                           std::string_view matchName, uint32_t attributes) {
  if (command.empty() || command.size() > 127) return true;
  while (!rules.empty()) {
    const size_t semicolon = rules.find(';');
    const std::string_view entry = rules.substr(0, semicolon);
    rules = semicolon == std::string_view::npos ? std::string_view() : rules.substr(semicolon + 1);
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos || !EqualsNoCase(Trimmed(entry.substr(0, colon)), command))
      continue;
    // Only the text after the last dot counts, so "a.tar.gz" is tested as "gz" and a name without
    // a dot as empty.
    const size_t dot = matchName.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : matchName.substr(dot + 1);
    std::string_view words = entry.substr(colon + 1);
    while (!words.empty()) {
      const size_t start = words.find_first_not_of(" \t");
      if (start == std::string_view::npos) break;
      words.remove_prefix(start);
      const size_t stop = words.find_first_of(" \t");
      const std::string_view word = words.substr(0, stop);
      words = stop == std::string_view::npos ? std::string_view() : words.substr(stop);
      bool attributeWord = false;
      for (const AttributeWord& row : kAttributeWords) {
        if (!EqualsNoCase(word, row.word)) continue;
        attributeWord = true;
        if (attributes & row.bit) return true;
      }
      // An attribute word whose bit is not set is not tried as an extension; the next word gets
      // its turn.
      if (!attributeWord && MatchWildcard(word, extension, false) == 0) return true;
    }
    return false;
  }
  return true;
}

void CompletionMatches(const CompletionPattern& pattern, const CompletionContext& context,
                       const std::function<bool(const CompletionMatch&)>& take) {
  // Hidden and system files are left out, but a name typed with its
  // leading dot asks for the dot files.
  const size_t slash = pattern.pattern.rfind('/');
  const bool dotName = pattern.pattern[slash == std::string::npos ? 0 : slash + 1] == '.';
  const uint32_t flags = uint32_t{platform::kAttrDirectory} |
                         (dotName ? uint32_t{platform::kAttrHidden} : 0u) | FIND_QUIET |
                         FIND_NO_DOTS;
  FileEntry entry;
  std::string search = pattern.pattern;
  for (const std::string* found = FindFile(FindMode::First, search, flags, entry); found;
       found = FindFile(FindMode::Next, search, flags, entry)) {
    const bool directory = entry.IsDirectory();
    // The rules see the bare entry name, without the directory that is put in front below.
    if (!context.command.empty() && !context.rules.empty() &&
        !CompletionRulesAccept(context.rules, context.command, entry.name, entry.Attributes()))
      continue;
    std::string name = pattern.directory + entry.name;
    // For a command, directories are kept whatever appendToDir says, since they can lead to a
    // program. Files must be batch files, have an association or be executable; the last is asked
    // only when the name alone has not settled it.
    if (context.firstWord) {
      if (directory) {
        name += '/';
      } else if (!IsBatchFileName(entry.name) && !AssociationOf(entry.name) &&
                 !platform::KindOfProgramFile(entry.FullName()).executable) {
        continue;
      }
    } else if (directory && context.appendToDir && !context.list) {
      name += '/';
    }
    CompletionMatch match;
    match.directory = directory;
    match.text = std::move(name);
    if (!take(match)) break;
  }
}

}  // namespace crvn
