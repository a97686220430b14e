// The window front end, off screen: keys typed into the text area reach the
// input line and the screen buffer, resizing changes the visible cells,
// Ctrl+C turns into a break at the next pump, the wheel scrolls, Ctrl+S holds
// output, the clipboard device uses the window's clipboard, the window state
// places the frame, closing runs the exit file once, what programs write to
// the pseudo-terminal is shown, and a program in the foreground gets the keys
// typed, as the terminal it was told of sends them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/qt/terminal_keys.h"
#include "frontend/qt/window_console.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/brk.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/console/key_buffer.h"
#include "shell/console/keys.h"
#include "shell/console/screen_buffer.h"
#include "shell/exec/clipboard.h"
#include "shell/interp/execute.h"
#include "shell/interp/shell.h"
#include "shell/stores/stores.h"
#include "window_harness.h"

namespace crvn {
namespace {

using windowtest::Console;
using windowtest::RowText;
using windowtest::Settle;
using windowtest::WindowTest;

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
  for (int i = 0; i < 100; ++i) ScreenWrite("line\r\n", -1, 0);
  const QSize sizes[] = {{800, 500}, {420, 260}, {1000, 700}, {1600, 300}};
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
    // The line width is the larger of the window's and ScreenColumns, and
    // the cursor's row stays in view.
    EXPECT_EQ(TheScreen().Width(), std::max(columns, static_cast<int>(gOptions->ScreenColumns)));
    EXPECT_LE(TheScreen().CursorRow() - TheScreen().TopRow(), ScreenLastVisibleRow());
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

// A pump called from inside an event handler (a write that flushes, a
// scroll) never throws the break there: the pump that dispatched the handler
// does, once the handler has returned.
TEST_F(WindowTest, ABreakIsNeverThrownInsideAnEventHandler) {
  bool threwInside = false, ranInside = false;
  QTimer::singleShot(0, Console().TextArea(), [&] {
    ranInside = true;
    Console().RequestBreak();
    try {
      Console().Pump(false);
    } catch (const BreakUnwinding&) {
      threwInside = true;
    }
  });
  bool brokeOutside = false;
  try {
    while (!ranInside) Console().Pump(true);
  } catch (const BreakUnwinding&) {
    brokeOutside = true;
  }
  EXPECT_FALSE(threwInside);
  EXPECT_TRUE(brokeOutside);
  gShell.BreakState = 0;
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

// The scroll bars follow the layout rules (vertical: top row of 0 to the
// cursor row, a page of the visible rows; horizontal: left column of 0 to
// width less the visible columns) and scroll the view.
TEST_F(WindowTest, ScrollBarsShowAndMoveTheView) {
  for (int i = 0; i < 200; ++i) ScreenWrite("line\r\n", -1, 0);
  QTest::qWait(50);  // the bars are set by the repaint timer
  QScrollBar* vertical = nullptr;
  QScrollBar* horizontal = nullptr;
  for (QScrollBar* bar : Console().Frame()->findChildren<QScrollBar*>())
    (bar->orientation() == Qt::Vertical ? vertical : horizontal) = bar;
  ASSERT_TRUE(vertical && horizontal);
  const ScreenBuffer& screen = TheScreen();
  const int rows = ScreenLastVisibleRow() + 1;
  EXPECT_EQ(vertical->maximum(), screen.CursorRow());
  EXPECT_EQ(vertical->pageStep(), rows);
  EXPECT_EQ(vertical->value(), screen.TopRow());
  EXPECT_EQ(horizontal->maximum(), std::max(0, screen.Width() - screen.VisibleColumns()));
  EXPECT_EQ(horizontal->pageStep(), screen.VisibleColumns());
  const int bottom = screen.TopRow();
  vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
  QTest::qWait(50);
  EXPECT_EQ(screen.TopRow(), bottom - (rows - 1)) << "a page is the last visible row";
  EXPECT_EQ(vertical->value(), screen.TopRow());
  // The range ends at the cursor row: at its end the cursor row is the top one.
  vertical->triggerAction(QAbstractSlider::SliderToMaximum);
  QTest::qWait(50);
  EXPECT_EQ(screen.TopRow(), screen.CursorRow());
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

// Ctrl+S holds output: a write waits, the window still serves events, and
// the next key ends the hold without being stored.
TEST_F(WindowTest, CtrlSHoldsOutputUntilTheNextKey) {
  QWidget* text = Console().TextArea();
  QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(ScreenPaused());
  bool writtenWhileHeld = true;
  QTimer::singleShot(100, text, [&] {
    writtenWhileHeld = RowText(0).find("held") != std::string::npos;
    QTest::keyClick(text, Qt::Key_X);
  });
  const auto start = std::chrono::steady_clock::now();
  ScreenWrite("held\r\n", -1, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_FALSE(writtenWhileHeld);
  EXPECT_EQ(RowText(0), "held");
  EXPECT_FALSE(ScreenPaused());
  EXPECT_FALSE(KeyAvailable()) << "the key that ended the hold was stored";
}

// Ctrl+C while output is held breaks the command at once: the "^C" must not
// wait for another key.
TEST_F(WindowTest, CtrlCWhileOutputIsHeldBreaks) {
  QWidget* text = Console().TextArea();
  QTest::keyClick(text, Qt::Key_Pause);
  ASSERT_TRUE(ScreenPaused());
  QTimer::singleShot(50, text, [text] { QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier); });
  // Should the break not end the hold, this key does, and the test fails on time.
  QTimer::singleShot(3000, text, [text] { QTest::keyClick(text, Qt::Key_X); });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ExecuteLine("echo one", 0), 3);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_FALSE(ScreenPaused());
  gShell.BreakState = 0;
}

// WindowState places a new frame: maximised, minimised, or at the window
// position and size of the options.
TEST_F(WindowTest, WindowStatePlacesTheFrame) {
  struct Case {
    uint32_t state;
    Qt::WindowState expected;
  } cases[] = {{1, Qt::WindowMaximized}, {2, Qt::WindowMinimized}, {3, Qt::WindowNoState}};
  const ShellOptions saved = *gOptions;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    gOptions->WindowState = c.state;
    gOptions->WindowX = 40;
    gOptions->WindowY = 30;
    gOptions->WindowWidth = 500;
    gOptions->WindowHeight = 300;
    std::unique_ptr<window::WindowConsole> other(window::CreateWindowConsole(nullptr, nullptr));
    ASSERT_NE(other, nullptr);
    Settle();
    EXPECT_TRUE(other->Frame()->windowState() & c.expected || c.expected == Qt::WindowNoState);
    if (c.state == 3) {
      EXPECT_FALSE(other->Frame()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
      EXPECT_EQ(other->Frame()->geometry(), QRect(40, 30, 500, 300));
    }
  }
  *gOptions = saved;
  SetScreenClient(&Console().View());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Closing the window runs the exit batch file once, also when it says EXIT
// itself, and ends the process with ErrorLevel. Each case runs in a process
// of its own.
TEST(WindowCloseTest, ClosingRunsTheExitFileOnceAndEndsWithErrorLevel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process runs this test again from its start: it must find
  // the parent's directory, not make one of its own.
  std::string dir;
  if (const char* given = std::getenv("CRVN_CLOSE_TEST_DIR")) {
    dir = given;
  } else {
    char name[] = "/tmp/crvn-close-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    setenv("CRVN_CLOSE_TEST_DIR", name, 1);
  }
  struct Case {
    const char* exitFile;
    int exitCode;
  } cases[] = {
      {"", 7},  // ErrorLevel as the close found it
      {"exit 9\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitFile);
    const std::string marker = dir + "/ran";
    std::filesystem::remove(marker);
    std::ofstream(dir + "/CVEXIT.btm") << "@echo off\necho ran>>" << marker << "\n" << c.exitFile;
    EXPECT_EXIT(
        {
          Console();
          gShell.executablePath = dir + "/crvnos2";  // the exit file lies beside it
          gShell.ErrorLevel = 7;
          Console().Frame()->close();
          Console().Pump(false);
          std::_Exit(100);  // the close did not end the shell
        },
        ::testing::ExitedWithCode(c.exitCode), "");
    EXPECT_EQ(ReadFile(marker), "ran\n");
  }
  std::filesystem::remove_all(dir);
  unsetenv("CRVN_CLOSE_TEST_DIR");
}

// With the pseudo-terminal attached, the standard handles are its slave, and
// what a program writes there is in the screen buffer when the program has
// ended, before anything the shell writes after it.
TEST(WindowPtyTest, ProgramOutputOnThePseudoTerminalIsShown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Console();
        if (!Console().AttachConsolePty()) {
          std::fputs("no pseudo-terminal\n", stderr);
          std::_Exit(2);
        }
        if (!Console().IsConsole(1) || !Console().IsConsole(2)) std::_Exit(3);
        ScreenClear(false);
        // What the program wrote is shown before what the shell writes next.
        ExecuteLine("/bin/echo from the program & echo from the shell", 0);
        if (RowText(0) != "from the program") std::_Exit(4);
        if (RowText(1) != "from the shell") std::_Exit(5);
        // Also when the program wrote more than a turn of the event loop takes.
        ScreenClear(false);
        ExecuteLine("/usr/bin/seq 1 200000 & echo from the shell", 0);
        const int last = TheScreen().CursorRow() - 1;
        if (RowText(last) != "from the shell" || RowText(last - 1) != "200000") std::_Exit(6);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A program that floods the pseudo-terminal keeps the window responsive:
// Ctrl+C ends it, and the console still shows what the next program writes.
TEST(WindowPtyTest, CtrlCEndsAProgramFloodingThePseudoTerminal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Console();
        if (!Console().AttachConsolePty()) std::_Exit(2);
        QWidget* text = Console().TextArea();
        QTimer::singleShot(300, text,
                           [text] { QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier); });
        const auto start = std::chrono::steady_clock::now();
        if (ExecuteLine("/usr/bin/seq 1 100000000", 0) != 3) std::_Exit(3);
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) std::_Exit(4);
        gShell.BreakState = 0;
        ScreenClear(false);
        ExecuteLine("/bin/echo still shown", 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
          // The killed program may have left half a line before it.
          for (int row = 0; row <= TheScreen().CursorRow(); ++row)
            if (RowText(row).ends_with("still shown")) std::_Exit(0);
          QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        std::_Exit(5);
      },
      ::testing::ExitedWithCode(0), "");
}

// The bytes a key sends to a program (TERM=ansi where the entry names the
// key, the common forms elsewhere, xterm's modifier numbers).
TEST(TerminalKeys, KeysSendWhatTheTerminalTypeSays) {
  using K = VirtualKey;
  struct Case {
    const char* name;
    WindowKeystroke key;
    std::string bytes;
    bool application = false;
    char control = 0;
  };
  auto key = [](K k, bool shift = false, bool ctrl = false, bool alt = false) {
    WindowKeystroke w;
    w.key = k;
    w.shift = shift;
    w.ctrl = ctrl;
    w.alt = alt;
    return w;
  };
  auto character = [](char32_t c, bool ctrl = false, bool alt = false) {
    WindowKeystroke w;
    w.character = c;
    w.ctrl = ctrl;
    w.alt = alt;
    return w;
  };
  const Case cases[] = {
      {"a letter", character(U'a'), "a"},
      {"a character beyond ASCII, as UTF-8", character(U'\u20ac'), "\xe2\x82\xac"},
      {"Ctrl with a letter", character(U'c', true), "\x03"},
      {"Ctrl+Shift with a letter", character(U'S', true), "\x13"},
      {"Alt with a letter", character(U'x', false, true), "\x1bx"},
      {"Ctrl+Space", character(U' ', true), std::string(1, '\0')},
      {"Ctrl+[ as the toolkit's control character", WindowKeystroke{}, "\x1b", false, '\x1b'},
      {"Enter", key(K::Enter), "\r"},
      {"Backspace: the ansi entry's ^H", key(K::Backspace), "\b"},
      {"Ctrl+Backspace", key(K::Backspace, false, true), "\x7f"},
      {"Tab", key(K::Tab), "\t"},
      {"Shift+Tab", key(K::Tab, true), "\x1b[Z"},
      {"Esc", key(K::Esc), "\x1b"},
      {"Up", key(K::Up), "\x1b[A"},
      {"Left", key(K::Left), "\x1b[D"},
      {"Up in application mode", key(K::Up), "\x1bOA", true},
      {"Ctrl+Up", key(K::Up, false, true), "\x1b[1;5A"},
      {"Shift+Right in application mode", key(K::Right, true), "\x1b[1;2C", true},
      {"Home", key(K::Home), "\x1b[H"},
      {"End", key(K::End), "\x1b[F"},
      {"Ctrl+End", key(K::End, false, true), "\x1b[1;5F"},
      {"Insert: the ansi entry's", key(K::Insert), "\x1b[L"},
      {"Shift+Insert", key(K::Insert, true), "\x1b[2;2~"},
      {"Delete", key(K::Delete), "\x1b[3~"},
      {"Page Up", key(K::PageUp), "\x1b[5~"},
      {"Ctrl+Alt+Page Down", key(K::PageDown, false, true, true), "\x1b[6;7~"},
      {"F1", key(K::F1), "\x1bOP"},
      {"Shift+F4", key(K::F4, true), "\x1b[1;2S"},
      {"F5", key(K::F5), "\x1b[15~"},
      {"F10", key(K::F10), "\x1b[21~"},
      {"Ctrl+F12", key(K::F12, false, true), "\x1b[24;5~"},
      {"a modifier alone", key(K::Shift), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window::TerminalKeyBytes(c.key, c.control, c.application), c.bytes) << c.name;
  // In a single-byte code page a character goes as its byte there.
  ASSERT_TRUE(SetCodePage(kCodePage437));
  EXPECT_EQ(window::TerminalKeyBytes(character(U'\u00e9'), 0, false), "\x82");
  SetCodePage(kCodePageUtf8);
}

// ---- Programs on the pseudo-terminal -------------------------------------------------

// The rows of the screen up to the cursor's, one a line.
std::string ScreenText() {
  std::string text;
  for (int row = 0; row <= TheScreen().CursorRow(); ++row) text += RowText(row) + "\n";
  return text;
}

// A Python program in a file beside the test program (the death test's
// process, which runs the test again, finds the same one); "" when there is
// no python3.
std::string PythonProgram(const std::string& name, const std::string& code) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return {};
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                                     ("window_test_" + name + ".py");
  std::ofstream(path) << code;
  return path.string();
}

// Attaches the pseudo-terminal (in a process of its own: the standard
// handles become its slave) and gives a handle on the standard error the
// process had, for notes on what went wrong.
FILE* AttachPtyKeepingErrors() {
  FILE* errors = fdopen(dup(2), "w");
  Console();
  if (!Console().AttachConsolePty()) {
    std::fputs("no pseudo-terminal\n", errors);
    std::_Exit(2);
  }
  setvbuf(errors, nullptr, _IONBF, 0);
  return errors;
}

// Runs `act` once `ready` holds, looking again at each turn of the event
// loop (the shell's wait for the program runs it).
void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer(context);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, ready, act] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start();
}

// Reads keys with the terminal's line editing, echo and signals off until
// a "q", and prints what it read in hexadecimal. "ready" says its modes are
// set.
constexpr const char* kRawKeyReader = R"(import os, sys, termios
old = termios.tcgetattr(0)
raw = termios.tcgetattr(0)
raw[0] &= ~(termios.IXON | termios.ICRNL)
raw[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)
raw[6][termios.VMIN] = 1
raw[6][termios.VTIME] = 0
termios.tcsetattr(0, termios.TCSANOW, raw)
print("ready", flush=True)
data = b""
while not data.endswith(b"q"):
    data += os.read(0, 64)
termios.tcsetattr(0, termios.TCSANOW, old)
print("read " + data[:-1].hex(), flush=True)
)";

