#pragma once
// The command log and the history log: appended to after every command (LogOn)
// and every interactive line (HistLogOn). Each write opens the file for
// appending and closes it again, so several shells can share one log.

#include <string>
#include <string_view>

namespace crvn {

// "[date time] command" to the command log.
void LogCommand(std::string_view command);
// The line as typed to the history log.
void LogHistoryLine(std::string_view line);
// The same entries, written whether or not the log is on (LOG text). On
// failure the log is switched off, the error reported, and false returned.
bool WriteCommandLog(std::string_view text);
bool WriteHistoryLog(std::string_view text);

// The files in use: the LogName / HistLogName options, else OS2LOG and
// OS2HLOG in the shell's state directory.
std::string CommandLogName();
std::string HistoryLogName();

}  // namespace crvn
