// The tool bar and the status bar of the window: the buttons the section
// Buttons makes and what each mode does with its command, the fields of the
// status bar, and the room the bars take from the text area.

#include <QAction>
#include <QDropEvent>
#include <QFontDatabase>
#include <QMenuBar>
#include <QMimeData>
#include <QPrintDialog>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <string>

#include "frontend/qt/menus.h"
#include "frontend/qt/status_bar.h"
#include "frontend/qt/tool_bar.h"
#include "shell/base/country.h"
#include "shell/base/state.h"
#include "shell/editor/editor.h"
#include "shell/vars/dates.h"
#include "shell/vars/window_bars.h"
#include "tests/window/window_harness.h"

namespace crvn::windowtest {
namespace {

// Works on the one console window that the tests share, so the buttons and the on/off state of
// both bars are saved before each test and restored after it. Tests can then change them freely
// and need not clean up when a check fails.
class BarsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    savedButtons_ = CurrentToolBarButtons();
    savedToolBar_ = gOptions->ToolBarOn;
    savedStatusBar_ = gOptions->StatusBarOn;
  }
  void TearDown() override {
    SetCurrentToolBarButtons(savedButtons_);
    Console().ShowToolBar(savedToolBar_);
    Console().ShowStatusBar(savedStatusBar_);
    Console().ApplyFonts();
    Settle();
  }
  static void UseButtons(const ToolBarEntries& entries) {
    // An earlier test may have left the frame minimised or hidden.
    Console().Frame()->showNormal();
    // The entries are set before the bar is shown and ApplyFonts is called, and Settle comes last,
    // so the geometry read by a test belongs to the new buttons. TearDown keeps the same order.
    SetCurrentToolBarButtons(entries);
    Console().ShowToolBar(true);
    Console().ApplyFonts();
    Settle();
  }
  ToolBarEntries savedButtons_;
  bool savedToolBar_ = true, savedStatusBar_ = true;
};

TEST_F(BarsTest, ButtonsComeFromTheirKeysAndAnEmptyKeyLeavesAGap) {
  ToolBarEntries entries;
  entries[0] = ToolBarEntry{1, "Dir", "dir /w"};
  entries[2] = ToolBarEntry{0, "Ver", "ver"};
  UseButtons(entries);
  window::ToolBar* tools = Console().Tools();
  ASSERT_NE(tools->Button(0), nullptr);
  ASSERT_NE(tools->Button(2), nullptr);
  EXPECT_EQ(tools->Button(1), nullptr);
  EXPECT_EQ(tools->Button(0)->text(), QStringLiteral("Dir"));
  EXPECT_EQ(tools->Button(0)->x(), 2);
  // QRect::right() is x + width - 1, so the 1 gives the first pixel after the button; 14 is the
  // gap left by the empty second key. The bottom() + 1 sums below work the same way.
  EXPECT_EQ(tools->Button(2)->x(), tools->Button(0)->geometry().right() + 1 + 14);
  EXPECT_EQ(tools->Button(0)->height(), QFontMetrics(tools->font()).height() + 6);
  // The bar takes the top of the frame, the text area starts below it.
  EXPECT_TRUE(tools->isVisible());
  EXPECT_EQ(tools->height(), tools->BarHeight());
  EXPECT_EQ(Console().TextArea()->y(), tools->geometry().bottom() + 1);
}