// Keys typed while a program runs in the foreground reach it through the
// pseudo-terminal as the terminal sends them (Ctrl+C and Ctrl+S too, as keys,
// since the program switched signals and flow control off); none is left
// in the shell's key buffer.
[[noreturn]] void TypeKeysForAProgram(const std::string& program) {
  FILE* errors = AttachPtyKeepingErrors();
  ScreenClear(false);
  ClearKeyBuffer();
  QWidget* text = Console().TextArea();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {Qt::Key_A, Qt::NoModifier},         {Qt::Key_Up, Qt::NoModifier},
      {Qt::Key_Up, Qt::ControlModifier},   {Qt::Key_Backtab, Qt::ShiftModifier},
      {Qt::Key_F5, Qt::NoModifier},        {Qt::Key_Delete, Qt::NoModifier},
      {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_C, Qt::ControlModifier},
      {Qt::Key_S, Qt::ControlModifier},    {Qt::Key_Home, Qt::NoModifier},
  };
  WhenReady(
      text,
      [] {
        return Console().ProgramInForeground() && ScreenText().find("ready") != std::string::npos;
      },
      [&] {
        for (const auto& k : keys) QTest::keyClick(text, k.key, k.modifiers);
        // A character beyond ASCII, as the toolkit delivers it.
        QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier,
                           QString::fromUtf8("\xc3\xa9"));
        QApplication::sendEvent(text, &accented);
        QTest::keyClick(text, Qt::Key_Q);
      });
  const int result = ExecuteLine("python3 " + program, 0);
  const std::string expected =
      "read 61"
      "1b5b41"
      "1b5b313b3541"
      "1b5b5a"
      "1b5b31357e"
      "1b5b337e"
      "08"
      "03"
      "13"
      "1b5b48"
      "c3a9";
  if (result != 0 || ScreenText().find(expected) == std::string::npos) {
    std::fprintf(errors, "result %d, screen:\n%s\nexpected %s\n", result, ScreenText().c_str(),
                 expected.c_str());
    std::_Exit(3);
  }
  if (KeyAvailable()) std::_Exit(4);
  // With no program in the foreground keys are the shell's again.
  QTest::keyClick(text, Qt::Key_Z);
  if (!KeyAvailable() || GetKey(1) != 'z') std::_Exit(5);
  std::_Exit(0);
}

