/*
 * Turns the screen buffer into a text file, works out the command line for an editor, and carries
 * the frame's geometry through the INI file. A save goes from the file dialog to a snapshot of
 * title, date, time and lines, then to a detached thread, and its result is posted back to the
 * frame's thread. The place read at start-up uses the same [Frame] keys that are written at the
 * end, so both functions must agree on names and units.
 */
#include "frontend/qt/frame_commands.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

#include "frontend/qt/window_console.h"
#include "shell/base/ascii.h"
#include "shell/base/state.h"
#include "shell/config/inifile.h"
#include "shell/config/options.h"
#include "shell/console/codepage.h"
#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"
#include "shell/console/selection.h"
#include "shell/vars/dates.h"

namespace crvn::window {

namespace {

// The cascade of the frames of shells started from shells.
constexpr int kCascadeRight = 12, kCascadeUp = 9;

// The first entry whose name matches, ignoring case, decides. A missing key and a value that does
// not start with a number both give 0, which is why the caller takes a width or height of 0 as
// absent.
long IniNumber(const std::vector<std::pair<std::string, std::string>>& entries,
               std::string_view key) {
  for (const auto& [name, value] : entries)
    if (EqualsNoCase(name, key)) return std::strtol(value.c_str(), nullptr, 10);
  return 0;
}

}  // namespace

// Title, date and time share the first line: "T", "D" and "H" give "T   D  H", then an empty line.
std::string ScreenFileText(const std::string& title, const std::string& date,
                           const std::string& time, const std::vector<std::string>& lines) {
  std::string text = title + "   " + date + "  " + time + "\n\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> ScreenLines() {
  const ScreenBuffer& screen = TheScreen();
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(screen.CursorRow()) + 1);
  // The cursor's row is included, so a cursor on row 4 gives five lines. A row without text still
  // adds an empty line, which keeps the line index equal to the row number.
  for (int r = 0; r <= screen.CursorRow(); ++r) {
    const ScreenRowView row = screen.Row(r);
    std::string& line = lines.emplace_back();
    for (int i = 0; row.text && i < row.length; ++i)
      if (IsCharacterCell(row.text[i])) AppendUtf8(line, row.text[i] < U' ' ? U' ' : row.text[i]);
    // Without the blanks that fill a row out to the width.
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return lines;
}

void SaveScreenToFile(WindowConsole& console, const std::string& path,
                      std::function<void(bool written)> done) {
  const std::string title = console.Frame()->windowTitle().toStdString();
  // The buffer is read here, on the thread that writes it; the file is
  // written on a thread of its own, so that a slow disk never holds the
  // window.
  std::string text = ScreenFileText(title, FormatLongDate(1), FormatTime(1), ScreenLines());
  QObject* receiver = console.Frame();
  std::thread([path, text = std::move(text), receiver, &console, done = std::move(done)] {
    int error = 0;
    {
      // The inner block closes the file before the result is posted, so `done` never runs while
      // the stream is still open.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out) error = errno ? errno : EIO;
      if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
      // Buffered text may fail only when it reaches the disk, so the flush comes before the
      // stream's state is tested for the last time.
      if (out) out.flush();
      if (!error && !out) error = errno ? errno : EIO;
    }
    // Widgets may be used only on the GUI thread, so the message box and `done` are queued to the
    // frame's thread and not called from here.
    QMetaObject::invokeMethod(
        receiver,
        [path, error, &console, done] {
          if (error) console.ShowMessageBox("Save to File", path + ": " + std::strerror(error));
          if (done) done(error == 0);
        },
        Qt::QueuedConnection);
  }).detach();
}

void SaveToFileCommand(WindowConsole& console) {
  const QString name =
      QFileDialog::getSaveFileName(console.Frame(), QStringLiteral("Save to File"));
  // A cancelled dialog returns an empty name, and nothing is written.
  if (!name.isEmpty()) SaveScreenToFile(console, name.toStdString());
}

std::string EditorCommandLine() {
  std::string editor(gOptions->Text(gOptions->Editor));
  // A variable that is set but empty does not end the search: with no Editor option, VISUAL="" and
  // EDITOR="nano" the result is "*start nano".
  for (const char* name : {"VISUAL", "EDITOR"}) {
    if (!editor.empty()) break;
    if (const char* value = std::getenv(name)) editor = value;
  }
  // START gives a text program (vi, nano) a terminal window of its own and
  // starts a program with windows as it is; the desktop's opener needs
  // neither, and opens the current directory.
  if (editor.empty()) return "*detach xdg-open .";
  return "*start " + editor;
}

bool PlaceFrameFromIni(QWidget* frame) {
  if (gShell.iniFileName.empty()) return false;
  const auto entries = ReadIniSection(gShell.iniFileName, "Frame");
  const long width = IniNumber(entries, "Width"), height = IniNumber(entries, "Height");
  // Tested before the frame is touched, so a false return leaves its place and size as they were.
  if (width <= 0 || height <= 0) return false;
  const long level = static_cast<long>(gOptions->ShellNumber);
  // With XOrigin 100, YOrigin 80 and level 2 the frame goes to 124, 62.
  frame->move(static_cast<int>(IniNumber(entries, "XOrigin") + kCascadeRight * level),
              static_cast<int>(IniNumber(entries, "YOrigin") - kCascadeUp * level));
  frame->resize(static_cast<int>(width), static_cast<int>(height));
  return true;
}

void WriteFrameSettings(QWidget* frame) {
  // Only the shell at level 0 writes, so the shifted places of nested shells never replace the
  // stored origin.
  if (gOptions->ShellNumber != 0) return;
  WriteIniValue("Corvane", "ToolBarOn", gOptions->ToolBarOn ? "Yes" : "No");
  WriteIniValue("Corvane", "StatusBarOn", gOptions->StatusBarOn ? "Yes" : "No");
  // The bar options above are already stored at this point; the tests from here on hold back the
  // geometry alone.
  if (frame->isMinimized() || frame->isMaximized() || frame->x() < 0 || frame->y() < 0) return;
  const QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
  // The virtual geometry spans all the screens of the desktop, so a frame lying across two
  // monitors can still pass. The frame geometry counts the title bar and borders as well.
  if (screen && !screen->virtualGeometry().contains(frame->frameGeometry())) return;
  WriteIniValue("Frame", "XOrigin", std::to_string(frame->x()));
  WriteIniValue("Frame", "YOrigin", std::to_string(frame->y()));
  WriteIniValue("Frame", "Width", std::to_string(frame->width()));
  WriteIniValue("Frame", "Height", std::to_string(frame->height()));
}

}  // namespace crvn::window
