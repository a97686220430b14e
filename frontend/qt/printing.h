#pragma once
// Printing: the print dialog (a printer of the system's print service, or
// printing to a PDF file), and lines of text printed as pages, each page
// opening with a header line (the window's title, the date and the time)
// and a blank line, each copy on pages of its own.
//
// What is printed comes from its owner as lines: the console's screen
// buffer (ConsolePrintLines), later the file viewer's file.

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace crvn {
class ScreenView;
}

namespace crvn::window {

// The console's lines to print: from the first line of the store up to and
// including the cursor's line, or the selection's lines alone. Trailing
// blanks are left out.
std::vector<std::string> ConsolePrintLines(const ScreenView& view, bool selectionOnly);

// Prints `lines` on `printer` (already set up: a printer, or a PDF file) in
// `copies` copies, `header` atop every page. The printer's own copy count is
// left at one. Returns the pages printed; 0 when the printer could not be
// opened, in which case nothing is printed.
int PrintLines(QPrinter& printer, const std::string& header, const std::vector<std::string>& lines,
               int copies);

// What the print dialog prints: whether a selection can be printed, and
// the lines (all of them, or the selection's).
struct PrintSource {
  QString title;
  bool hasSelection = false;
  std::function<std::vector<std::string>(bool selectionOnly)> lines;
};
// The print dialog over `parent`; prints when it is accepted. false when
// cancelled or nothing was printed.
bool OpenPrintDialog(QWidget* parent, const PrintSource& source);
// The console's source: its lines, its selection, the frame's title.
PrintSource ConsolePrintSource(const ScreenView& view, const QString& title);

}  // namespace crvn::window