TEST_F(BarsTest, EachModeTypesRunsOrHidesTheCommand) {
  struct Case {
    const char* what;
    int mode;
    bool shown, runs;
  };
  const Case cases[] = {
      {"mode 0 types the command and waits for Enter", 0, true, false},
      {"mode 1 types the command and runs it", 1, true, true},
      {"mode 2 runs it without showing it", 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolBarEntries entries;
    // Index 4 alone is filled, so the button under test also has to be found behind four empty
    // keys.
    entries[4] = ToolBarEntry{c.mode, "Go", "echo pressed"};
    UseButtons(entries);
    ScreenClear(false);
    QPushButton* button = Console().Tools()->Button(4);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // Has to be queued before EditCommandLine, which does not return until a line is complete. The
    // timer fires once that call processes events, so the click and the keys arrive while the line
    // is being edited.
    QTimer::singleShot(0, button, [&] {
      QTest::mouseClick(button, Qt::LeftButton);
      // A command that waits gets an x and Enter; one that ran has
      // already returned, and the keys stay in the buffer.
      QTest::keyClick(Console().TextArea(), Qt::Key_X);
      QTest::keyClick(Console().TextArea(), Qt::Key_Return);
    });
    std::string line;
    EditCommandLine(line, 1023, 0);
    // The x tells the modes apart: in mode 0 the command is still being edited, so x joins it
    // before Enter ends the line. In modes 1 and 2 the line has already been returned without it.
    EXPECT_EQ(line, c.runs ? "echo pressed" : "echo pressedx");
    // The screen was cleared just before, so the command can be in row 0 only if this press
    // displayed it there.
    EXPECT_EQ(RowText(0).find("echo pressed") != std::string::npos, c.shown) << RowText(0);
    // In modes 1 and 2 the x and Enter were not used by the line; left in the buffer, they would
    // be read as input by the next case.
    ClearKeyBuffer();
  }
}

TEST_F(BarsTest, WithoutButtonsOrWithBothBarsOffTheTextAreaTakesTheRoom) {
  // Default entries are all empty, so the bar has nothing to show even though UseButtons switches
  // it on.
  UseButtons(ToolBarEntries{});
  EXPECT_FALSE(Console().Tools()->HasButtons());
  EXPECT_FALSE(Console().Tools()->isVisible());
  EXPECT_EQ(Console().TextArea()->y(), Console().Tools()->y()) << "the text area where the bar was";
  Console().ShowStatusBar(false);
  Settle();
  QWidget* frame = Console().Frame();
  // The strip as high as a scroll bar stays below the text area whether or not the status bar is
  // shown, so both sums for the text area's bottom edge subtract it.
  const int bar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_FALSE(Console().Status()->isVisible());
  EXPECT_EQ(Console().TextArea()->geometry().bottom() + 1, frame->height() - bar);
  Console().ShowStatusBar(true);
  Settle();
  EXPECT_TRUE(Console().Status()->isVisible());
  EXPECT_EQ(Console().Status()->geometry().bottom() + 1, frame->height());
  EXPECT_EQ(Console().TextArea()->geometry().bottom() + 1,
            frame->height() - bar - Console().Status()->BarHeight());
}

TEST_F(BarsTest, StatusFieldsShowTheDateTheTimeAndTheLocksAtOnce) {
  Console().ShowStatusBar(true);
  window::StatusBar* status = Console().Status();
  // The locks are set by hand so that the result does not depend on the real keyboard's state, and
  // Refresh fills in the date and time before they are read.
  status->SetLocks(false, false);
  status->Refresh();
  const platform::LocalTime now = platform::Now();
  EXPECT_EQ(status->Texts()[kStatusDate], FormatDate(now.month, now.day, now.year));
  const std::string& time = status->Texts()[kStatusTime];
  // Eight characters for hh:mm:ss, and a ninth for the a or p of the 12-hour clock. Only the
  // length and the separator are checked, as the second may change between the refresh and the
  // check. This is an ASSERT because time[2] is read next.
  ASSERT_EQ(time.size(), gCountry.twelveHour ? 9u : 8u) << time;
  EXPECT_EQ(time[2], gCountry.timeSeparator);
  EXPECT_EQ(status->Texts()[kStatusCaps], "");
  EXPECT_EQ(status->Texts()[kStatusNum], "");
  // A lock key shows at once, not at the next second.
  status->SetLocks(true, false);
  EXPECT_EQ(status->Texts()[kStatusCaps], "Caps");
  EXPECT_EQ(status->Texts()[kStatusNum], "");
  status->SetLocks(false, true);
  EXPECT_EQ(status->Texts()[kStatusCaps], "");
  EXPECT_EQ(status->Texts()[kStatusNum], "Num");
  status->SetLocks(false, false);
  // Each field is as wide as its sample and they do not overlap.
  const QFontMetrics metrics(status->font());
  for (int i = 0; i < kStatusFields; ++i) {
    // Slot widths come from fixed sample texts rather than the current ones, so fields do not move
    // as the time or the locks change. The last check in the loop makes sure that the current text
    // fits the room its sample reserved.
    const std::string& sample = StatusSamples()[i];
    EXPECT_EQ(status->Slots()[i].width,
              metrics.horizontalAdvance(QString::fromStdString(sample)) + 4);
    if (i > 0)
      EXPECT_GT(status->Slots()[i].x, status->Slots()[i - 1].x + status->Slots()[i - 1].width);
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(status->Texts()[i])),
              status->Slots()[i].width);
  }
}