TEST(WindowPtyTest, KeysTypedWhileAProgramRunsGoToIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string program = PythonProgram("keys", kRawKeyReader);
  if (program.empty()) GTEST_SKIP() << "no python3";
  EXPECT_EXIT(TypeKeysForAProgram(program), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(program);
}

// A program learns the terminal type and size from its environment and the
// pseudo-terminal, whatever the shell was started with.
[[noreturn]] void ShowTheProgramsTerminal() {
  FILE* errors = AttachPtyKeepingErrors();
  setenv("TERM", "xterm-256color", 1);
  setenv("COLORTERM", "truecolor", 1);
  LoadEnvironment();
  ScreenClear(false);
  ExecuteLine("/bin/sh -c \"echo $TERM/$COLORTERM/$COLUMNS/$LINES; stty size\"", 0);
  const std::string columns = std::to_string(TheScreen().Width());
  const std::string rows = std::to_string(TheScreen().LastVisibleRow() + 1);
  if (RowText(0) != "ansi//" + columns + "/" + rows || RowText(1) != rows + " " + columns) {
    std::fprintf(errors, "screen:\n%s", ScreenText().c_str());
    std::_Exit(3);
  }
  std::_Exit(0);
}

TEST(WindowPtyTest, ProgramsAreToldTheTerminalTypeAndSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShowTheProgramsTerminal(), ::testing::ExitedWithCode(0), "");
}

