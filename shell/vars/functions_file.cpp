// The file and directory functions: parts of names, full names, the
// program search, selecting files (through the file-selection engine, with
// its wildcards and /A: attributes), their attributes, stamps, sizes,
// descriptions and extended attributes, the type of a program, and new
// files of a unique name.
//
// On Linux a name's extension is the text after its last dot, the dots a
// name begins with not counted: ".bashrc" is a name without an extension.
// A missing file gives an empty result wherever the function has nothing
// else to say.

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/child.h"
#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/ascii.h"
#include "shell/base/country.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/exec/programs.h"
#include "shell/exec/search.h"
#include "shell/vars/dates.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_services.h"
#include "shell/vars/function_text.h"
#include "shell/vars/functions.h"

namespace crvn::files {

namespace {

constexpr int kInvalid = platform::kErrorInvalidParameter;
// @EXPAND's names stay below this.
constexpr size_t kExpandLimit = 1022;

// The arguments before and after the first comma (the second empty when
// there is none).
void Split(std::string_view arguments, std::string_view& first, std::string_view& rest) {
  // Unlike SplitAtComma this accepts a missing or empty second part, for functions whose later
  // arguments are optional. With no comma, npos makes first the whole text.
  const size_t comma = FindArgumentComma(arguments);
  first = arguments.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view() : arguments.substr(comma + 1);
}

// The last component of a typed name (quotes removed, '\' read as '/').
std::string NamePart(std::string_view arguments) {
  const std::string name = TypedFileName(arguments);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is the part.
  // "dir/a.txt" and "a.txt" both give "a.txt", and "dir/" gives "".
  const std::string part = name.substr(name.rfind('/') + 1);
  return part == ".." ? std::string() : part;
}

// Where the extension of a name part begins (its dot), or npos.
size_t ExtensionDot(std::string_view name) {
  // Skips the leading dots; a name of dots alone has no extension.
  const size_t start = name.find_first_not_of('.');
  if (start == std::string_view::npos) return std::string_view::npos;
  const size_t dot = name.rfind('.');
  // For ".bashrc" the last dot is at 0 and the name starts at 1, so there is none; for "a.tar.gz"
  // the dot at 5 counts. With no dot at all, npos passes the comparison and is returned as it is.
  return dot > start ? dot : std::string_view::npos;
}

// Which stamp a second argument names: a (last access), c (creation), else
// the last write.
char StampLetter(std::string_view text) {
  text = SkipBlanks(text);
  // Upper-casing and then setting 0x20 folds a letter to lower case, so "A" and "a" both ask for
  // the last access.
  const char c = text.empty() ? 'w' : static_cast<char>(AsciiUpper(text[0]) | 0x20);
  return c == 'a' || c == 'c' ? c : 'w';
}

// Starts a search of the typed pattern made full. 0, or the error: 87 for
// a name that cannot be made full or attribute text that is refused.
int StartSearch(std::string_view typed, const FunctionSearchKind& kind,
                std::unique_ptr<FunctionFileSearch>& search) {
  std::string pattern;
  // Checked before the engine is called, so search is left as it was when the name is refused.
  if (!FullFileName(typed, pattern)) return kInvalid;
  int error = 0;
  search = Services().search(pattern, kind, error);
  // A search that was not started but set no error still yields a nonzero code; callers take 0 to
  // mean that search can be used.
  return search ? 0 : (error != 0 ? error : kInvalid);
}

// The first entry a file argument names: files, directories, hidden ones.
std::unique_ptr<FunctionFileSearch> FirstEntry(std::string_view typed) {
  FunctionSearchKind kind;
  kind.directories = kind.hidden = true;
  std::unique_ptr<FunctionFileSearch> search;
  // An error and an empty search look the same to callers: both give null. Otherwise the search is
  // returned already standing on its first entry, so its attributes and stamps can be read without
  // another Next.
  if (StartSearch(typed, kind, search) != 0 || !search->Next()) return nullptr;
  return search;
}

std::string AttributeLetters(uint32_t attributes) {
  // Each letter has a fixed place and '_' marks one not set: read-only with archive gives "R__A_".
  std::string letters = "_____";
  if (attributes & platform::kAttrReadOnly) letters[0] = 'R';
  if (attributes & platform::kAttrHidden) letters[1] = 'H';
  if (attributes & platform::kAttrSystem) letters[2] = 'S';
  if (attributes & platform::kAttrArchive) letters[3] = 'A';
  if (attributes & platform::kAttrDirectory) letters[4] = 'D';
  return letters;
}

// A name for @EXPAND's list, in double quotes where blanks or separators
// would split it.
void AppendQuotedIfNeeded(std::string& list, const std::string& name) {
  // A name that already starts with a double quote is added without further quotes.
  const bool quote =
      !name.empty() && name[0] != '"' && name.find_first_of(" \t,=+&<>|") != std::string::npos;
  if (quote) list += '"';
  list += name;
  if (quote) list += '"';
}

// The one search of @FINDFIRST and @FINDNEXT, kept between calls.
std::unique_ptr<FunctionFileSearch> gFindSearch;

// The next entry of the kept search. A listing may still hold the name of
// an entry removed since the search began: it is passed over.
int FindStep(std::string& result) {
  // The name goes to result only once the status call succeeds, so a vanished entry leaves no
  // trace in it.
  while (gFindSearch && gFindSearch->Next()) {
    std::string name = gFindSearch->FullName();
    platform::FileStatus status;
    if (platform::StatAt(-1, name.c_str(), status) == 0) {
      result = std::move(name);
      return 0;
    }
  }
  // Reached at the end of the search or when none is open. Dropping it makes later calls answer
  // with an empty result, and @FINDCLOSE then finds nothing to close.
  gFindSearch.reset();
  return 0;
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         EqualsNoCase(name.substr(name.size() - suffix.size()), suffix);
}

// What the first bytes of a DOS or Windows program say: a Windows program
// has a PE header where its DOS header points to one.
const char* DosProgramType(const std::string& path) {
  // A file that cannot be opened gives null, as one without the MZ mark does, and ExeType goes on
  // to its other tests. From here on there is one way out, which closes the handle.
  const int fd = platform::OpenForReading(path);
  if (fd < 0) return nullptr;
  unsigned char header[64] = {};
  const ssize_t got = platform::ReadAt(fd, header, sizeof header, 0);
  const char* type = nullptr;
  if (got >= 2 && header[0] == 'M' && header[1] == 'Z') {
    type = "DOS";
    // The offset of the PE header lies in the last four bytes of this block, so a shorter file
    // stays "DOS".
    if (got == sizeof header) {
      // Little-endian: 80 00 00 00 gives 128. The top byte is widened before its shift, since
      // shifting it as an int could reach the sign bit and give a negative offset.
      const int64_t pe = header[0x3C] | (header[0x3D] << 8) | (header[0x3E] << 16) |
                         (static_cast<int64_t>(header[0x3F]) << 24);
      char signature[4] = {};
      if (platform::ReadAt(fd, signature, 4, pe) == 4 && signature[0] == 'P' &&
          signature[1] == 'E' && signature[2] == 0 && signature[3] == 0)
        type = "WIN";
    }
  }
  platform::CloseHandle(fd);
  return type;
}

}  // namespace

// Without letters the result is the attribute string; with letters it is "1" or "0" for a test
// against them. The letters are read first, so a wrong one is an error even when the file is
// missing.
int Attrib(std::string_view arguments, std::string& result) {
  std::string_view file, rest, letters, partial;
  Split(arguments, file, rest);
  Split(rest, letters, partial);
  uint32_t wanted = 0;
  for (const char c : TrimBlanks(letters)) {
    switch (AsciiUpper(c)) {
      case 'R': wanted |= platform::kAttrReadOnly; break;
      case 'H': wanted |= platform::kAttrHidden; break;
      case 'S': wanted |= platform::kAttrSystem; break;
      case 'D': wanted |= platform::kAttrDirectory; break;
      case 'A': wanted |= platform::kAttrArchive; break;
      // Clears what was gathered so far, and letters after it count again: "RN" asks for no
      // attributes, "NR" for read-only.
      case 'N': wanted = 0; break;
      case '_': break;
      default: return kInvalid;
    }
  }
  const std::unique_ptr<FunctionFileSearch> entry = FirstEntry(file);
  // No such entry: the result stays empty, which differs from the "0" of a failed test.
  if (!entry) return 0;
  // Bits outside this mask are dropped, so that they cannot upset the test for equality below.
  constexpr uint32_t kShown = 0x37;
  const uint32_t attributes = entry->Attributes() & kShown;
  if (TrimBlanks(letters).empty()) {
    result = AttributeLetters(attributes);
  } else {
    const std::string_view p = SkipBlanks(partial);
    // A third argument starting with P asks whether the wanted attributes are among those set;
    // otherwise the two sets must be equal. For a file with R and A, "r" gives "0" and "r,p" gives
    // "1".
    const bool contains = !p.empty() && AsciiUpper(p[0]) == 'P';
    result = (contains ? (attributes & wanted) == wanted : attributes == wanted) ? "1" : "0";
  }
  return 0;
}

int Descript(std::string_view arguments, std::string& result) {
  std::string path;
  // A name that cannot be made full gives an empty result, not an error.
  if (FullFileName(arguments, path)) result = Services().description(path);
  return 0;
}

int EaRead(std::string_view arguments, std::string& result) {
  std::string_view file, name;
  if (!SplitAtComma(arguments, file, name)) return kInvalid;
  std::string path;
  // The value is cleared after a failed read, so nothing the service may have left in it is
  // returned.
  if (FullFileName(file, path) &&
      !Services().readTextAttribute(path, std::string(TrimBlanks(name)), result))
    result.clear();
  return 0;
}

int EaWrite(std::string_view arguments, std::string& result) {
  std::string_view file, rest;
  if (!SplitAtComma(arguments, file, rest)) return kInvalid;
  // Only the comma is required here, so "file,name," is accepted and writes an empty value,
  // whereas SplitAtComma would refuse it.
  const size_t comma = FindArgumentComma(rest);
  if (comma == std::string_view::npos) return kInvalid;
  // Comes after the argument checks, so a malformed call is still answered as an invalid parameter
  // when changes are refused.
  if (!gFunctionsMayChangeFiles) return platform::kErrorAccessDenied;
  std::string path;
  // A failed write is told through the result "0", not as an error. The attribute's name is
  // trimmed, but the value is passed with its blanks.
  const bool written =
      FullFileName(file, path) &&
      Services().writeTextAttribute(path, std::string(TrimBlanks(rest.substr(0, comma))),
                                    rest.substr(comma + 1));
  result = written ? "1" : "0";
  return 0;
}

int ExeType(std::string_view arguments, std::string& result) {
  std::string path;
  if (!FullFileName(arguments, path)) return kInvalid;
  // Goes by the name alone, before the file is looked at, so a missing .bat file also answers
  // "DOS".
  if (EndsWithNoCase(path, ".bat")) {
    result = "DOS";
    return 0;
  }
  const platform::ProgramFileKind kind = platform::KindOfProgramFile(path);
  // The header is read before kind.executable is tested, so a DOS or Windows program is recognised
  // even when it is not marked executable. Only what remains is asked for its ProgramKind.
  if (!kind.exists || !kind.regular) {
    result = "UNKNOWN";
  } else if (const char* dos = DosProgramType(path)) {
    result = dos;
  } else if (!kind.executable) {
    result = "UNKNOWN";
  } else {
    switch (ProgramKindOf(path)) {
      case ProgramKind::WindowSystem: result = "PM"; break;
      case ProgramKind::FullScreen: result = "FS"; break;
      case ProgramKind::Text: result = "AVIO"; break;
    }
  }
  return 0;
}

int Expand(std::string_view arguments, std::string& result) {
  std::string_view pattern, attributes;
  Split(arguments, pattern, attributes);
  FunctionSearchKind kind;
  kind.directories = kind.hidden = true;
  kind.attributes = TrimBlanks(attributes);
  std::unique_ptr<FunctionFileSearch> search;
  // Only a search that cannot be started is an error; a pattern that matches nothing gives an
  // empty list.
  if (const int rc = StartSearch(pattern, kind, search); rc != 0) return rc;
  while (search->Next()) {
    if (!result.empty()) result += ' ';
    AppendQuotedIfNeeded(result, search->FullName());
    // Tested after each name, quotes and blanks included, so the loop stops early on a large
    // directory. A list of exactly 1022 bytes still passes.
    if (result.size() > kExpandLimit) return kMsgCommandLineTooLong;
  }
  return 0;
}

int Ext(std::string_view arguments, std::string& result) {
  const std::string name = NamePart(arguments);
  const size_t dot = ExtensionDot(name);
  // The dot itself is left out and at most 64 bytes are kept. A name ending in its dot gives an
  // empty extension, as dot + 1 is then the length, which substr accepts.
  if (dot != std::string::npos) result = name.substr(dot + 1, 64);
  return 0;
}

int Name(std::string_view arguments, std::string& result) {
  const std::string name = NamePart(arguments);
  // With no extension the count is npos, which keeps the whole name.
  result = name.substr(0, ExtensionDot(name));
  return 0;
}

int FileName(std::string_view arguments, std::string& result) {
  result = NamePart(arguments);
  return 0;
}

int Path(std::string_view arguments, std::string& result) {
  const std::string name = TypedFileName(arguments);
  const size_t slash = name.rfind('/');
  // A trailing ".." is a directory, not a file name, so all of it is path: "a/.." comes back
  // whole. Otherwise the slash is kept, so "/a/b.txt" gives "/a/", and a bare name gives "".
  if (name.substr(slash + 1) == "..") {
    result = name;
  } else if (slash != std::string::npos) {
    result = name.substr(0, slash + 1);
  }
  return 0;
}

int Full(std::string_view arguments, std::string& result) {
  const std::optional<std::string> full = FullPath(arguments, false);
  // A negative result tells the caller that the error has been reported, so it must not report one
  // again.
  if (!full) return -2;
  result = *full;
  return 0;
}

int FileAge(std::string_view arguments, std::string& result) {
  std::string_view file, which;
  Split(arguments, file, which);
  // The date is in the high half, so these numbers order stamps by date first and then by time.
  if (const auto entry = FirstEntry(file))
    result = std::to_string(entry->PackedStamp(StampLetter(which)));
  return 0;
}

int FileDate(std::string_view arguments, std::string& result) {
  std::string_view file, which;
  Split(arguments, file, which);
  const auto entry = FirstEntry(file);
  if (!entry) return 0;
  const uint32_t date = entry->PackedStamp(StampLetter(which)) >> 16;
  // Day in the low five bits, month in the next four, years since 1980 above them: 0x5A21 gives
  // day 1, month 1 and 45, thus 2025.
  result = FormatDate(static_cast<int>((date >> 5) & 15), static_cast<int>(date & 31),
                      static_cast<int>(1980 + (date >> 9)));
  // Puts a zero where FormatDate pads with a blank, so that the date starts with a digit.
  if (!result.empty() && result[0] == ' ') result[0] = '0';
  return 0;
}

int FileTime(std::string_view arguments, std::string& result) {
  std::string_view file, which;
  Split(arguments, file, which);
  const auto entry = FirstEntry(file);
  if (!entry) return 0;
  const uint32_t time = entry->PackedStamp(StampLetter(which)) & 0xFFFF;
  // Hours are the top five bits and minutes the six below: 0x6D40 gives 13 and 42. The low five
  // bits, the seconds, are not shown.
  FormatText(result, "%02u%c%02u", time >> 11, gCountry.timeSeparator, (time >> 5) & 63);
  return 0;
}

int Files(std::string_view arguments, std::string& result) {
  std::string_view pattern, attributes;
  Split(arguments, pattern, attributes);
  attributes = TrimBlanks(attributes);
  FunctionSearchKind kind;
  kind.hidden = true;
  // Exactly a lower-case "n" counts plain files only. It is handled here and not handed to the
  // engine as attribute text; anything else is.
  kind.directories = attributes != "n";
  if (kind.directories) kind.attributes = attributes;
  std::unique_ptr<FunctionFileSearch> search;
  if (const int rc = StartSearch(pattern, kind, search); rc != 0) return rc;
  uint64_t count = 0;
  while (search->Next()) ++count;
  result = std::to_string(count);
  return 0;
}

int FileSize(std::string_view arguments, std::string& result) {
  std::string_view pattern, rest, unitText, allocated;
  Split(arguments, pattern, rest);
  Split(rest, unitText, allocated);
  uint64_t unit = 1;
  bool grouped = false;
  if (!ParseSizeUnit(TrimBlanks(unitText), unit, grouped)) return kInvalid;
  const std::string_view a = SkipBlanks(allocated);
  const bool useAllocated = !a.empty() && (a[0] == 'a' || a[0] == 'A');
  FunctionSearchKind kind;
  // Directories stay out, so only the sizes of files are added up, hidden ones included.
  kind.hidden = true;
  std::unique_ptr<FunctionFileSearch> search;
  if (const int rc = StartSearch(pattern, kind, search); rc != 0) return rc;
  bool any = false;
  uint64_t total = 0;
  while (search->Next()) {
    any = true;
    const uint64_t size = useAllocated ? search->AllocatedSize() : search->Size();
    // Held at the largest value instead of wrapping round to a small total.
    total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
  }
  // Tells "no file matched" apart from files whose sizes add up to 0.
  if (!any) {
    result = "-1";
    return 0;
  }
  // Rounds up: 1025 bytes in units of 1024 give 1 + 1 = 2. Adding unit - 1 before dividing could
  // overflow for a total held at the limit.
  const uint64_t units = total / unit + (total % unit != 0);
  result = FormatCount(units, grouped, gCountry.thousands);
  return 0;
}

int FindFirst(std::string_view arguments, std::string& result) {
  // The old search ends even if the new one cannot be started, so @FINDNEXT never goes on with
  // entries of an earlier pattern.
  gFindSearch.reset();
  std::string_view pattern, attributes;
  Split(arguments, pattern, attributes);
  FunctionSearchKind kind;
  kind.directories = kind.hidden = true;
  kind.attributes = TrimBlanks(attributes);
  if (const int rc = StartSearch(pattern, kind, gFindSearch); rc != 0) return rc;
  return FindStep(result);
}

int FindNext(std::string_view, std::string& result) { return FindStep(result); }

void EndFindSearch() { gFindSearch.reset(); }

int FindClose(std::string_view, std::string& result) {
  // The error number is the text of the result while the call itself succeeds. It also appears
  // after a search has run to its end, because FindStep has dropped it by then.
  result = gFindSearch ? "0" : std::to_string(platform::kErrorInvalidHandle);
  gFindSearch.reset();
  return 0;
}

int Search(std::string_view arguments, std::string& result) {
  std::string_view name, path;
  Split(arguments, name, path);
  const std::string program = TypedFileName(name);
  if (program.empty()) return 0;
  // The comma decides, not the text after it: "prog," searches an empty path, while "prog" leaves
  // the path to SearchExecutable.
  const ProgramSearch found =
      FindArgumentComma(arguments) == std::string_view::npos
          ? SearchExecutable(program)
          : SearchExecutable(program, std::optional<std::string_view>(TrimBlanks(path)));
  result = found.found;
  return 0;
}

int Unique(std::string_view arguments, std::string& result) {
  std::string directory;
  if (TrimBlanks(arguments).empty()) {
    directory = CurrentDir({}, true).value_or(std::string());
    if (directory.empty()) return platform::kErrorPathNotFound;
  } else if (!FullFileName(arguments, directory)) {
    return kInvalid;
  }
  // Must stay ahead of the loop, which creates a file as soon as a name is free.
  if (!gFunctionsMayChangeFiles) return platform::kErrorAccessDenied;
  const platform::LocalTime now = platform::Now();
  std::string stem;
  // Day, hour, minute and second in hexadecimal: the 17th at 14:05:30 with 42 hundredths first
  // tries 110e051e.02a.
  FormatText(stem, "%02x%02x%02x%02x", now.day, now.hour, now.minute, now.second);
  for (int extension = now.hundredths; extension <= 0xFFF; ++extension) {
    std::string name;
    FormatText(name, "%s.%03x", stem, extension);
    for (char& c : name) c = static_cast<char>(IsAsciiLetter(c) ? c | 0x20 : c);  // as C's %x
    std::string path = directory;
    if (JoinPath(path, name) != 0) return platform::kErrorFilenameExcedRange;
    // The file is created here and left in place empty, so the name is already taken when the
    // caller gets it.
    const int fd = platform::OpenTarget(path, platform::TargetMode::TruncateNew);
    if (fd >= 0) {
      platform::CloseHandle(fd);
      result = path;
      return 0;
    }
    // Only a name already in use is worth another extension; any other failure would meet the next
    // name too. errno has to be read before another call can change it.
    if (errno != EEXIST) return platform::Os2ErrorFromErrno(errno);
  }
  // Each extension from the starting hundredths up to fff was in use.
  return platform::kErrorFileExists;
}

}  // namespace crvn::files