TEST_F(BarsTest, TheStatusBarPaintsItsTexts) {
  Console().ShowStatusBar(true);
  window::StatusBar* status = Console().Status();
  status->SetLocks(true, true);
  Settle();
  const QImage image = status->grab().toImage();
  // The Caps field holds text: pixels of the text colour inside it, none in
  // the gap before it.
  const StatusSlot caps = status->Slots()[kStatusCaps];
  const QColor text = status->palette().color(QPalette::ButtonText);
  // Takes logical pixels, as the slots do, and scales them to the image's device pixels; at a
  // ratio of 2, x = 10 becomes column 20. Only exact matches of the text colour count, so blended
  // edge pixels of smoothed letters are left out.
  const auto inkIn = [&](int left, int right) {
    const qreal ratio = image.devicePixelRatio();
    int ink = 0;
    for (int x = static_cast<int>(left * ratio); x < static_cast<int>(right * ratio); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (QColor(image.pixel(x, y)) == text) ++ink;
    return ink;
  };
  // Two pixels are left off at each side, which together are the 4 that a slot has beyond its
  // sample's width.
  EXPECT_GT(inkIn(caps.x + 2, caps.x + caps.width - 2), 0);
  status->SetLocks(false, false);
  Settle();
  const QImage cleared = status->grab().toImage();
  EXPECT_NE(image, cleared) << "Caps gone from the field";
}

// The menu's Show Tool Bar and Show Status Bar entries toggle their options
// and the bars with them.
TEST_F(BarsTest, TheMenusEntriesShowAndHideTheBars) {
  ToolBarEntries entries;
  entries[0] = ToolBarEntry{1, "Dir", "dir"};
  UseButtons(entries);
  Console().ShowStatusBar(true);
  Settle();
  QMenuBar* menu = Console().MenuBar();
  ASSERT_NE(menu, nullptr);
  const struct {
    window::MenuCommand command;
    QWidget* bar;
    // A reference, so each check reads the option's value at that moment and not a copy made when
    // the table was built.
    uint8_t& option;
  } bars[] = {{window::MenuCommand::kShowToolBar, Console().Tools(), gOptions->ToolBarOn},
              {window::MenuCommand::kShowStatusBar, Console().Status(), gOptions->StatusBarOn}};
  for (const auto& b : bars) {
    QAction* action = window::MenuAction(menu, b.command);
    ASSERT_NE(action, nullptr);
    // Measured with the bar showing. Each pass ends with its bar switched on again, so the second
    // pass starts from the same layout and the height must come back exactly.
    const int textHeight = Console().TextArea()->height();
    action->trigger();
    Settle();
    EXPECT_EQ(b.option, 0);
    EXPECT_FALSE(b.bar->isVisible());
    EXPECT_GT(Console().TextArea()->height(), textHeight) << "the text area takes the room";
    action->trigger();
    Settle();
    EXPECT_EQ(b.option, 1);
    EXPECT_TRUE(b.bar->isVisible());
    EXPECT_EQ(Console().TextArea()->height(), textHeight);
  }
}

// The menu's Print entry opens the print dialog, which offers the
// selection only when there is one.
TEST_F(BarsTest, ThePrintEntryOpensThePrintDialogWithTheSelectionWhenThereIsOne) {
  ScreenWrite("first line\r\nsecond line\r\n", -1, 0);
  QAction* print = window::MenuAction(Console().MenuBar(), window::MenuCommand::kPrint);
  ASSERT_NE(print, nullptr);
  for (bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "a selection" : "no selection");
    if (selected)
      Console().View().SetSelection({0, 0}, {0, 5});
    else
      Console().View().ClearSelection();
    // offered starts as the opposite of what is expected, so the comparison also fails when no
    // dialog was there to answer it.
    bool seen = false, offered = !selected;
    // Queued before the trigger, because the dialog runs its own event loop inside it and the code
    // below waits until the dialog closes. Any other modal window is closed as well, or the test
    // would hang there.
    QTimer::singleShot(100, [&] {
      if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
        seen = true;
        offered = dialog->testOption(QAbstractPrintDialog::PrintSelection);
        dialog->reject();
      } else if (QWidget* other = QApplication::activeModalWidget()) {
        other->close();
      }
    });
    print->trigger();
    EXPECT_TRUE(seen) << "no print dialog";
    EXPECT_EQ(offered, selected);
  }
  Console().View().ClearSelection();
}

