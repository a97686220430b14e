// A mouse drag marking text over a full buffer of 500 rows in the window,
// off screen: each iteration is one move of the pointer (the toolkit's mouse
// event into the text area) and the paint it causes, done at once. The time
// of an iteration is the time a frame of the drag takes; a display shows 60
// frames a second, so it must stay well under 16.7 ms.
//   QT_QPA_PLATFORM=offscreen build/bench/selection_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <string>

#include "frontend/qt/window_console.h"
#include "shell/base/frontend.h"
#include "shell/config/options.h"
#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"
#include "shell/stores/stores.h"

namespace crvn {
namespace {

window::WindowConsole& Console() {
  static window::WindowConsole* console = [] {
    InitOptions(*gOptions);
    LoadEnvironment();
    static int argc = 1;
    static char name[] = "selection_bench";
    static char* argv[] = {name, nullptr};
    window::WindowConsole* created = window::CreateWindowConsole(&argc, argv);
    SetFrontEnd(created);
    SetScreenClient(&created->View());
    created->Frame()->resize(900, 600);
    return created;
  }();
  return *console;
}

// 500 rows of text in changing colours, the view at the end.
void FillBuffer() {
  ScreenClear(false);
  std::string line;
  for (int row = 0; row < 500; ++row) {
    line = "\x1b[3" + std::to_string(row % 8) + "m";
    for (int c = 0; c < 79; ++c) line += static_cast<char>('!' + (row + c) % 90);
    line += "\r\n";
    ScreenWrite(line, -1, 0);
  }
  ScreenWrite("\x1b[0m", -1, 0);
  QCoreApplication::processEvents();
}

void Move(QWidget* text, QPoint pixel) {
  QMouseEvent move(QEvent::MouseMove, pixel, text->mapToGlobal(pixel), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(text, &move);
}

// The pointer sweeps up and down the rows shown, the anchor at the top left:
// the marked part grows and shrinks by a row each move, and the rows between
// the old end and the new one are painted.
void DragOverShownRows(benchmark::State& state) {
  window::WindowConsole& console = Console();
  FillBuffer();
  QWidget* text = console.TextArea();
  const QFontMetrics metrics(text->font());
  const int cellHeight = metrics.height(), cellWidth = metrics.horizontalAdvance('M');
  const int rows = text->height() / cellHeight;
  QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  Move(text, QPoint(10, 2));
  int step = 0;
  for (auto _ : state) {
    const int sweep = step % (2 * rows);
    const int row = sweep < rows ? sweep : 2 * rows - sweep - 1;
    Move(text, QPoint((step * 7 % 70) * cellWidth + 1, row * cellHeight + cellHeight / 2));
    // The rows the move marked or unmarked, as the window paints them.
    QCoreApplication::sendPostedEvents(text, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(text->window(), QEvent::UpdateRequest);
    ++step;
  }
  QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DragOverShownRows)->Unit(benchmark::kMillisecond);

// The pointer above the text area: the view scrolls back a row each turn
// and the whole text area is painted again, the mark reaching from the
// buffer's last row to the first one shown.
void DragScrollingBack(benchmark::State& state) {
  window::WindowConsole& console = Console();
  QWidget* text = console.TextArea();
  const QFontMetrics metrics(text->font());
  const int cellHeight = metrics.height();
  FillBuffer();
  const QPoint bottom(200, text->height() - cellHeight / 2);
  QTest::mousePress(text, Qt::LeftButton, Qt::NoModifier, bottom);
  Move(text, bottom + QPoint(8, 0));
  for (auto _ : state) {
    if (console.View().TopRow() == 0) {
      state.PauseTiming();
      console.View().Scroll(ScrollAxis::Vertical, ScrollAction::Position, 500);
      state.ResumeTiming();
    }
    console.View().Scroll(ScrollAxis::Vertical, ScrollAction::LineBack, 0);
    Move(text, QPoint(200, -5));
    text->repaint();
  }
  QTest::mouseRelease(text, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DragScrollingBack)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace crvn

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  crvn::Console();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
