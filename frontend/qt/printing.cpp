// The print dialog and the pages of a printout.

#include "frontend/qt/printing.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "shell/base/country.h"
#include "shell/console/screen_view.h"
#include "shell/vars/dates.h"
#include "shell/vars/window_bars.h"

namespace crvn::window {

namespace {

// Turns text lines into printed pages. A print source pairs a title with a callback that yields
// the lines; the dialog runs first, and only once it is accepted are the lines fetched, the header
// built and the pages drawn. The text is held as UTF-8 between those steps and becomes a QString
// again just before it is drawn.
constexpr int kPrintPointSize = 10;

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A wide character's second cell prints nothing: the character is in the
// cell before.
std::string ToText(std::u32string_view line) {
  while (!line.empty() && (line.back() == U' ' || line.back() == 0)) line.remove_suffix(1);
  // The trimming comes first, so a blank row ends up as an empty string, not as a missing line.
  std::u32string characters;
  for (const char32_t c : line)
    if (c != kWideContinuation) characters += c;
  return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()))
      .toUtf8()
      .toStdString();
}

}  // namespace

std::vector<std::string> ConsolePrintLines(const ScreenView& view, bool selectionOnly) {
  std::vector<std::string> lines;
  // If the selection has gone by the time the lines are fetched, the whole text up to the cursor
  // is returned instead.
  if (selectionOnly && view.HasSelection()) {
    for (const std::u32string& line : view.SelectedLines()) lines.push_back(ToText(line));
    return lines;
  }
  const ScreenBuffer& screen = view.Screen();
  // The cursor's row is included, so with the cursor on row 0 one line still comes back.
  for (int row = 0; row <= screen.CursorRow(); ++row) {
    const ScreenRowView cells = screen.Row(row);
    lines.push_back(ToText(std::u32string_view(cells.text, static_cast<size_t>(cells.length))));
  }
  return lines;
}

int PrintLines(QPrinter& printer, const std::string& header, const std::vector<std::string>& lines,
               int copies) {
  printer.setDocName(ToQString(header));
  // The copies are laid out as pages below; a printer count above one would multiply them again.
  printer.setCopyCount(1);
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  // A console's lines keep their columns: the desktop's fixed font, at a
  // size the printer's resolution makes.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(kPrintPointSize);
  painter.setFont(font);
  // Measured against the printer, so heights are in its pixels. Screen metrics would squeeze the
  // lines together at a high resolution.
  const QFontMetrics metrics(font, &printer);
  const int lineHeight = std::max(1, metrics.height());
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int linesPerPage = std::max(1, page.height() / lineHeight);
  // Each page is a list of indices into `lines`, so further copies repeat indices and not text.
  const auto pages = PaginateLines(lines.size(), linesPerPage, std::max(1, copies));
  const QString headerText = ToQString(header);
  int printed = 0;
  for (const std::vector<size_t>& pageLines : pages) {
    // The painter starts on a first page of its own; a new one is needed only between pages.
    if (printed > 0) printer.newPage();
    // drawText takes the baseline, so the first line starts one ascent below the top edge.
    int y = metrics.ascent();
    painter.drawText(0, y, headerText);
    y += 2 * lineHeight;  // the header and a blank line
    for (size_t index : pageLines) {
      // An empty line draws nothing but still takes up its height.
      if (!lines[index].empty()) painter.drawText(0, y, ToQString(lines[index]));
      y += lineHeight;
    }
    ++printed;
    // The window stays drawn while a long printout is made; what the user
    // types waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  painter.end();
  return printed;
}

bool OpenPrintDialog(QWidget* parent, const PrintSource& source) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QObject::tr("Print"));
  dialog.setMinMax(1, 99);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, source.hasSelection);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (source.hasSelection) printer.setPrintRange(QPrinter::Selection);
  if (dialog.exec() != QDialog::Accepted) return false;
  const bool selectionOnly = printer.printRange() == QPrinter::Selection && source.hasSelection;
  // Read before PrintLines, which sets the printer's own count to one.
  const int copies = std::clamp(printer.copyCount(), 1, 99);
  // Made once per printout, so every page and copy carries the same time.
  const std::string header = PrintHeader(source.title.toUtf8().toStdString(), FormatLongDate(1),
                                         FormatTime(gCountry.twelveHour ? 0 : 1));
  return PrintLines(printer, header, source.lines(selectionOnly), copies) > 0;
}

PrintSource ConsolePrintSource(const ScreenView& view, const QString& title) {
  PrintSource source;
  source.title = title;
  source.hasSelection = view.HasSelection();
  // The callback holds a reference: `view` must outlive the returned source. `hasSelection`, by
  // contrast, is fixed here.
  source.lines = [&view](bool selectionOnly) { return ConsolePrintLines(view, selectionOnly); };
  return source;
}

}  // namespace crvn::window
