// The window's mouse, clipboard and menu, off screen: marking with the first
// and second buttons (the second copies at once), a double click's word,
// Select All, the copy and paste keys (Ctrl+Ins/Shift+Ins and Ctrl+Shift+C/V),
// pastes without their line ends and longer than the key buffer, the Edit
// menu's rules while a line is edited, Cut and the cursor following a click
// in that line, dropped files and colours, Save to File, the entries whose
// part has not come yet, and the frame's place kept in the INI file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/qt/console_edit.h"
#include "frontend/qt/frame_commands.h"
#include "frontend/qt/menus.h"
#include "frontend/qt/window_console.h"
#include "shell/base/state.h"
#include "shell/config/inifile.h"
#include "shell/config/options.h"
#include "shell/console/key_buffer.h"
#include "shell/console/key_codes.h"
#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"
#include "shell/console/selection.h"
#include "shell/editor/editor.h"
#include "window_harness.h"

namespace crvn {
namespace {

using window::MenuAction;
using window::MenuCommand;
using windowtest::Console;
using windowtest::Settle;
using windowtest::WindowTest;

// The widget that the tests send their keys, mouse events and drops to.
QWidget* Text() { return Console().TextArea(); }

// Worked out from the widget's own font, so the pixel positions hold whatever font the machine
// running the tests has.
QSize CellSize() {
  const QFontMetrics metrics(Text()->font());
  return {metrics.horizontalAdvance(QLatin1Char('M')), metrics.height()};
}

// The pixel of the place before `column` on store row `row` (the view at the
// top), a little inside so that it rounds to that place.
QPoint Pixel(int row, int column) {
  // With cells of 8 by 16 pixels and the view at row 0, row 1 and column 6 give x = 6 * 8 + 1 = 49
  // and y = 16 + 8 = 24: just right of the edge before column 6, and halfway down the row.
  const QSize cell = CellSize();
  return {column * cell.width() + 1,
          (row - TheScreen().TopRow()) * cell.height() + cell.height() / 2};
}

// A drag; `quick`: its moves come as one, as the window system joins them.
void Drag(Qt::MouseButton button, ScreenPoint from, ScreenPoint to, bool quick = false) {
  // Equal points send no move at all and so make a plain click. Otherwise a first move of one
  // column starts the drag and a second goes to the end; `quick` leaves out the first, so the drag
  // has to be recognised from one long move.
  QTest::mousePress(Text(), button, Qt::NoModifier, Pixel(from.row, from.column));
  if (!(from == to)) {
    if (!quick) QTest::mouseMove(Text(), Pixel(from.row, from.column + 1));
    QTest::mouseMove(Text(), Pixel(to.row, to.column));
  }
  QTest::mouseRelease(Text(), button, Qt::NoModifier, Pixel(to.row, to.column));
}

// Read from the view's selection and not from the clipboard, so marking and copying can be checked
// apart.
std::string Marked() { return SelectedText(Console().View()); }
std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

// Empties the key buffer and gives its keys as text. GetKey is called only while a key is there,
// so an empty buffer gives an empty string instead of a wait.
std::string TakeTyped() {
  std::string typed;
  while (KeyAvailable()) typed += KeyText(static_cast<int>(GetKey(1)));
  return typed;
}

// Every test starts with the same two lines, nothing marked and a known clipboard. The text stands
// in rows 0 and 1 and the cursor at the start of row 2, and the positions in the tests count on
// that.
class EditTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Console().View().ClearSelection();
    // A text that no test marks: finding it again later shows that nothing was copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The first line filled out with blanks, as an erased line is.
    ScreenWrite("alpha beta gamma\x1b[K\r\ndelta epsilon\r\n", -1, 0);
    Settle();
  }
};

