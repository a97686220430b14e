// Typing in the window, off screen: every character a person can type
// reaches the key buffer and the line whole, an input method's text arrives
// once and its pre-edit text shows at the cursor until it is done, the popup
// list opens over the text area and answers its keys, and the cursor's shape
// tells insert from overstrike.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/qt/popup_window.h"
#include "frontend/qt/window_console.h"
#include "shell/base/brk.h"
#include "shell/config/options.h"
#include "shell/console/console_keys.h"
#include "shell/console/key_buffer.h"
#include "shell/console/key_codes.h"
#include "shell/console/popup.h"
#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"
#include "window_harness.h"

namespace crvn {
namespace {

using windowtest::Console;
using windowtest::Settle;
using windowtest::WindowTest;

// Measured afresh on each call from the font the text area has now, so a size taken before a font
// change no longer fits. The advance of 'M' serves for every column, which holds for a fixed-pitch
// font.
QSize CellSize() {
  const QFontMetrics metrics(Console().TextArea()->font());
  return {metrics.horizontalAdvance(QLatin1Char('M')), metrics.height()};
}

// A key event carrying `text`, as the toolkit delivers a typed character.
void TypeText(QWidget* target, const QString& text) {
  // The key is Key_unknown, so the text is all the widget has to go by. sendEvent delivers at
  // once, and the key is handled before this returns.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// The characters waiting in the key buffer, taken out.
std::u32string TakeCharacters() {
  // KeyAvailable is asked before each GetKey, so the loop ends with the buffer empty instead of
  // reading on.
  std::u32string typed;
  while (KeyAvailable()) {
    const int key = static_cast<int>(GetKey(1));
    // A key marked as Unicode carries its code point with the kUnicodeKey flag, which is masked
    // off here. Other keys are appended as they are, so an unexpected function key shows up as a
    // wrong character in the comparison.
    typed += static_cast<char32_t>(IsUnicodeKey(key) ? key & ~kUnicodeKey : key);
  }
  return typed;
}

// The characters of a row's cells (a wide character's second cell holds
// none).
std::u32string RowCharacters(int row) {
  // Skipping the continuation cells makes a wide character count once: 漢 followed by x fills three
  // cells and gives two characters.
  const ScreenRowView view = TheScreen().Row(row);
  std::u32string characters;
  for (int c = 0; c < view.length; ++c) {
    if (view.text[c] != kWideContinuation) characters += view.text[c];
  }
  return characters;
}

// Both sides of a comparison go through this. A character beyond the BMP becomes a surrogate pair
// in a QString, the same on either side.
QString Ucs4(const std::u32string& text) {
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// ---- Characters -----------------------------------------------------------------

TEST_F(WindowTest, TypedCharactersReachTheKeyBufferWhole) {
  struct Case {
    const char* fault;
    // Each string is sent as a key event of its own. In the split case 0xD83D and 0xDE00 arrive
    // one after the other and must join to the one character U+1F600, so the first half has to be
    // kept until the second comes.
    std::vector<QString> events;  // the text of each key event
    std::u32string characters;
  } cases[] = {
      {"a Latin-1 letter must keep its high bits", {QStringLiteral("ü")}, U"ü"},
      {"a symbol must keep its code point", {QStringLiteral("✓")}, U"✓"},
      {"a CJK character must not become its low byte", {QStringLiteral("漢")}, U"漢"},
      {"a character beyond the BMP comes whole", {QStringLiteral("😀")}, U"😀"},
      {"a character beyond the BMP whose halves come in two events",
       {QString(QChar(0xD83D)), QString(QChar(0xDE00))},
       U"😀"},
      {"a key that types two characters types both", {QStringLiteral("ñé")}, U"ñé"},
      {"ASCII stays ASCII", {QStringLiteral("a")}, U"a"},
  };
  QWidget* text = Console().TextArea();
  for (const Case& c : cases) {
    // What an earlier case left over must not count as typed by this one.
    ClearKeyBuffer();
    for (const QString& event : c.events) TypeText(text, event);
    EXPECT_EQ(Ucs4(TakeCharacters()), Ucs4(c.characters)) << c.fault;
  }
}

// The line as the shell reads it: UTF-8 in code page 1208, the page's byte
// under a single-byte page, '?' for a character the page does not have; the
// echo shows the characters.
TEST_F(WindowTest, TypedLineHoldsTheCharactersInTheCodePage) {
  struct Case {
    const char* fault;
    int codePage;
    std::u32string typed;
    // The bytes expected, not characters: é is the two bytes C3 A9 in UTF-8 and the one byte 82 in
    // page 437. The UTF-8 literal is cut into pieces because a hex escape takes in every hex digit
    // that follows, so \xaf with a c right after it would be read as one longer number.
    std::string line;
  } cases[] = {
      {"UTF-8: every character whole", kCodePageUtf8, U"echo ünïcödé ✓ 漢字 😀",
       "echo \xc3\xbcn\xc3\xaf"
       "c\xc3\xb6"
       "d\xc3\xa9 \xe2\x9c\x93 \xe6\xbc\xa2\xe5\xad\x97 "
       "\xf0\x9f\x98\x80"},
      {"code page 437: the page's byte", kCodePage437, U"café", "caf\x82"},
      {"code page 850: the page's byte", kCodePage850, U"Ø", "\x9d"},
      {"a character the page lacks becomes '?'", kCodePage437, U"漢", "?"},
  };
  QWidget* text = Console().TextArea();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // The page is set before anything is typed, since the characters are turned into its bytes on
    // their way into the line.
    ASSERT_TRUE(SetCodePage(c.codePage));
    ScreenClear(false);
    // ReadConsoleLine does not return before the line is entered, so the typing is queued first
    // and runs from the event loop while the read waits. The captures by reference hold because
    // Return, the last key, is what ends the read.
    QTimer::singleShot(0, text, [&] {
      // One event for each code point: the emoji's two surrogates travel together here, unlike the
      // split case of the test above.
      for (char32_t ch : c.typed) TypeText(text, QString::fromUcs4(&ch, 1));
      QTest::keyClick(text, Qt::Key_Return);
    });
    std::string line;
    Console().ReadConsoleLine(line, 255);
    EXPECT_EQ(line, c.line);
    // The screen was cleared, so the echo starts in row 0. Under the single-byte pages only the
    // line is checked.
    if (c.codePage == kCodePageUtf8) {
      EXPECT_EQ(Ucs4(RowCharacters(0)), Ucs4(c.typed));
    }
  }
  // The code page outlasts the test, so the ones that follow get UTF-8 again.
  SetCodePage(kCodePageUtf8);
}

// The line goes from "a漢" to "a", then to "a😀" and back to "a", and ends as "aé". The two
// characters taken away are three and four bytes long in UTF-8 and two cells wide, so a Backspace
// that removed one byte or one cell would leave a remnant in the line.
TEST_F(WindowTest, BackspaceTakesAWholeCharacter) {
  QWidget* text = Console().TextArea();
  QTimer::singleShot(0, text, [text] {
    TypeText(text, QStringLiteral("a漢"));
    QTest::keyClick(text, Qt::Key_Backspace);
    TypeText(text, QStringLiteral("😀"));
    QTest::keyClick(text, Qt::Key_Backspace);
    TypeText(text, QStringLiteral("é"));
    QTest::keyClick(text, Qt::Key_Return);
  });
  std::string line;
  Console().ReadConsoleLine(line, 255);
  EXPECT_EQ(line, "a\xc3\xa9");
}

// The screen gives a wide character two cells: it is drawn across both, at
// its full width, and not over the next one.
TEST_F(WindowTest, AWideCharacterIsDrawnAcrossItsTwoCells) {
  QWidget* text = Console().TextArea();
  const QSize cell = CellSize();
  // A picture of a single cell in row 0, so that what is drawn can be judged column by column.
  const auto cellPicture = [&](int column) {
    return text->grab(QRect(column * cell.width(), 0, cell.width(), cell.height())).toImage();
  };
  for (const char* wide : {"\xe6\xbc\xa2", "\xef\xbc\xa1", "\xf0\x9f\x98\x80"}) {  // 漢 Ａ 😀
    ScreenClear(false);
    ScreenWrite(wide, -1, 0);
    // After the wide character the cursor stands in column 2, the very cell that has to look empty
    // below.
    ScreenHideCursor();  // which is two cells on now
    Settle();
    // Nothing was written as far as column 8 since the clear, so its picture is what an empty cell
    // looks like. The character itself should mark columns 0 and 1 and leave column 2 equal to
    // this.
    const QImage empty = cellPicture(8);
    EXPECT_NE(cellPicture(0), empty) << wide << " not drawn";
    EXPECT_NE(cellPicture(1), empty) << wide << " squeezed into its first cell";
    EXPECT_EQ(cellPicture(2), empty) << wide << " reaches into the next character's cell";
  }
  ScreenShowCursor();
}

// ---- Input methods ----------------------------------------------------------------

// Pre-edit text with the input method's cursor at `cursor` (its end when
// -1).
void SendPreedit(const QString& text, int cursor = -1) {
  // The position counts UTF-16 units, as QString::size does, and not cells: the end of "かん" is 2
  // although it covers four cells.
  if (cursor < 0) cursor = static_cast<int>(text.size());
  // The attribute's last number is its length; a length of 0 would tell the widget to hide the
  // cursor in the pre-edit text.
  QInputMethodEvent event(text, {{QInputMethodEvent::Cursor, cursor, 1}});
  QApplication::sendEvent(Console().TextArea(), &event);
}

// The event's own pre-edit text is empty, so a commit also ends the composition under way. With an
// empty string it types nothing and just takes the pre-edit text off, which the tests use to tidy
// up.
void SendCommit(const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(Console().TextArea(), &event);
}

// Only commit strings may reach the key buffer. The steps of a case are sent in order and the
// buffer is read once at the end, so a character that came twice, or too early from pre-edit text,
// shows as a surplus one.
TEST_F(WindowTest, AnInputMethodsTextArrivesOnce) {
  struct Step {
    enum { kPreedit, kCommit, kDeadKey } kind;
    QString text;
  };
  struct Case {
    const char* fault;
    std::vector<Step> steps;
    std::u32string characters;
  } cases[] = {
      {"a commit string is typed", {{Step::kCommit, QStringLiteral("漢字")}}, U"漢字"},
      {"pre-edit text is not typed until it is committed",
       {{Step::kPreedit, QStringLiteral("kan")},
        {Step::kPreedit, QStringLiteral("かん")},
        {Step::kCommit, QStringLiteral("漢")}},
       U"漢"},
      {"a dead key and the character it composes give the character once",
       {{Step::kDeadKey, QStringLiteral("´")}, {Step::kCommit, QStringLiteral("é")}},
       U"é"},
      {"a pre-edit given up types nothing",
       {{Step::kPreedit, QStringLiteral("ka")}, {Step::kPreedit, QString()}},
       U""},
      {"a character beyond the BMP committed", {{Step::kCommit, QStringLiteral("😀")}}, U"😀"},
  };
  QWidget* text = Console().TextArea();
  // Qt sends a widget input method events only when it has this attribute and answers ImEnabled
  // with true. The events below are sent directly, so they would not reveal that either was
  // lacking.
  EXPECT_TRUE(text->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(text->inputMethodQuery(Qt::ImEnabled).toBool());
  for (const Case& c : cases) {
    ClearKeyBuffer();
    for (const Step& step : c.steps) {
      if (step.kind == Step::kDeadKey) {
        // The dead key's event carries the accent as its text, yet it must type nothing: the
        // expected result is é alone, from the commit.
        QKeyEvent dead(QEvent::KeyPress, Qt::Key_Dead_Acute, Qt::NoModifier, step.text);
        QApplication::sendEvent(text, &dead);
        continue;
      }
      if (step.kind == Step::kCommit)
        SendCommit(step.text);
      else
        SendPreedit(step.text);
    }
    EXPECT_EQ(Ucs4(TakeCharacters()), Ucs4(c.characters)) << c.fault;
  }
  // Leaves no pre-edit text behind for the next test.
  SendCommit(QString());
}

// The pre-edit text shows over the cells from the cursor on while it is
// composed, and is gone once it is committed or given up.
TEST_F(WindowTest, PreeditTextShowsAtTheCursorWhileComposed) {
  QWidget* text = Console().TextArea();
  // Fills columns 0 and 1 and leaves the cursor in column 2, where the pre-edit text has to begin.
  ScreenWrite("ab", -1, 0);
  ScreenHideCursor();  // the blinking cursor stays out of the pictures
  Settle();
  const QSize cell = CellSize();
  const QRect written(0, 0, 2 * cell.width(), cell.height());
  // Columns 2 to 4, one cell for each letter of "xyz".
  const QRect composed(2 * cell.width(), 0, 3 * cell.width(), cell.height());
  const auto picture = [&](const QRect& area) { return text->grab(area).toImage(); };
  // Both pictures are taken before any pre-edit text is sent, since they are what the later ones
  // are compared with.
  const QImage blank = picture(composed), before = picture(written);

  SendPreedit(QStringLiteral("xyz"));
  EXPECT_NE(picture(composed), blank) << "the pre-edit text is not shown";
  EXPECT_EQ(picture(written), before) << "the pre-edit text covers the text before the cursor";

  // The committed letter goes to the key buffer, and no line is being read that would echo it, so
  // the cells must look blank again.
  SendCommit(QStringLiteral("x"));
  EXPECT_EQ(picture(composed), blank) << "the pre-edit text stays after the commit";

  SendPreedit(QStringLiteral("xyz"));
  // An empty pre-edit text without a commit is how an input method reports that the composition
  // was given up.
  SendPreedit(QString());
  EXPECT_EQ(picture(composed), blank) << "the pre-edit text stays after it was given up";
  ScreenShowCursor();
}

// An input method places its candidate window by the cursor's rectangle.
TEST_F(WindowTest, TheInputMethodIsToldWhereTheCursorIs) {
  struct Case {
    const char* fault;
    int row, column;
    QString preedit;
    int preeditCursor;  // in the pre-edit text
    // In the case of "かんじ" the text starts at column 4 and its cursor stands after two characters
    // of two cells each, so the rectangle starts at 4 + 2 * 2 = 8 and covers the two cells of the
    // third.
    int expectedColumn;
    int expectedCells = 1;
    // Written from column 3, 漢 takes columns 3 and 4 and x takes column 5. The cursor at 3 is
    // therefore two cells wide, and at 5 only one.
    const char* written = "";  // from column 3 first
  } cases[] = {
      {"the cursor's cell", 3, 7, QString(), 0, 7},
      {"another cell", 0, 0, QString(), 0, 0},
      {"the pre-edit text's cursor not after two wide characters", 2, 4, QStringLiteral("かんじ"),
       2, 8, 2},
      {"the cursor over a wide character not two cells wide", 1, 3, QString(), 0, 3, 2,
       "\xe6\xbc\xa2x"},
      {"the cursor over a narrow character after a wide one", 1, 5, QString(), 0, 5, 1,
       "\xe6\xbc\xa2x"},
  };
  QWidget* text = Console().TextArea();
  const QSize cell = CellSize();
  for (const Case& c : cases) {
    ScreenClear(false);
    ScreenGotoXY(c.row, 3);
    ScreenWrite(c.written, -1, 0);
    // Writing moves the cursor, so it is put in the place under test only afterwards.
    ScreenGotoXY(c.row, c.column);
    Settle();
    SendPreedit(c.preedit, c.preeditCursor);
    const QRect expected(c.expectedColumn * cell.width(), c.row * cell.height(),
                         c.expectedCells * cell.width(), cell.height());
    EXPECT_EQ(text->inputMethodQuery(Qt::ImCursorRectangle).toRect(), expected) << c.fault;
    // Takes the pre-edit text away, or it would still shift the rectangle in the next case.
    SendCommit(QString());
  }
  ClearKeyBuffer();
}

// ---- The cursor's shape ---------------------------------------------------------------

// The width of the cursor drawn in its cell: the columns of the cell that
// differ from the same cell without the cursor.
int CursorWidth() {
  QWidget* text = Console().TextArea();
  const QSize cell = CellSize();
  const QRect area(5 * cell.width(), 0, cell.width(), cell.height());
  // The cursor goes to the cell pictured, column 5 of row 0. The two pictures differ only in
  // whether it is shown, so whatever else is in the cell cancels out.
  ScreenGotoXY(0, 5);
  ScreenShowCursor();
  Settle();
  const QImage with = text->grab(area).toImage();
  ScreenHideCursor();
  Settle();
  const QImage without = text->grab(area).toImage();
  ScreenShowCursor();
  int width = 0;
  // Only the line of pixels halfway down the cell is counted, which is enough for a bar or a
  // block, as both cross it.
  for (int x = 0; x < with.width(); ++x)
    if (with.pixel(x, with.height() / 2) != without.pixel(x, with.height() / 2)) ++width;
  return width;
}

TEST_F(WindowTest, TheCursorShapeTellsInsertFromOverstrike) {
  QWidget* frame = Console().Frame();
  frame->activateWindow();
  // A widget gets the keyboard focus only in the active window, so the activation is awaited
  // before setFocus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  Console().TextArea()->setFocus();
  Settle();
  // The whole set of options is copied, and put back at the end, because the test changes three of
  // them.
  const ShellOptions saved = *gOptions;
  gOptions->CursorIns = 15;
  gOptions->CursorOver = 100;
  struct Case {
    const char* fault;
    int editMode;  // 1: the editor inserts unless toggled
    // The toggle reverses what EditMode says: mode 1 toggled and mode 0 untoggled give overstrike,
    // the other two insert.
    bool toggled;
    bool block;
  } cases[] = {
      {"inserting shows a thin bar", 1, false, false},
      {"overstrike after the toggle shows a block", 1, true, true},
      {"overstrike by EditMode shows a block", 0, false, true},
      {"inserting after the toggle in overstrike mode shows a bar", 0, true, false},
  };
  const int cellWidth = CellSize().width();
  for (const Case& c : cases) {
    // The shape depends on the option and the toggle together, so the option is set before the
    // shape is asked for.
    gOptions->EditMode = static_cast<uint8_t>(c.editMode);
    ScreenSetCursorShape(c.toggled);
    const int width = CursorWidth();
    if (c.block) {
      EXPECT_EQ(width, cellWidth) << c.fault;
    } else {
      // The bar is held to a range and not to an exact width: in a cell 9 pixels wide, 1 to 3
      // pixels pass. A width of 0 means that no cursor was drawn.
      EXPECT_TRUE(width > 0 && width <= cellWidth / 3) << c.fault << ": " << width;
    }
  }
  *gOptions = saved;
  // Comes after the options are restored, so that the shape left behind matches them.
  ScreenSetCursorShape(false);
}

// ---- The popup list -------------------------------------------------------------------

PopupRequest HistoryRequest() {
  PopupRequest request;
  request.top = 2;
  request.left = 5;
  request.height = 4;
  request.width = 24;
  request.title = " History ";
  // Six lines in a popup that shows four, so the list has to scroll. The tests rely on the
  // positions: 0 is "dir /w", 2 and 3 are the tree lines, 5 is "type x".
  request.lines = {"dir /w", "echo ça va ✓", "├──cdrom", "└──cdx", "copy a b", "type x"};
  return request;
}

// Runs the popup in the window with `act` done once it is open (the list
// given), and gives the state afterwards.
void RunPopup(PopupState& state, const std::function<void(QListWidget*)>& act) {
  QWidget* text = Console().TextArea();
  // Console().RunPopup returns only once the popup has closed, so `act` is queued and runs inside
  // that call. It has to end with something that closes the popup, or the call goes on waiting.
  QTimer::singleShot(0, text, [text, act] {
    QListWidget* list = text->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr) << "no popup list over the text area";
    act(list);
  });
  EXPECT_TRUE(Console().RunPopup(state));
}

TEST_F(WindowTest, ThePopupOpensOverTheTextAreaWithItsTitleAndLines) {
  QWidget* frame = Console().Frame();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  QWidget* text = Console().TextArea();
  text->setFocus();
  PopupRequest request = HistoryRequest();
  request.initial = 1;
  PopupState state(request, Console().ConsoleRows(), Console().ConsoleColumns());
  const QSize cell = CellSize();
  // The checks sit in a callback; this flag proves that it ran at all.
  bool looked = false;
  RunPopup(state, [&](QListWidget* list) {
    looked = true;
    auto* popup = text->findChild<window::PopupWindow*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // The popup is a child of the text area, so its position counts from that widget's corner. At
    // left 5 and top 2 with cells of 8 by 16 pixels it is (40, 32).
    EXPECT_EQ(popup->pos(), QPoint(state.left() * cell.width(), state.top() * cell.height()))
        << "not at the popup's cell";
    // The frame is added outside the cells: 24 columns of 8 pixels need 192 for the text, plus the
    // frame on both sides.
    EXPECT_EQ(popup->width(), state.width() * cell.width() + 2 * popup->frameWidth());
    // As many lines shown as the height says, in the console's font.
    EXPECT_GE(list->viewport()->height(), state.visibleLines() * cell.height());
    // Less than one further line may fit: with four lines of 16 pixels the height has to be from
    // 64 to 79.
    EXPECT_LT(list->viewport()->height(), (state.visibleLines() + 1) * cell.height());
    EXPECT_EQ(list->font(), text->font());
    bool titled = false;
    for (const QLabel* label : popup->findChildren<QLabel*>())
      titled = titled || label->text() == QStringLiteral(" History ");
    EXPECT_TRUE(titled) << "no title";
    // An ASSERT, because the next line uses item 1, which would be null in a shorter list.
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("echo ça va ✓"));
    EXPECT_EQ(list->currentRow(), 1) << "the initial line is not selected";
    EXPECT_EQ(QApplication::focusWidget(), list) << "the list does not have the focus";
    // A click into the text keeps the focus on the list.
    text->setFocus();
    // Pending events run before the focus is looked at, so it counts where the focus comes to
    // rest.
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), list) << "the text area took the focus";
    QTest::keyClick(list, Qt::Key_Escape);
  });
  EXPECT_TRUE(looked);
  // Looked for without running events first: the popup has to be gone by the time RunPopup
  // returns.
  EXPECT_EQ(text->findChild<window::PopupWindow*>(), nullptr) << "the popup stays";
  EXPECT_EQ(QApplication::focusWidget(), text) << "the console does not have the focus again";
}

