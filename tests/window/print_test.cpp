// Printing the console to a PDF file, read back with pdftotext: the header
// and the blank line atop every page, the lines in order, the pages full but
// the last, each copy on pages of its own; and the lines of a selection.

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <string>

#include "frontend/qt/printing.h"
#include "shell/vars/window_bars.h"
#include "tests/window/window_harness.h"

namespace crvn::windowtest {
namespace {

// Each page's lines as pdftotext gives them; empty when it cannot run.
std::vector<QStringList> PdfPages(const QString& path) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!process.waitForFinished(20000) || process.exitCode() != 0) return {};
  QString text = QString::fromUtf8(process.readAllStandardOutput());
  QStringList pages = text.split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  std::vector<QStringList> result;
  for (const QString& page : pages) {
    QStringList lines = page.split(QLatin1Char('\n'));
    for (QString& line : lines) line = line.simplified();
    result.push_back(lines);
  }
  return result;
}

TEST_F(WindowTest, TheConsolePrintsToAPdfWithAHeaderOnEveryPageAndEachCopyApart) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
  std::string output;
  for (int i = 0; i < 150; ++i) output += "printed line " + std::to_string(i) + "\r\n";
  ScreenWrite(output, -1, 0);
  const std::vector<std::string> lines = window::ConsolePrintLines(Console().View(), false);
  // Up to the cursor's line, which is empty after the last line's end.
  ASSERT_EQ(lines.size(), 151u);
  EXPECT_EQ(lines[0], "printed line 0");
  EXPECT_EQ(lines[149], "printed line 149");

  const QString path = QDir::temp().filePath(QStringLiteral("crvn_print_test.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  const std::string header = PrintHeader("Corvane title", "1-04-27", "13:05:07");
  const int printed = window::PrintLines(printer, header, lines, 2);
  const std::vector<QStringList> pages = PdfPages(path);
  QFile::remove(path);
  ASSERT_EQ(static_cast<int>(pages.size()), printed);
  ASSERT_GE(printed, 4) << "150 lines take more than one page a copy";

  // Every page: the header, then a blank line, then the lines.
  std::vector<QStringList> bodies;
  for (const QStringList& page : pages) {
    ASSERT_GE(page.size(), 3);
    EXPECT_EQ(page[0].toStdString(), QString::fromStdString(header).simplified().toStdString());
    EXPECT_EQ(page[1], QString());
    QStringList body;
    for (qsizetype i = 2; i < page.size(); ++i)
      if (!page[i].isEmpty()) body << page[i];
    bodies.push_back(body);
  }
  // The two copies, each from the first line, pages full but each copy's last.
  size_t next = 0;
  int copyStarts = 0;
  for (size_t p = 0; p < bodies.size(); ++p) {
    if (bodies[p].first() == QStringLiteral("printed line 0")) {
      ++copyStarts;
      next = 0;
    }
    for (const QString& line : bodies[p]) {
      EXPECT_EQ(line, QString::fromStdString("printed line " + std::to_string(next)))
          << "page " << p;
      ++next;
    }
    const bool lastOfCopy = next >= 150;
    if (!lastOfCopy) EXPECT_EQ(bodies[p].size(), bodies[0].size()) << "page " << p;
  }
  EXPECT_EQ(copyStarts, 2);
  EXPECT_EQ(bodies.size() % 2, 0u);
}

TEST_F(WindowTest, ASelectionPrintsItsLinesAlone) {
  ScreenWrite("first\r\nsecond line\r\nthird\r\nfourth\r\n", -1, 0);
  ScreenView& view = Console().View();
  view.SetSelection({1, 0}, {2, 5});
  const std::vector<std::string> lines = window::ConsolePrintLines(view, true);
  view.ClearSelection();
  EXPECT_EQ(lines, (std::vector<std::string>{"second line", "third"}));
  EXPECT_EQ(window::ConsolePrintLines(view, true).size(), 5u) << "no selection: the whole buffer";
}

}  // namespace
}  // namespace crvn::windowtest