// Columns are places between characters, so 6 to 10 in "alpha beta gamma" is exactly "beta", in
// either direction. The click comes after a case that leaves "epsilon" marked, so it also has to
// remove an old mark. A drag down to row 9 stops at the cursor's empty row and adds no line feed
// to the text.
TEST_F(EditTest, ButtonsMarkAndTheSecondCopies) {
  struct Case {
    const char* fault;
    Qt::MouseButton button;
    ScreenPoint from, to;
    std::string marked;
    std::string clipboard;
    bool quick = false;
  } cases[] = {
      {"the first button marks from the anchor to the pointer",
       Qt::LeftButton,
       {0, 6},
       {0, 10},
       "beta",
       "before"},
      {"a drag backwards marks the same", Qt::LeftButton, {0, 10}, {0, 6}, "beta", "before"},
      {"two lines are joined by a line feed",
       Qt::LeftButton,
       {0, 11},
       {1, 5},
       "gamma\ndelta",
       "before"},
      {"the second button copies when it is let go",
       Qt::RightButton,
       {1, 6},
       {1, 13},
       "epsilon",
       "epsilon"},
      {"a click without a drag marks nothing", Qt::LeftButton, {0, 3}, {0, 3}, "", "before"},
      {"a drag past the written rows ends at the cursor's row",
       Qt::LeftButton,
       {1, 6},
       {9, 4},
       "epsilon",
       "before"},
      {"a quick drag whose moves came as one marks",
       Qt::LeftButton,
       {0, 0},
       {0, 5},
       "alpha",
       "before",
       true},
      {"the blanks at the end of a marked line are left out",
       Qt::LeftButton,
       {0, 11},
       {0, 40},
       "gamma",
       "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Set again for each case, or the "epsilon" copied by the second button would still be there
    // for the cases after it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Drag(c.button, c.from, c.to, c.quick);
    EXPECT_EQ(Marked(), c.marked);
    EXPECT_EQ(Clipboard(), c.clipboard);
  }
}

// The rows and columns here name cells and not places between them: column 8 of the first line is
// the "t" of "beta".
TEST_F(EditTest, DoubleClickMarksTheWord) {
  struct Case {
    const char* fault;
    ScreenPoint cell;
    std::string marked;
  } cases[] = {
      {"inside a word", {0, 8}, "beta"},
      {"on its first letter", {1, 6}, "epsilon"},
      {"on a blank nothing", {0, 5}, ""},
      {"past the line's end nothing", {1, 40}, ""},
  };
  const QSize cell = CellSize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // The middle of the cell is hit, unlike in Pixel, because a double click is about the
    // character under the pointer and a point near an edge could count for its neighbour.
    const QPoint pixel(c.cell.column * cell.width() + cell.width() / 2,
                       c.cell.row * cell.height() + cell.height() / 2);
    QTest::mouseDClick(Text(), Qt::LeftButton, Qt::NoModifier, pixel);
    EXPECT_EQ(Marked(), c.marked);
  }
}