struct Press {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST_F(WindowTest, ThePopupsKeysMoveAndChoose) {
  struct Case {
    const char* fault;
    size_t initial;
    std::vector<Press> presses;
    int exitKey;
    // Empty when the popup was left with Esc, even though a line was selected then.
    std::optional<std::string> chosen;
  } cases[] = {
      {"Enter chooses the selected line", 1, {{Qt::Key_Return}}, kPopupEnter, "echo ça va ✓"},
      {"Down selects the next line",
       0,
       {{Qt::Key_Down}, {Qt::Key_Enter}},
       kPopupEnter,
       "echo ça va ✓"},
      {"Up at the first line stays there",
       0,
       {{Qt::Key_Up}, {Qt::Key_Return}},
       kPopupEnter,
       "dir /w"},
      {"End selects the last line", 0, {{Qt::Key_End}, {Qt::Key_Return}}, kPopupEnter, "type x"},
      {"Home selects the first line", 4, {{Qt::Key_Home}, {Qt::Key_Return}}, kPopupEnter, "dir /w"},
      {"Page Down moves by the lines shown",
       0,
       {{Qt::Key_PageDown}, {Qt::Key_Return}},
       kPopupEnter,
       "copy a b"},
      {"Ctrl+Enter chooses with its own exit key",
       3,
       {{Qt::Key_Return, Qt::ControlModifier}},
       kPopupCtrlEnter,
       "└──cdx"},
      {"Esc chooses nothing", 2, {{Qt::Key_Down}, {Qt::Key_Escape}}, kPopupEscape, std::nullopt},
      {"typing searches past the tree characters",
       0,
       {{Qt::Key_C}, {Qt::Key_D}, {Qt::Key_Return}},
       kPopupEnter,
       "├──cdrom"},
      {"the search goes on with the next letter",
       0,
       {{Qt::Key_C}, {Qt::Key_D}, {Qt::Key_X}, {Qt::Key_Return}},
       kPopupEnter,
       "└──cdx"},
      {"a search without a match starts again with its last letter",
       0,
       {{Qt::Key_C}, {Qt::Key_T}, {Qt::Key_Return}},
       kPopupEnter,
       "type x"},
      {"Alt with a letter is no search",
       0,
       {{Qt::Key_T, Qt::AltModifier}, {Qt::Key_Return}},
       kPopupEnter,
       "dir /w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    PopupRequest request = HistoryRequest();
    request.initial = c.initial;
    // A new state for each case, as it carries the selection and the exit key of its own run.
    PopupState state(request, Console().ConsoleRows(), Console().ConsoleColumns());
    RunPopup(state, [&](QListWidget* list) {
      for (const Press& press : c.presses) {
        QTest::keyClick(list, press.key, press.modifiers);
        // The list moves its own current row and the state keeps a selection beside it, so the two
        // are compared after each key that leaves the popup open. The closing key sets exitKey and
        // is not compared.
        if (state.exitKey() == kPopupOpen) {
          EXPECT_EQ(list->currentRow(), static_cast<int>(state.selected()))
              << "the list and the state disagree";
        }
      }
    });
    EXPECT_EQ(state.exitKey(), c.exitKey);
    EXPECT_EQ(state.chosen(), c.chosen);
  }
}

TEST_F(WindowTest, ThePopupChoosesWithTheMouseAndClosesWithItsButton) {
  struct Case {
    const char* fault;
    std::function<void(QListWidget*)> act;
    int exitKey;
    std::optional<std::string> chosen;
  } cases[] = {
      {"a double-click chooses as Enter does",
       [](QListWidget* list) {
         // visualItemRect counts in the viewport's coordinates, so the mouse events go to the
         // viewport and not to the list itself.
         const QPoint at = list->visualItemRect(list->item(2)).center();
         // As a mouse gives it: a click, and the second press a double-click.
         QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
       },
       kPopupEnter, "├──cdrom"},
      {"a click selects the line in the state too",
       [](QListWidget* list) {
         const QPoint at = list->visualItemRect(list->item(3)).center();
         QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         // Enter takes the line from the state. If the click had moved only the list's row,
         // another line would be chosen.
         QTest::keyClick(list, Qt::Key_Return);
       },
       kPopupEnter, "└──cdx"},
      {"the close button is Esc",
       [](QListWidget* list) {
         // The button is not inside the list but beside it in the popup, so the search starts from
         // the list's parent.
         auto* close = list->parentWidget()->findChild<QToolButton*>();
         ASSERT_NE(close, nullptr);
         close->click();
       },
       kPopupEscape, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    PopupState state(HistoryRequest(), Console().ConsoleRows(), Console().ConsoleColumns());
    RunPopup(state, c.act);
    EXPECT_EQ(state.exitKey(), c.exitKey);
    EXPECT_EQ(state.chosen(), c.chosen);
  }
}

TEST_F(WindowTest, CtrlDInThePopupDeletesTheLineItsHistoryLetsGo) {
  PopupRequest request = HistoryRequest();
  request.initial = 1;
  std::vector<std::string> deleted;
  // Records each line asked about, refused ones too, and its answer decides: false keeps the line
  // in the list. That is why `deleted` ends with two entries though only one line went.
  request.deleteLine = [&](const std::string& line) {
    deleted.push_back(line);
    return line != "copy a b";  // a line the history keeps
  };
  PopupState state(request, Console().ConsoleRows(), Console().ConsoleColumns());
  RunPopup(state, [&](QListWidget* list) {
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(list->count(), 5) << "the deleted line is still shown";
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("├──cdrom"))
        << "the line in its place is not selected";
    // The five lines left are "dir /w", the two tree lines, "copy a b" and "type x". End goes to
    // the last and Up to "copy a b", which is refused, stays selected and is then chosen by Enter.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);  // refused
    EXPECT_EQ(list->count(), 5);
    QTest::keyClick(list, Qt::Key_Return);
  });
  EXPECT_EQ(deleted, (std::vector<std::string>{"echo ça va ✓", "copy a b"}));
  EXPECT_EQ(state.chosen(), "copy a b");
}

// Ctrl+C while the popup is open is the break: it unwinds from the pump,
// the popup is gone and the console has the focus.
TEST_F(WindowTest, CtrlCInThePopupBreaks) {
  QWidget* frame = Console().Frame();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  QWidget* text = Console().TextArea();
  PopupState state(HistoryRequest(), Console().ConsoleRows(), Console().ConsoleColumns());
  // The call is written out here because the RunPopup helper expects a normal return, and this one
  // ends in an exception.
  QTimer::singleShot(0, text, [text] {
    QListWidget* list = text->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  });
  bool broke = false;
  try {
    Console().RunPopup(state);
  } catch (const BreakUnwinding&) {
    broke = true;
  }
  EXPECT_TRUE(broke);
  // Events still pending after the unwinding run first, so that the checks see the final state.
  Settle();
  EXPECT_EQ(text->findChild<window::PopupWindow*>(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), text);
  EXPECT_FALSE(KeyAvailable()) << "Ctrl+C was stored as a key";
  // gShell outlives the test, and a break still noted there would reach the next one.
  gShell.BreakState = 0;
}

// ---- A resize while a line is edited -------------------------------------------------

// The line editor asks for resizes while it waits for a key: the window's
// resize comes as kResizeKey once the screen has the new size, and is counted
// where the editor looks. Other readers see keys only.
TEST_F(WindowTest, AResizeWhileAKeyIsAwaitedTellsTheEditor) {
  QWidget* frame = Console().Frame();
  QWidget* text = Console().TextArea();
  const QSize cell = CellSize();
  frame->resize(800, 500);
  Settle();
  struct Case {
    const char* fault;
    int options;
    // The cases build on each other's width: three cells wider, three cells back, then a single
    // pixel.
    int widthChange;  // pixels
    int key;
  } cases[] = {
      {"a resize by whole cells is the resize key", kConsoleKeyResize, 3 * cell.width(),
       kResizeKey},
      {"without the option a resize is no key", 0, -3 * cell.width(), 'x'},
      {"a resize within the same cells is none", kConsoleKeyResize, 1, 'x'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ConsoleKeyMode mode(c.options);
    // The same cells for a pixel more: from a width of whole cells.
    if (c.widthChange == 1) {
      // The columns are the text area's width less 2, divided by the cell's width. At 787 pixels
      // and cells of 8 the remainder is 1, so the frame gives up one pixel: 784 / 8 is 98 columns,
      // and one pixel more still gives 98.
      frame->resize(frame->width() - (text->width() - 2) % cell.width(), frame->height());
      Settle();
    }
    const int columns = TheScreen().VisibleColumns();
    // Read after the adjustment above, which may itself count as a resize.
    const int before = ConsoleResizeCount();
    QTimer::singleShot(0, text, [&] {
      frame->resize(frame->width() + c.widthChange, frame->height());
      Settle();
      // X is queued and not sent at once, so that the resize has been dealt with before it. This
      // timer can fire after the read has returned with kResizeKey, so it holds a copy of the
      // pointer.
      QTimer::singleShot(0, text, [text] { QTest::keyClick(text, Qt::Key_X); });
    });
    EXPECT_EQ(Console().ReadConsoleKey(), c.key);
    // The count goes by the change of cells and not by the option: the second case reads 'x' and
    // still has to raise it.
    const bool resized = c.widthChange != 1;
    EXPECT_EQ(ConsoleResizeCount() != before, resized);
    if (c.key == kResizeKey) {
      // The resize key promises a screen already at its new size, so a start of 98 columns has to
      // read 101 here without further events.
      EXPECT_EQ(TheScreen().VisibleColumns(), columns + 3) << "the screen has the old size";
    }
    Settle();  // the key typed after the resize, which the resize key came before
    // Drops the x that came after the resize key, or the next case would read it as its own.
    ClearKeyBuffer();
  }
}

}  // namespace
}  // namespace crvn
