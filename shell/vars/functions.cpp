// The variable functions' one table of names. A row names a function and
// the family it belongs to (function_families.h); a row without a function
// is a name the shell recognises but does not provide, which is answered as
// an unknown name is. The rows are kept in ASCII order of their names, so
// that a call is a binary search; the order, the absence of duplicates and
// the count are checked when the shell is compiled.

#include "shell/vars/functions.h"

#include <algorithm>
#include <iterator>

#include "shell/base/ascii.h"
#include "shell/base/paths.h"
#include "shell/vars/function_families.h"
#include "shell/vars/function_text.h"

namespace crvn {

// Read at each call, not when the table is built, so switching it takes effect with the next call.
bool gFunctionsMayChangeFiles = true;

namespace {

struct FunctionRow {
  std::string_view name;
  VariableFunction function;  // nullptr: recognised, not provided
};

// A new name must go in at its sorted place, and the counts asserted below must be raised with it.
constexpr FunctionRow kFunctions[] = {
    {"ALIAS", strings::Alias},
    {"ALTNAME", nullptr},
    {"ASCII", strings::Ascii},
    {"ATTRIB", files::Attrib},
    {"CDROM", sys::CdRom},
    {"CHAR", strings::Char},
    {"CLIP", sys::Clip},
    {"COMMA", strings::Comma},
    {"CONVERT", strings::Convert},
    {"DATE", dates::Date},
    {"DAY", dates::Day},
    {"DEC", numbers::Dec},
    {"DESCRIPT", files::Descript},
    {"DEVICE", sys::Device},
    {"DISKFREE", sys::DiskFree},
    {"DISKTOTAL", sys::DiskTotal},
    {"DISKUSED", sys::DiskUsed},
    {"DOSMEM", sys::DosMem},
    {"DOW", dates::Dow},
    {"DOWI", dates::Dowi},
    {"DOY", dates::Doy},
    {"EAREAD", files::EaRead},
    {"EAWRITE", files::EaWrite},
    {"EMS", nullptr},
    {"EVAL", numbers::Eval},
    {"EXEC", sys::Exec},
    {"EXECSTR", sys::ExecStr},
    {"EXETYPE", files::ExeType},
    {"EXPAND", files::Expand},
    {"EXT", files::Ext},
    {"EXTENDED", nullptr},
    {"FILEAGE", files::FileAge},
    {"FILECLOSE", handles::FileClose},
    {"FILEDATE", files::FileDate},
    {"FILENAME", files::FileName},
    {"FILEOPEN", handles::FileOpen},
    {"FILEREAD", handles::FileRead},
    {"FILES", files::Files},
    {"FILESEEK", handles::FileSeek},
    {"FILESEEKL", handles::FileSeekL},
    {"FILESIZE", files::FileSize},
    {"FILETIME", files::FileTime},
    {"FILEWRITE", handles::FileWrite},
    {"FILEWRITEB", handles::FileWriteB},
    {"FINDCLOSE", files::FindClose},
    {"FINDFIRST", files::FindFirst},
    {"FINDNEXT", files::FindNext},
    {"FORMAT", strings::Format},
    {"FSTYPE", sys::FsType},
    {"FULL", files::Full},
    {"GETDIR", nullptr},
    {"GETFILE", nullptr},
    {"IF", strings::If},
    {"INC", numbers::Inc},
    {"INDEX", strings::Index},
    {"INIREAD", nullptr},
    {"INIWRITE", nullptr},
    {"INSERT", strings::Insert},
    {"INSTR", strings::Instr},
    {"INT", numbers::Int},
    {"LABEL", sys::Label},
    {"LEFT", strings::Left},
    {"LEN", strings::Len},
    {"LFN", nullptr},
    {"LINE", files::Line},
    {"LINES", files::Lines},
    {"LOWER", strings::Lower},
    {"LPT", nullptr},
    {"MAKEAGE", dates::MakeAge},
    {"MAKEDATE", dates::MakeDate},
    {"MAKETIME", dates::MakeTime},
    {"MASTER", nullptr},
    {"MONTH", dates::Month},
    {"NAME", files::Name},
    {"NUMERIC", strings::Numeric},
    {"PATH", files::Path},
    {"RANDOM", numbers::Random},
    {"READSCR", sys::ReadScr},
    {"READY", sys::Ready},
    {"REMOTE", sys::Remote},
    {"REMOVABLE", sys::Removable},
    {"REPEAT", strings::Repeat},
    {"REPLACE", strings::Replace},
    {"REXX", sys::Rexx},
    {"RIGHT", strings::Right},
    {"SEARCH", files::Search},
    {"SELECT", files::Select},
    {"SFN", nullptr},
    {"STRIP", strings::Strip},
    {"SUBSTR", strings::Substr},
    {"TIME", dates::Time},
    {"TIMER", dates::Timer},
    {"TRIM", strings::Trim},
    {"TRUENAME", nullptr},
    {"UNIQUE", files::Unique},
    {"UPPER", strings::Upper},
    {"WILD", strings::Wild},
    {"WORD", strings::Word},
    {"WORDS", strings::Words},
    {"XMS", nullptr},
    {"YEAR", dates::Year},
};

// Compares neighbours with the same CompareNoCase that the lookup uses, so the order proved here
// is the order the binary search needs. Equal neighbours fail too, which rules out duplicates.
constexpr bool NamesInOrder() {
  for (size_t i = 1; i < std::size(kFunctions); ++i)
    if (CompareNoCase(kFunctions[i - 1].name, kFunctions[i].name) >= 0) return false;
  return true;
}
// Adds the comparison as 0 or 1 for each row.
constexpr size_t CountUnprovided() {
  size_t count = 0;
  for (const FunctionRow& row : kFunctions) count += row.function == nullptr;
  return count;
}
constexpr bool NamesFitTheReference() {
  for (const FunctionRow& row : kFunctions)
    if (row.name.empty() || row.name.size() > 10) return false;
  return true;
}
// A misplaced row would otherwise make the binary search miss names that are in the table, with no
// other sign of it.
static_assert(NamesInOrder(), "the function table must be sorted without duplicates");
static_assert(std::size(kFunctions) == 101 && CountUnprovided() == 13);
static_assert(NamesFitTheReference(), "a function name is 1 to 10 characters");

}  // namespace

int CallVariableFunction(std::string_view name, std::string_view arguments, std::string& result) {
  // Finds the first row not below the name, which for an unknown name is merely its neighbour or
  // the table's end. "DAX" lands on DAY, for example.
  const auto* row = std::lower_bound(
      std::begin(kFunctions), std::end(kFunctions), name,
      [](const FunctionRow& r, std::string_view key) { return CompareNoCase(r.name, key) < 0; });
  // The end test must come first, as the end cannot be dereferenced. Unknown and unprovided names
  // leave result untouched.
  if (row == std::end(kFunctions) || !EqualsNoCase(row->name, name) || row->function == nullptr)
    return kUnknownFunction;
  // The functions count on an empty result: many return 0 without setting it when there is nothing
  // to say, and @EXPAND appends to it.
  result.clear();
  // The limit below is applied whatever the return code, so a function that fails may leave a
  // partial result behind.
  const int rc = row->function(arguments, result);
  if (result.size() > kFunctionResultLimit) {
    // Cut at a character's start: a UTF-8 sequence is never split.
    size_t cut = kFunctionResultLimit;
    // result[cut] is the first byte to be dropped and exists because the result is longer than the
    // limit. While it is a continuation byte the cut moves back, three steps at most, as a
    // sequence has up to four bytes. If the limit falls on the third byte of a sequence, the cut
    // moves back two and drops it whole. In a single-byte page these byte values are characters,
    // so the cut stays.
    if (TextIsUtf8())
      for (int back = 0; back < 3 && cut > 0 && (result[cut] & 0xC0) == 0x80; ++back) --cut;
    result.resize(cut);
  }
  return rc;
}

void CloseFunctionFiles() {
  // Both kinds of state outlive a single call, so input run later in the same process would
  // otherwise find handles or a search left by earlier input.
  handles::CloseAll();
  files::EndFindSearch();
}

// Quotes go before the separators are turned, so that callers can look for '/' alone when they
// take a name apart.
std::string TypedFileName(std::string_view text) {
  std::string name(text);
  StripQuotes(name);
  ForwardSlashes(name);
  return name;
}

// full is written only on success; on false the caller's string keeps what it held.
bool FullFileName(std::string_view text, std::string& full) {
  const std::optional<std::string> path = FullPath(TypedFileName(text), true);
  if (!path) return false;
  full = *path;
  return true;
}

}  // namespace crvn