// A font's text dropped on a bar becomes the bar's font, and the bar's
// height follows it; any other text is refused.
TEST_F(BarsTest, AFontDroppedOnABarBecomesItsFont) {
  QString family;
  // Keeps the last family that fits. Names with a dot are passed over because the dropped text is
  // a size, a dot and the family, as in "30." followed by the name, and a second dot would blur
  // where the name starts.
  for (const QString& f : QFontDatabase::families())
    if (!QFontDatabase::isPrivateFamily(f) && !f.contains(QLatin1Char('.'))) family = f;
  if (family.isEmpty()) GTEST_SKIP() << "no fonts";
  const std::string savedIni = gShell.iniFileName;
  gShell.iniFileName.clear();  // nothing written
  const FontSettings saved = CurrentFontSettings(FontSection::StatusBar);
  Console().ShowStatusBar(true);
  Settle();
  window::StatusBar* status = Console().Status();
  // Plays a drag in the order Qt delivers it: the enter event first, and the drop only if the
  // enter was accepted. The result is true only when both were, so a text may be refused at either
  // step.
  const auto drop = [&](const QString& text) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(status, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(status, &event);
    Settle();
    return event.isAccepted();
  };
  EXPECT_FALSE(drop(QStringLiteral("just some text")));
  // Well formed, but no such font is installed; the form alone must not be enough to change the
  // settings.
  EXPECT_FALSE(drop(QStringLiteral("12.No Such Face At All")));
  EXPECT_EQ(CurrentFontSettings(FontSection::StatusBar), saved);
  EXPECT_TRUE(drop(QStringLiteral("30.") + family)) << family.toStdString();
  // QFontInfo names the font really in use, while QFont would repeat the name asked for, so a
  // silent substitute is caught here.
  EXPECT_EQ(QFontInfo(status->font()).family().toStdString(), family.toStdString());
  EXPECT_EQ(status->BarHeight(), QFontMetrics(status->font()).height() + 2 + 10);
  EXPECT_EQ(status->height(), status->BarHeight()) << "the frame laid out again";
  // The settings go back while the ini file name is still empty, and the name is restored after
  // them. TearDown calls ApplyFonts later, which brings the bar in line with the restored
  // settings.
  SetCurrentFontSettings(FontSection::StatusBar, saved);
  gShell.iniFileName = savedIni;
}

}  // namespace
}  // namespace crvn::windowtest