// Ctrl+Ins/Shift+Ins and the desktop's Ctrl+Shift+C/V do the same.
TEST_F(EditTest, KeysSelectAllCopyAndPaste) {
  QTest::keyClick(Text(), Qt::Key_5, Qt::ControlModifier);  // Select All
  EXPECT_EQ(Marked(), "alpha beta gamma\ndelta epsilon");
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // The mark has to outlast a copy, since Select All is not repeated for the second pair of keys
  // or for Copy+Paste at the end.
  for (const Key& copy :
       {Key{"Ctrl+Ins", Qt::Key_Insert, Qt::ControlModifier},
        Key{"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier}}) {
    SCOPED_TRACE(copy.name);
    // Put back before each copy, so the second pair of keys cannot pass on what the first one
    // copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(Text(), copy.key, copy.modifiers);
    EXPECT_EQ(Clipboard(), "alpha beta gamma\ndelta epsilon");
  }
  for (const Key& paste :
       {Key{"Shift+Ins", Qt::Key_Insert, Qt::ShiftModifier},
        Key{"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}}) {
    SCOPED_TRACE(paste.name);
    ClearKeyBuffer();
    // Holds both kinds of line end. Neither may arrive as a key, because an Enter among the pasted
    // text would run the line before the user has seen it.
    QGuiApplication::clipboard()->setText(QStringLiteral("dir\r\nver\n"));
    QTest::keyClick(Text(), paste.key, paste.modifiers);
    EXPECT_EQ(TakeTyped(), "dirver");
  }
  // Copy+Paste types the marked text, its line end left out.
  ClearKeyBuffer();
  // The two lines marked at the start are typed without the line feed between them, which is why
  // "gamma" and "delta" run together.
  QTest::keyClick(Text(), Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(TakeTyped(), "alpha beta gammadelta epsilon");
}

// The key buffer holds 255 entries; a longer paste follows as they are read.
TEST_F(EditTest, PasteLongerThanTheKeyBufferArrivesWhole) {
  std::string text;
  // The alphabet over and over, so a piece that is lost, repeated or out of order in the middle
  // shows in the comparison and not just in the length.
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  QGuiApplication::clipboard()->setText(QString::fromStdString(text + "\n"));
  ClearKeyBuffer();
  Console().Editing().Paste();
  // The loop counts characters and does not ask KeyAvailable, because the buffer can be empty for
  // a moment before the next part of the paste follows.
  std::string typed;
  while (typed.size() < text.size()) typed += KeyText(static_cast<int>(GetKey(1)));
  EXPECT_EQ(typed, text);
  // The line feed at the end of the clipboard must not follow the text as one more key.
  EXPECT_FALSE(KeyAvailable());
}

// Steps run one after the other while the editor reads keys, each once the
// editor has handled what came before.
void RunWhileEditing(std::vector<std::function<void()>> steps, std::string& line) {
  // Shared ownership, as the timers' functions hold the steps and pass them on from one to the
  // next.
  auto queue = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto next = std::make_shared<std::function<void(size_t)>>();
  *next = [queue, next](size_t i) {
    if (i >= queue->size()) return;
    // The next step is scheduled only after the present one has returned, so steps keep their
    // order and do not overlap. The 30 ms between them give the editor time to take in the keys
    // and mouse events just sent.
    QTimer::singleShot(30, Text(), [queue, next, i] {
      (*queue)[i]();
      (*next)(i + 1);
    });
  };
  (*next)(0);
  // Blocks until the line is finished, and the steps run from inside it. The last step therefore
  // has to press Enter, or the call would not return.
  EditCommandLine(line, 1023, 0);
}

// Gives the state of the Edit menu's entries as a user opening it would find them, without a menu
// on the screen that would take over the mouse and the keys.
EditMenuState EditMenuShown() {
  QMenu* edit = nullptr;
  for (QMenu* menu : Console().MenuBar()->findChildren<QMenu*>())
    if (menu->title() == QStringLiteral("&Edit")) edit = menu;
  // The entries are enabled or disabled when the menu is about to show, so their state is read
  // after this signal; before it they may be out of date.
  emit edit->aboutToShow();
  EditMenuState state;
  QMenuBar* bar = Console().MenuBar();
  state.cut = MenuAction(bar, MenuCommand::kCut)->isEnabled();
  state.copy = MenuAction(bar, MenuCommand::kCopy)->isEnabled();
  state.paste = MenuAction(bar, MenuCommand::kPaste)->isEnabled();
  state.del = MenuAction(bar, MenuCommand::kDelete)->isEnabled();
  state.copyPaste = MenuAction(bar, MenuCommand::kCopyPaste)->isEnabled();
  // Closes the pretended showing, after the states have been read, so that the menu gets its two
  // signals as a pair.
  emit edit->aboutToHide();
  return state;
}

}  // namespace

// Printed by a failing comparison.
void PrintTo(const EditMenuState& s, std::ostream* out) {
  *out << "cut " << s.cut << " copy " << s.copy << " paste " << s.paste << " delete " << s.del
       << " copy+paste " << s.copyPaste;
}

namespace {

TEST_F(EditTest, EditMenuRulesAndCutWhileALineIsEdited) {
  // Taken before the editor starts, as the cursor moves with the typing while the mouse positions
  // below need the row of the line.
  const int row = TheScreen().CursorRow();  // the line starts at column 0 of this row
  std::vector<EditMenuState> seen;
  std::string cut;
  std::string line;
  RunWhileEditing({
                      [] {
                        QGuiApplication::clipboard()->clear();
                        QTest::keyClicks(Text(), QStringLiteral("echo hello world"));
                      },
                      [&] { seen.push_back(EditMenuShown()); },
                      [&] {
                        // In "echo hello world" the columns 5 to 10 hold "hello".
                        Drag(Qt::LeftButton, {row, 5}, {row, 10});
                      },
                      [&] { seen.push_back(EditMenuShown()); },
                      [&] {
                        // Leaves "echo  world" with two blanks, at columns 4 and 5.
                        QTest::keyClick(Text(), Qt::Key_Delete, Qt::ControlModifier);  // Cut
                        cut = Clipboard();
                      },
                      [&] {
                        Drag(Qt::LeftButton, {0, 0}, {0, 5});
                      },  // "alpha", above the line
                      [&] { seen.push_back(EditMenuShown()); },
                      [&] {
                        // Column 5 lies between those two blanks, so the X typed next gives "echo
                        // X world".
                        Drag(Qt::LeftButton, {row, 5}, {row, 5});
                      },  // a click between the blanks
                      [] { QTest::keyClicks(Text(), QStringLiteral("X")); },
                      [&] {
                        // "world" now starts at column 7 and the line ends at 12; the mark stops
                        // there although the pointer goes on to 30. The Z then replaces the marked
                        // word, which makes "echo X Z".
                        Drag(Qt::LeftButton, {row, 7}, {row, 30});
                      },  // "world" and past the end
                      [] { QTest::keyClicks(Text(), QStringLiteral("Z")); },
                      [] { QTest::keyClick(Text(), Qt::Key_Return); },
                  },
                  line);
  // Paste is off in `inLine` because marking with the first button copies nothing and the
  // clipboard was cleared. It is on in `outside` because the Cut in between put "hello" there.
  // Copy and Copy+Paste need just a mark, wherever it is.
  const EditMenuState none{}, inLine{true, true, false, true, true},
      outside{false, true, true, false, true};
  // Fatal, since the next lines index the vector.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], none) << "nothing marked, an empty clipboard";
  EXPECT_EQ(seen[1], inLine) << "a mark in the line allows Cut and Delete";
  EXPECT_EQ(seen[2], outside) << "a mark outside the line allows no Cut";
  EXPECT_EQ(cut, "hello");
  EXPECT_EQ(line, "echo X Z");
}

// The line's own selection (Shift with the arrows) is the console's too.
TEST_F(EditTest, KeysMarkInTheLineForTheClipboard) {
  std::string copied, line;
  RunWhileEditing({
                      [] { QTest::keyClicks(Text(), QStringLiteral("echo abcdef")); },
                      [] {
                        // From the end of "echo abcdef", three steps to the left mark "def".
                        for (int i = 0; i < 3; ++i)
                          QTest::keyClick(Text(), Qt::Key_Left, Qt::ShiftModifier);
                      },
                      [&] {
                        QTest::keyClick(Text(), Qt::Key_Insert, Qt::ControlModifier);  // Copy
                        copied = Clipboard();
                      },
                      [] { QTest::keyClick(Text(), Qt::Key_Delete, Qt::ControlModifier); },  // Cut
                      [] { QTest::keyClick(Text(), Qt::Key_Return); },
                  },
                  line);
  EXPECT_EQ(copied, "def");
  EXPECT_EQ(line, "echo abc");
  EXPECT_FALSE(Console().View().HasSelection()) << "the mark goes with the line's";
}

// Dropped files arrive as keys, as if their names had been typed. A blank or an & in a path calls
// for quotes, and names are parted by a single blank with none after the last.
TEST_F(EditTest, DropsAreTyped) {
  struct Case {
    const char* fault;
    std::vector<QUrl> urls;
    bool accepted;
    std::string typed;
  } cases[] = {
      {"a path with a blank is quoted",
       {QUrl::fromLocalFile(QStringLiteral("/srv/My Files/a.txt"))},
       true,
       "\"/srv/My Files/a.txt\""},
      {"several files follow one another",
       {QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/x&y"))},
       true,
       "/tmp/b.txt \"/tmp/x&y\""},
      {"something that is no file here is refused",
       {QUrl(QStringLiteral("https://x.org/a"))},
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ClearKeyBuffer();
    QMimeData data;
    data.setUrls(QList<QUrl>(c.urls.begin(), c.urls.end()));
    // The address is accepted here as well: entering does not yet decide, and the refusal comes
    // with the drop.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Text(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Text(), &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted);
    EXPECT_EQ(TakeTyped(), c.typed);
  }
}

// Points the shell at an INI file of its own for as long as the object lives, so tests that write
// settings leave the user's file alone. The old name comes back even when a failed ASSERT leaves
// the test early.
class TempIni {
 public:
  TempIni()
      : path_(std::filesystem::temp_directory_path() /
              ("edit_test_" + std::to_string(getpid()) + ".ini")) {
    // The old name is kept before it is overwritten, and the process number in the new one keeps
    // test programs running side by side apart.
    saved_ = gShell.iniFileName;
    gShell.iniFileName = path_.string();
  }
  ~TempIni() {
    gShell.iniFileName = saved_;
    std::filesystem::remove(path_);
  }
  // Replaces the whole file and closes it within the statement, so what is written can be read at
  // once.
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  std::string Read() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path path_;
  std::string saved_;
};

// A dropped colour changes the background and leaves the foreground black. The cases build on each
// other: the grey one is refused, and so the green of the case before it has to be there still.
// 0x04, 0x83, 0x02 counts as 0x00, 0x80, 0x00.
TEST_F(EditTest, DroppedColourBecomesTheDefaultColours) {
  TempIni ini;
  ini.Write("[Corvane]\nBatchEcho=Yes\n");
  ScreenSetDefaultColors(0xF0);  // black on bright white
  struct Case {
    const char* fault;
    QColor dropped;
    bool accepted;
    uint32_t background;
  } cases[] = {
      {"one of the sixteen becomes the background", QColor(0x00, 0x00, 0x80), true, 0x000080},
      {"the low bits of a component do not count", QColor(0x04, 0x83, 0x02), true, 0x008000},
      {"a colour that is none of the sixteen is refused", QColor(0x40, 0x40, 0x40), false,
       0x008000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    QMimeData data;
    data.setColorData(c.dropped);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Text(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Text(), &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted);
    EXPECT_EQ(TheScreen().DefaultForeground(), 0x000000u);
    EXPECT_EQ(TheScreen().DefaultBackground(), c.background);
  }
  // The background is in the high four bits and the foreground in the low: green, 2, on black, 0,
  // gives 0x20.
  EXPECT_EQ(gOptions->StdColors, 0x20u);
  // StdColors has to follow BatchEcho directly, so the line that the blue drop wrote must have
  // been replaced by the green one and not joined by it.
  EXPECT_NE(ini.Read().find("BatchEcho=Yes\nStdColors=Black on Green\n"), std::string::npos)
      << ini.Read();
  // The options and the screen's colours are global and are set back for the tests that follow.
  gOptions->StdColors = 0;
  ScreenSetDefaultColors(0);
}

TEST_F(EditTest, SaveToFileWritesTitleDateAndLines) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("edit_test_save_" + std::to_string(getpid()));
  Console().Frame()->setWindowTitle(QStringLiteral("Saved title"));
  bool finished = false, written = false;
  window::SaveScreenToFile(Console(), path.string(), [&](bool ok) {
    finished = true;
    written = ok;
  });
  // The result comes through the callback, so events must run while the test waits. The limit of
  // 500 rounds of 10 ms, about 5 seconds, ends the test if it does not come.
  for (int i = 0; i < 500 && !finished; ++i) QTest::qWait(10);
  ASSERT_TRUE(finished);
  EXPECT_TRUE(written);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Removed before the checks, as a failing ASSERT would leave the test and the file would stay.
  std::filesystem::remove(path);
  ASSERT_EQ(lines.size(), 5u);
  // Only the start is compared, because the date and time after it change from run to run.
  EXPECT_EQ(lines[0].rfind("Saved title   ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "alpha beta gamma");
  EXPECT_EQ(lines[3], "delta epsilon");
  EXPECT_EQ(lines[4], "");  // the cursor's line
  // A name that cannot be written is reported, not lost.
  bool failed = false;
  // Set up before the save, because a modal box that reports the failure would otherwise wait for
  // someone to close it.
  QTimer::singleShot(200, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  window::SaveScreenToFile(Console(), "/nonexistent/dir/x", [&](bool ok) { failed = !ok; });
  for (int i = 0; i < 100 && !failed; ++i) QTest::qWait(10);
  EXPECT_TRUE(failed);
}

TEST_F(EditTest, EntriesWithoutTheirPartSaySo) {
  for (MenuCommand command : {MenuCommand::kAliases, MenuCommand::kRun, MenuCommand::kConfigure}) {
    QString shown;
    // The box is modal, so trigger() may not return until it is closed; the timer reads its text
    // and closes it from within. If no box comes, `shown` stays empty and the check fails.
    QTimer::singleShot(50, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown = box->text();
        box->close();
      }
    });
    MenuAction(Console().MenuBar(), command)->trigger();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" is not yet available."))) << shown.toStdString();
  }
}

// The file starts with a Width to be replaced and with sections before and after [Frame], to show
// that writing changes its own keys and keeps the other lines and their order.
TEST_F(EditTest, FramePlaceIsKeptInTheIniFile) {
  TempIni ini;
  ini.Write("[Corvane]\nBatchEcho=Yes\n\n[Frame]\nWidth=1\n\n[Buttons]\nB1=0,Dir,dir\n");
  QWidget* frame = Console().Frame();
  frame->move(40, 50);
  frame->resize(500, 300);
  Settle();
  window::WriteFrameSettings(frame);
  const std::string written = ini.Read();
  EXPECT_NE(written.find("[Frame]\nWidth=500\nXOrigin=40\nYOrigin=50\nHeight=300\n"),
            std::string::npos)
      << "the key replaced where it was, the new ones after it:\n"
      << written;
  EXPECT_NE(written.find("BatchEcho=Yes\nToolBarOn="), std::string::npos) << written;
  EXPECT_NE(written.find("[Buttons]\nB1=0,Dir,dir\n"), std::string::npos) << written;

  // Moved and resized away from the stored values, so that the placement below has something to
  // put right.
  frame->move(10, 10);
  frame->resize(300, 200);
  const uint32_t level = gOptions->ShellNumber;
  // Each shell level moves the frame 12 to the right and 9 up from the stored place, so nested
  // shells do not hide each other: level 0 is at 40, 50 and level 2 at 64, 32. The size stays the
  // same.
  for (uint32_t shell : {0u, 2u}) {
    gOptions->ShellNumber = shell;
    ASSERT_TRUE(window::PlaceFrameFromIni(frame));
    EXPECT_EQ(frame->pos(),
              QPoint(40 + 12 * static_cast<int>(shell), 50 - 9 * static_cast<int>(shell)));
    EXPECT_EQ(frame->size(), QSize(500, 300));
  }
  gOptions->ShellNumber = level;
}

}  // namespace
}  // namespace crvn
