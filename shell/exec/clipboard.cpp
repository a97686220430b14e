/*
 * Moves text between the clipboard and anonymous files, so that a command can read or write the
 * clipboard through an ordinary handle. A front end with its own clipboard is asked first;
 * otherwise a desktop helper program does the transfer. Input is filled before its handle is
 * returned, while output reaches the clipboard only when ClipboardFromHandle is called on the
 * handle from OpenClipboardOutput, after the writing is done.
 */
#include "shell/exec/clipboard.h"

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/exec/programs.h"
#include "shell/stores/environment.h"

namespace crvn {

namespace {

// The desktop's clipboard programs, by the display variable that says which
// desktop the shell runs on.
struct ClipboardTool {
  const char* display;
  std::vector<std::string> paste;  // prints the clipboard's text; fails when empty
  std::vector<std::string> copy;   // takes the new text on its standard input
};

// Order matters: with both variables set, the first entry is taken if its paste program is found,
// otherwise the second is tried.
const ClipboardTool kTools[] = {
    {"WAYLAND_DISPLAY", {"wl-paste", "--no-newline", "--type", "text"}, {"wl-copy"}},
    {"DISPLAY",
     {"xclip", "-selection", "clipboard", "-o"},
     {"xclip", "-selection", "clipboard", "-i"}},
};

const ClipboardTool* FindTool() {
  for (const ClipboardTool& tool : kTools) {
    const std::optional<std::string> display = GetEnvironmentValue(tool.display);
    if (display && !display->empty() && !FindProgram(tool.paste[0]).empty()) return &tool;
  }
  return nullptr;
}

enum class Fill { Text, Empty, Unavailable };

// Writes the clipboard's text into the file open on fd (which is empty).
Fill FillFromClipboard(int fd) {
  FrontEnd& frontEnd = ActiveFrontEnd();
  if (frontEnd.HasOwnClipboard()) {
    std::string text;
    if (!frontEnd.ReadClipboard(text)) return Fill::Empty;
    platform::WriteAll(fd, text);
    return Fill::Text;
  }
  const ClipboardTool* tool = FindTool();
  if (!tool) return Fill::Unavailable;
  const int null = platform::OpenTarget("/dev/null", platform::TargetMode::Truncate);
  const int code = RunHelperProgram(tool->paste, null, fd, null);
  if (null >= 0) platform::CloseHandle(null);
  if (code < 0) return Fill::Unavailable;
  // A helper that ran but failed, say with code 1, counts as an empty clipboard; only a negative
  // code means unavailable.
  if (code != 0) {
    platform::Rewind(fd);
    return Fill::Empty;
  }
  return Fill::Text;
}

// Reports its own failure, so callers just return -1 without a second message.
int CreateTransferFile(const char* prefix) {
  const int fd = platform::CreateAnonymousFile(prefix);
  if (fd < 0) ReportError(kMsgClipboardInUse);
  return fd;
}

}  // namespace

int OpenClipboardInput() {
  const int fd = CreateTransferFile("CLIP_IN.HVS");
  if (fd < 0) return -1;
  const Fill fill = FillFromClipboard(fd);
  if (fill != Fill::Text) {
    platform::CloseHandle(fd);
    ReportError(fill == Fill::Empty ? kMsgClipboardEmpty : kMsgClipboardInUse);
    return -1;
  }
  platform::Rewind(fd);
  return fd;
}

// Reports no error itself: the result tells the caller what happened, which is why
// CreateTransferFile is not used here.
ClipboardRead ReadClipboardText(std::string& text) {
  text.clear();
  const int fd = platform::CreateAnonymousFile("CLIP_IN.HVS");
  if (fd < 0) return ClipboardRead::Unavailable;
  const Fill fill = FillFromClipboard(fd);
  const bool read = fill == Fill::Text && platform::ReadWholeFile(fd, text);
  platform::CloseHandle(fd);
  if (fill == Fill::Unavailable) return ClipboardRead::Unavailable;
  return read ? ClipboardRead::Text : ClipboardRead::Empty;
}

int OpenClipboardOutput(bool append) {
  // Checked before any output is produced, so a missing clipboard stops the command early.
  if (!ActiveFrontEnd().HasOwnClipboard() && !FindTool()) {
    ReportError(kMsgClipboardInUse);
    return -1;
  }
  const int fd = CreateTransferFile("CLIP_OUT.HVS");
  if (fd < 0) return -1;
  // An empty clipboard is fine when appending: the output then simply starts at the beginning.
  if (append && FillFromClipboard(fd) == Fill::Unavailable) {
    platform::CloseHandle(fd);
    ReportError(kMsgClipboardInUse);
    return -1;
  }
  return fd;
}

// Leaves fd open on every path; closing it stays with the caller.
int ClipboardFromHandle(int fd) {
  FrontEnd& frontEnd = ActiveFrontEnd();
  if (frontEnd.HasOwnClipboard()) {
    std::string text;
    platform::ReadWholeFile(fd, text);
    return frontEnd.WriteClipboard(text) ? 0 : ReportError(kMsgClipboardInUse);
  }
  const ClipboardTool* tool = FindTool();
  if (!tool) return ReportError(kMsgClipboardInUse);
  // The handle stands where writing ended, and the helper would read nothing from there.
  platform::Rewind(fd);
  const int null = platform::OpenTarget("/dev/null", platform::TargetMode::Truncate);
  const int code = RunHelperProgram(tool->copy, fd, null, null);
  if (null >= 0) platform::CloseHandle(null);
  return code == 0 ? 0 : ReportError(kMsgClipboardInUse);
}

}  // namespace crvn