// What was typed for a program and not read by it is the shell's when the
// program ends, as the shell would have read it without the program.
[[noreturn]] void LeaveKeysUnread(const std::string& program) {
  FILE* errors = AttachPtyKeepingErrors();
  ScreenClear(false);
  ClearKeyBuffer();
  QWidget* text = Console().TextArea();
  WhenReady(
      text,
      [] {
        return Console().ProgramInForeground() && ScreenText().find("ready") != std::string::npos;
      },
      [text] {
        QTest::keyClicks(text, "first");
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, "dir");
        QTest::keyClick(text, Qt::Key_Up);
      });
  ExecuteLine("python3 " + program, 0);
  if (ScreenText().find("got first") == std::string::npos) {
    std::fprintf(errors, "screen:\n%s", ScreenText().c_str());
    std::_Exit(3);
  }
  std::string left;
  while (KeyAvailable()) left += std::to_string(GetKey(1)) + " ";
  // d i r and Up (an extended key: 256 + its scan code).
  if (left != "100 105 114 328 ") {
    std::fprintf(errors, "left in the key buffer: %s\n", left.c_str());
    std::_Exit(4);
  }
  std::_Exit(0);
}

TEST(WindowPtyTest, KeysAProgramDidNotReadReturnToTheShell) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string program = PythonProgram("line", R"(import sys
print("ready", flush=True)
print("got " + sys.stdin.readline().strip(), flush=True)
)");
  if (program.empty()) GTEST_SKIP() << "no python3";
  EXPECT_EXIT(LeaveKeysUnread(program), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(program);
}

