// The window front end, off screen: keys typed into the text area reach the
// input line and the screen buffer, resizing changes the visible cells,
// Ctrl+C turns into a break at the next pump, the wheel scrolls, and the
// clipboard device uses the window's clipboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/io.h"
#include "platform/qt/window_console.h"
#include "shell/config/options.h"
#include "shell/console/screen_buffer.h"
#include "shell/core/brk.h"
#include "shell/core/clipboard.h"
#include "shell/core/execute.h"
#include "shell/core/state.h"
#include "shell/editor/keys.h"
#include "shell/stores/stores.h"

namespace crvn {
namespace {

// One window for the whole program: the toolkit allows one application.
window::WindowConsole& Console() {
  static window::WindowConsole* console = [] {
    InitOptions(*gOptions);
    LoadEnvironment();
    static int argc = 1;
    static char name[] = "window_test";
    static char* argv[] = {name, nullptr};
    window::WindowConsole* created = window::CreateWindowConsole(&argc, argv);
    SetFrontEnd(created);
    SetScreenClient(created);
    return created;
  }();
  return *console;
}

std::string RowText(int row) {
  const ScreenRowView view = TheScreen().Row(row);
  std::string text;
  for (int i = 0; i < view.length; ++i) text += static_cast<char>(view.text[i]);
  return text;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(&Console(), nullptr);
    ScreenClear(false);
    ClearKeyBuffer();
    Settle();
    gShell.BreakState = 0;  // an earlier test's break is over
  }
};

struct TypingCase {
  const char* name;
  std::vector<std::string> typed;  // "\b" is Backspace
  std::string expected;
};

TEST_F(WindowTest, TypedLineIsReadAndEchoed) {
  const TypingCase cases[] = {
      {"plain", {"echo hello"}, "echo hello"},
      {"backspace erases", {"echo hellx", "\b", "o"}, "echo hello"},
      {"backspace on an empty line", {"\b", "dir"}, "dir"},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenClear(false);
    QWidget* text = Console().TextArea();
    QTimer::singleShot(0, text, [&] {
      for (const std::string& part : c.typed) {
        if (part == "\b")
          QTest::keyClick(text, Qt::Key_Backspace);
        else
          QTest::keyClicks(text, QString::fromStdString(part));
      }
      QTest::keyClick(text, Qt::Key_Return);
    });
    std::string line;
    const size_t consumed = Console().ReadConsoleLine(line, 255);
    EXPECT_EQ(line, c.expected);
    EXPECT_EQ(consumed, c.expected.size() + 1);
    // The echo stays on the row the line was typed on; Enter moved on.
    EXPECT_EQ(RowText(0), c.expected);
    EXPECT_EQ(TheScreen().CursorRow(), 1);
  }
}

TEST_F(WindowTest, ResizingChangesTheVisibleCells) {
  QWidget* frame = Console().Frame();
  QWidget* text = Console().TextArea();
  const QFontMetrics metrics(text->font());
  const int cellWidth = metrics.horizontalAdvance(QLatin1Char('M'));
  const int cellHeight = metrics.height();
  const QSize sizes[] = {{800, 500}, {420, 260}, {1000, 700}};
  int previousRows = -1;
  for (const QSize& size : sizes) {
    frame->resize(size);
    Settle();
    const int rows = ScreenLastVisibleRow() + 1;
    const int columns = TheScreen().VisibleColumns();
    EXPECT_NE(rows, previousRows);
    // Whole cells only, and as many as fit.
    EXPECT_LE(rows * cellHeight, text->height());
    EXPECT_GT((rows + 1) * cellHeight, text->height());
    EXPECT_LE(columns * cellWidth, text->width());
    EXPECT_GT((columns + 1) * cellWidth, text->width() - 2);
    EXPECT_EQ(Console().ConsoleRows(), rows);
    EXPECT_EQ(Console().ConsoleColumns(), columns);
    previousRows = rows;
  }
}

TEST_F(WindowTest, CtrlCBreaksAtTheNextPump) {
  QTest::keyClick(Console().TextArea(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(KeyAvailable());
  bool broke = false;
  try {
    Console().Pump(false);
  } catch (const BreakUnwinding&) {
    broke = true;
  }
  EXPECT_TRUE(broke);
  // The break is taken once.
  EXPECT_NO_THROW(Console().Pump(false));
}

TEST_F(WindowTest, WheelScrollsTheView) {
  for (int i = 0; i < 200; ++i) ScreenWrite("line\r\n", -1, 0);
  Settle();
  const int bottom = TheScreen().TopRow();
  ASSERT_GT(bottom, 0);
  QWidget* text = Console().TextArea();
  const QPointF at(10, 10);
  const auto wheel = [&](int delta) {
    QWheelEvent event(at, text->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(text, &event);
    Settle();
  };
  wheel(120);
  const int up = TheScreen().TopRow();
  EXPECT_LT(up, bottom);
  wheel(-120);
  EXPECT_EQ(TheScreen().TopRow(), bottom);
}

// A command whose output streams into the window still takes Ctrl+C: the
// repaint timer and the keys are served while it writes, and the break ends
// the line long before the loop could finish.
TEST_F(WindowTest, CtrlCEndsLongOutput) {
  QWidget* text = Console().TextArea();
  QTimer::singleShot(200, text, [text] { QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier); });
  const int result = ExecuteLine("for /l %i in (1,1,100000000) do echo line %i", 0);
  EXPECT_EQ(result, 3);
  // Some output arrived before the break, and the loop did not run out.
  bool sawOutput = false, sawEnd = false;
  for (int row = 0; row < TheScreen().CursorRow() + 1; ++row) {
    const std::string line = RowText(row);
    sawOutput = sawOutput || line.starts_with("line ");
    sawEnd = sawEnd || line == "line 100000000";
  }
  EXPECT_TRUE(sawOutput);
  EXPECT_FALSE(sawEnd);
  gShell.BreakState = 0;
}

// The clipboard device in the window goes through the window's clipboard:
// output redirected to CLIP: lands there when the command ends, and input
// from CLIP: reads it back.
TEST_F(WindowTest, ClipboardDeviceUsesTheWindowsClipboard) {
  const int out = OpenClipboardOutput(false);
  ASSERT_GE(out, 0);
  ASSERT_TRUE(platform::WriteAll(out, "first line\nsecond\n"));
  EXPECT_EQ(ClipboardFromHandle(out), 0);
  platform::CloseHandle(out);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "first line\nsecond\n");

  QGuiApplication::clipboard()->setText(QStringLiteral("from the desktop"));
  const int in = OpenClipboardInput();
  ASSERT_GE(in, 0);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(in, text));
  platform::CloseHandle(in);
  EXPECT_EQ(text, "from the desktop");
}

}  // namespace
}  // namespace crvn
