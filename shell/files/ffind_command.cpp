// FFIND as a command: its switches read into a request, and the findings
// printed to standard output (headers, lines or offsets, the summary),
// paged with /P.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/io.h"
#include "shell/base/arguments.h"
#include "shell/base/ascii.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/state.h"
#include "shell/console/pager.h"
#include "shell/files/dir_listing.h"
#include "shell/files/ffind.h"
#include "shell/files/handlers.h"
#include "shell/files/ranges.h"
#include "shell/files/text_search.h"

namespace crvn {

namespace {

constexpr const char* kFfindUsage =
    "[/A:-rhsda /O:-acdeginrsu /D[\"paths\"] /BCEIKLMPRSV] [/T|X\"text\"] ?...";

// A word of FFIND's switches: a switch by the common rule, or one whose
// quoted value holds slashes (/t"</b>", /d"/srv:/home"), which the common
// rule would take for a path.
bool IsFfindSwitch(std::string_view word) {
  if (IsSwitchWord(word)) return true;
  const size_t quote = word.find('"');
  return quote != std::string_view::npos && quote >= 2 && word[0] == '/' &&
         word.substr(0, quote).find('/', 1) == std::string_view::npos;
}

// The text of /T or /X: in double quotes up to the closing one, otherwise
// the rest of the argument.
std::string TakeText(std::string_view rest) {
  if (!rest.empty() && rest[0] == '"') {
    rest.remove_prefix(1);
    const size_t close = rest.find('"');
    if (close != std::string_view::npos) rest = rest.substr(0, close);
  }
  return std::string(rest);
}

// Drive letters as /D takes them elsewhere ("cd", "c-e", "d:"): letters, '-'
// and ':' and nothing else. Linux has no drives, so they are refused.
bool IsDriveLetters(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!IsAsciiLetter(c) && c != '-' && c != ':') return false;
  return true;
}

// `value` in upper-case hexadecimal, as the formatter's %x shows it.
void AppendHex(std::string& line, uint64_t value) {
  char digits[16];
  size_t count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (count > 0) line += digits[--count];
}

// `value` in decimal, as "%q" shows it (the formatter's cost is felt on
// every line of a long listing).
void AppendDecimal(std::string& line, uint64_t value) {
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) line += digits[--count];
}

// Where the findings go: standard output, in the layout of the command.
class PrintedFindings : public FfindSink {
 public:
  PrintedFindings(uint32_t flags, DirOutput& out) : flags_(flags), out_(out) {}

  bool FileFound(std::string_view name) override {
    out_.Line(name);
    return true;
  }

  bool MatchFound(const FfindMatch& match) override {
    std::string& line = line_;
    line.clear();
    if (match.firstInFile && !(flags_ & kFfindNoHeaders)) {
      out_.EndLine();
      line = "---- ";
      line += match.file;
      out_.Line(line);
      line.clear();
    }
    if (flags_ & kFfindOffsets) {
      // The formatter's numbers of 32 bits would cut an offset past 4 GB.
      FormatText(line, "Offset: %Lq  (", match.offset);
      AppendHex(line, static_cast<uint64_t>(match.offset));
      line += "h)";
    } else {
      // Lines are numbered from 0: a match in the first line is line 0, as
      // FFIND has always numbered them (scripts read these numbers).
      if (match.line >= 0) {
        line += '[';
        AppendDecimal(line, static_cast<uint64_t>(match.line));
        line += "] ";
      }
      AppendShown(line, match.text);
    }
    out_.Line(line);
    return true;
  }

  void Failed(int error, std::string_view name) override {
    out_.Flush();
    if (name.empty())
      ReportError(error);
    else
      ReportError(error, name);
  }

  void Summary(uint64_t lines, uint64_t files) override {
    if (flags_ & (kFfindNoSummary | kFfindBare)) return;
    out_.EndLine();
    std::string line, piece;
    if (flags_ & kFfindText) FormatText(line, "  %Lq %s in", lines, lines == 1 ? "line" : "lines");
    FormatText(piece, " %6Lq %s", files, files == 1 ? "file" : "files");
    line += piece;
    out_.Line(line);
  }

 private:
  // A file or a pipe gets the line's bytes as they are; the console shows
  // control characters as blanks, since a binary file's escapes and
  // backspaces would rewrite the screen.
  void AppendShown(std::string& line, std::string_view text) const {
    if (!out_.console()) {
      line += text;
      return;
    }
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      line += (byte < 0x20 && c != '\t') || byte == 0x7F ? ' ' : c;
    }
  }

  uint32_t flags_;
  DirOutput& out_;
  std::string line_;  // kept: a line per match, without an allocation each
};

class FfindCommand {
 public:
  int Run(std::string text);

 private:
  int ReadSwitch(std::string_view word);
  int Refuse(std::string_view text) {
    ReportError(platform::kErrorInvalidParameter, text);
    return ShowUsage(kFfindUsage);
  }