// A program's query is answered on its input, and the terminal modes it sets
// and the title it gives end with it: the screen before it comes back, the
// cursor shows, the program's title goes.
[[noreturn]] void RunAProgramWithModes(const std::string& program) {
  FILE* errors = AttachPtyKeepingErrors();
  ScreenClear(false);
  ScreenWrite("before\r\n", -1, 0);
  QWidget* text = Console().TextArea();
  bool titled = false, answered = false;
  WhenReady(
      text, [] { return ScreenText().find("title?") != std::string::npos; },
      [&] {
        titled = Console().Frame()->windowTitle() == "the program";
        answered = ScreenText().find("reply [3;5R") != std::string::npos;
        QTest::keyClick(text, Qt::Key_Return);
      });
  ExecuteLine("python3 " + program, 0);
  if (!titled || !answered) {
    std::fprintf(errors, "titled %d, answered %d, screen:\n%s", titled, answered,
                 ScreenText().c_str());
    std::_Exit(3);
  }
  ScreenWrite("after", -1, 0);
  // (The shell may have set a title of its own for the command since.)
  if (TheScreen().AlternateScreen() || !TheScreen().CursorShown() ||
      ScreenText() != "before\nafter\n" || Console().Frame()->windowTitle() == "the program") {
    std::fprintf(errors, "screen:\n%s\ntitle %s\n", ScreenText().c_str(),
                 Console().Frame()->windowTitle().toStdString().c_str());
    std::_Exit(4);
  }
  std::_Exit(0);
}

TEST(WindowPtyTest, AProgramsQueriesAreAnsweredAndItsModesEndWithIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string program = PythonProgram("modes", R"(import os, sys, termios
old = termios.tcgetattr(0)
raw = termios.tcgetattr(0)
raw[3] &= ~(termios.ICANON | termios.ECHO)
termios.tcsetattr(0, termios.TCSANOW, raw)
sys.stdout.write("\x1b[?1049h\x1b[?25l\x1b]2;the program\x07\x1b[3;5H\x1b[6n")
sys.stdout.flush()
reply = b""
while not reply.endswith(b"R"):
    reply += os.read(0, 16)
termios.tcsetattr(0, termios.TCSANOW, old)
sys.stdout.write("reply " + reply[1:].decode() + "\r\n")
sys.stdout.flush()
print("title?", flush=True)
sys.stdin.readline()
)");
  if (program.empty()) GTEST_SKIP() << "no python3";
  EXPECT_EXIT(RunAProgramWithModes(program), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(program);
}

}  // namespace
}  // namespace crvn
