#pragma once
// The variable functions, family by family. functions.cpp holds the one
// table of their names; each family lives in a file of its own
// (functions_<family>.cpp). Every function takes the expanded argument text
// and writes its result (at most kFunctionResultLimit characters are kept);
// it returns what CallVariableFunction returns (functions.h).

#include <string>
#include <string_view>

namespace crvn {

// The longest result a function gives: longer ones are cut.
constexpr size_t kFunctionResultLimit = 1023;

using VariableFunction = int (*)(std::string_view arguments, std::string& result);

#define CRVN_FUNCTION(name) int name(std::string_view arguments, std::string& result)

// Strings: functions_string.cpp.
namespace strings {
CRVN_FUNCTION(Alias);
CRVN_FUNCTION(Ascii);
CRVN_FUNCTION(Char);
CRVN_FUNCTION(Comma);
CRVN_FUNCTION(Convert);
CRVN_FUNCTION(Format);
CRVN_FUNCTION(If);
CRVN_FUNCTION(Index);
CRVN_FUNCTION(Insert);
CRVN_FUNCTION(Instr);
CRVN_FUNCTION(Left);
CRVN_FUNCTION(Len);
CRVN_FUNCTION(Lower);
CRVN_FUNCTION(Numeric);
CRVN_FUNCTION(Repeat);
CRVN_FUNCTION(Replace);
CRVN_FUNCTION(Right);
CRVN_FUNCTION(Strip);
CRVN_FUNCTION(Substr);
CRVN_FUNCTION(Trim);
CRVN_FUNCTION(Upper);
CRVN_FUNCTION(Wild);
CRVN_FUNCTION(Word);
CRVN_FUNCTION(Words);
}  // namespace strings

// Numbers: functions_number.cpp.
namespace numbers {
CRVN_FUNCTION(Dec);
CRVN_FUNCTION(Eval);
CRVN_FUNCTION(Inc);
CRVN_FUNCTION(Int);
CRVN_FUNCTION(Random);
}  // namespace numbers

// Dates and times: functions_date.cpp.
namespace dates {
CRVN_FUNCTION(Date);
CRVN_FUNCTION(Day);
CRVN_FUNCTION(Dow);
CRVN_FUNCTION(Dowi);
CRVN_FUNCTION(Doy);
CRVN_FUNCTION(MakeAge);
CRVN_FUNCTION(MakeDate);
CRVN_FUNCTION(MakeTime);
CRVN_FUNCTION(Month);
CRVN_FUNCTION(Time);
CRVN_FUNCTION(Timer);
CRVN_FUNCTION(Year);
}  // namespace dates

// Files and directories: functions_file.cpp (names, selection, stamps) and
// functions_lines.cpp (reading files by lines).
namespace files {
CRVN_FUNCTION(Attrib);
CRVN_FUNCTION(Descript);
CRVN_FUNCTION(EaRead);
CRVN_FUNCTION(EaWrite);
CRVN_FUNCTION(ExeType);
CRVN_FUNCTION(Expand);
CRVN_FUNCTION(Ext);
CRVN_FUNCTION(FileAge);
CRVN_FUNCTION(FileDate);
CRVN_FUNCTION(FileName);
CRVN_FUNCTION(Files);
CRVN_FUNCTION(FileSize);
CRVN_FUNCTION(FileTime);
CRVN_FUNCTION(FindClose);
CRVN_FUNCTION(FindFirst);
CRVN_FUNCTION(FindNext);
CRVN_FUNCTION(Full);
CRVN_FUNCTION(Line);
CRVN_FUNCTION(Lines);
CRVN_FUNCTION(Name);
CRVN_FUNCTION(Path);
CRVN_FUNCTION(Search);
CRVN_FUNCTION(Select);
CRVN_FUNCTION(Unique);
// Ends the search @FINDFIRST keeps.
void EndFindSearch();
}  // namespace files

// Numbered file handles: functions_handle.cpp.
namespace handles {
CRVN_FUNCTION(FileClose);
CRVN_FUNCTION(FileOpen);
CRVN_FUNCTION(FileRead);
CRVN_FUNCTION(FileSeek);
CRVN_FUNCTION(FileSeekL);
CRVN_FUNCTION(FileWrite);
CRVN_FUNCTION(FileWriteB);
// Closes every handle @FILEOPEN gave out.
void CloseAll();
}  // namespace handles

// Disks, the clipboard, the screen, running commands: functions_system.cpp.
namespace sys {
CRVN_FUNCTION(CdRom);
CRVN_FUNCTION(Clip);
CRVN_FUNCTION(Device);
CRVN_FUNCTION(DiskFree);
CRVN_FUNCTION(DiskTotal);
CRVN_FUNCTION(DiskUsed);
CRVN_FUNCTION(DosMem);
CRVN_FUNCTION(Exec);
CRVN_FUNCTION(ExecStr);
CRVN_FUNCTION(FsType);
CRVN_FUNCTION(Label);
CRVN_FUNCTION(ReadScr);
CRVN_FUNCTION(Ready);
CRVN_FUNCTION(Remote);
CRVN_FUNCTION(Removable);
CRVN_FUNCTION(Rexx);
}  // namespace sys

#undef CRVN_FUNCTION

// What the families share.
//
// A file name as typed: the quotes removed, '\' read as '/'.
std::string TypedFileName(std::string_view text);
// The name as a full path; nothing (after no report) when it cannot be made
// one.
bool FullFileName(std::string_view text, std::string& full);

}  // namespace crvn