  FfindRequest request_;
  bool paged_ = false;
};

int FfindCommand::ReadSwitch(std::string_view word) {
  const std::string_view body = word.substr(1);
  for (size_t i = 0; i < body.size(); ++i) {
    // /A, /D, /O, /T and /X take the rest of the word as their value.
    const std::string_view rest = body.substr(i + 1);
    switch (AsciiUpper(body[i])) {
      case 'A': {
        const size_t stopped = ParseAttributeSwitch(rest);
        if (stopped < rest.size()) return Refuse(rest.substr(stopped));
        request_.searchFlags = kDirMaskAfterAttributeSwitch;
        return 0;
      }
      case 'B': request_.flags |= kFfindBare; continue;
      case 'C': request_.flags |= kFfindMatchCase; continue;
      case 'D': {
        request_.flags |= kFfindTrees | kFfindSubdirectories;
        if (rest.empty()) return 0;
        // Paths in place of drive letters, a path list
        // (':' or ';' between them), in double quotes when they hold a '/'.
        const bool quoted = rest[0] == '"';
        std::string list(rest);
        StripQuotes(list);
        if (!quoted && IsDriveLetters(list)) return ReportError(platform::kErrorInvalidDrive, list);
        size_t start = 0;
        while (start <= list.size()) {
          size_t end = list.find_first_of(":;", start);
          if (end == std::string::npos) end = list.size();
          if (end > start) request_.trees.push_back(list.substr(start, end - start));
          start = end + 1;
        }
        return 0;
      }
      case 'E': request_.flags |= kFfindUpperCase; continue;
      case 'I': request_.flags |= kFfindLiteral; continue;
      case 'K': request_.flags |= kFfindNoHeaders; continue;
      case 'L': request_.flags |= kFfindLineNumbers; continue;
      case 'M': request_.flags |= kFfindNoSummary; continue;
      case 'O':
        if (!ParseSortKeys(rest, request_.sortKeys))
          return Refuse(rest.substr(!rest.empty() && rest[0] == ':' ? 1 : 0));
        return 0;
      case 'P': paged_ = true; continue;
      case 'R': request_.flags |= kFfindBackward; continue;
      case 'S': request_.flags |= kFfindSubdirectories; continue;
      case 'V': request_.flags |= kFfindAllMatches; continue;
      case 'T': {
        std::string text = TakeText(rest);
        if (text.empty()) return Refuse(body.substr(i));
        if (text.size() > kFfindTextLimit) return ReportError(kMsgStringTooLong, text);
        request_.text = std::move(text);
        request_.flags = (request_.flags | kFfindText) & ~kFfindHex;
        return 0;
      }
      case 'X': {
        request_.flags |= kFfindOffsets;
        if (rest.empty()) return 0;
        // /XT"text": a text, reported by offsets; /X"hex": bytes.
        const bool hex = AsciiUpper(rest[0]) != 'T';
        std::string text = TakeText(hex ? rest : rest.substr(1));
        if (text.empty()) return Refuse(body.substr(i));
        if (text.size() > kFfindTextLimit) return ReportError(kMsgStringTooLong, text);
        if (hex) {
          size_t at = 0;
          if (!SearchPattern::ParseHex(text, nullptr, &at)) return Refuse(text.substr(at));
        }
        request_.text = std::move(text);
        request_.flags |= kFfindText;
        if (hex)
          request_.flags |= kFfindHex;
        else
          request_.flags &= ~kFfindHex;
        return 0;
      }
      default: return Refuse(body.substr(i));
    }
  }
  return 0;
}

int FfindCommand::Run(std::string text) {
  if (ParseRanges(text, gSharedRanges, false) != 0) return 2;
  std::vector<std::string> words;
  for (int index = 0;; ++index) {
    bool found = false;
    std::string word = GetArgument(text, index, 0, &found);
    if (!found) break;
    words.push_back(std::move(word));
  }
  // The switches come first; from the first word that is none on, the
  // words are the names to search.
  size_t first = 0;
  for (; first < words.size() && IsFfindSwitch(words[first]); ++first)
    if (const int refused = ReadSwitch(words[first]); refused != 0) return refused;
  request_.names.assign(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
  if (request_.names.empty()) {
    // Without a name, standard input when it brings something: a pipe or
    // a redirected file.
    const platform::HandleKind input = platform::KindOf(kStdIn);
    if (input != platform::HandleKind::Pipe && input != platform::HandleKind::File)
      return ShowUsage(kFfindUsage);
  }
  std::optional<ScreenPager> pager;
  if (paged_) pager.emplace(true);
  DirOutput out;
  PrintedFindings findings(request_.flags, out);
  return RunFfind(request_, findings);
}

}  // namespace

int CmdFfind(int, char**) {
  FfindCommand command;
  return command.Run(std::string(CurrentArgumentText()));
}

}  // namespace crvn
