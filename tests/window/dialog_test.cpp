// MSGBOX and QUERYBOX as the window's modal dialogs, TITLE and WINDOW's
// title, and WINDOW's frame commands, run as command lines with the window
// front end in use. A dialog is answered from a timer while it runs, as a
// person would: a button clicked, a key pressed, text typed, its close
// button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "frontend/qt/window_console.h"
#include "shell/base/country.h"
#include "shell/base/interpreter.h"
#include "shell/base/state.h"
#include "shell/stores/environment.h"
#include "shell/stores/stores.h"
#include "window_harness.h"

namespace crvn {
namespace {

using windowtest::Console;
using windowtest::WindowTest;

// Calls `answer` with the modal dialog once it shows, while it lives (a
// line that shows no dialog leaves none waiting for the next).
class WhenTheDialogShows {
 public:
  // The timer has to be running before the command line is executed, because ExecuteLine does not
  // return until the modal dialog is closed. The dialog's own event loop then delivers the
  // timeouts.
  explicit WhenTheDialogShows(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      // No modal widget, or one that is no QDialog or is not yet visible, means another try at the
      // next timeout, 5 ms later.
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      // Stopping comes before answering, so an answer that lets events run cannot be started a
      // second time for the same dialog. It also makes each object good for one dialog.
      poll_.stop();
      answer_(*dialog);
    });
    poll_.start(5);
  }

 private:
  // Declared before the timer so that it is destroyed after it: a timeout cannot reach an answer
  // that is already gone.
  std::function<void(QDialog&)> answer_;
  QTimer poll_;
};

// Gives nullptr both when the dialog has no button box and when its box lacks the button asked
// for.
QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  return box ? box->button(which) : nullptr;
}

// What the dialog showed when it came.
struct Seen {
  // Copied out while the dialog lives, since the checks run after the command has ended and the
  // dialog may be gone by then.
  QString title, text;
  bool owned = false;  // over the frame
};

// One command line, the way its box is answered and the exit code that ExecuteLine must then give.
struct BoxCase {
  const char* fault;
  const char* line;
  std::function<void(QDialog&)> answer;
  int result;
};

// Builds an answer for WhenTheDialogShows. The button is looked up when the answer runs, as no
// dialog exists yet when the table of cases is built.
std::function<void(QDialog&)> Click(QDialogButtonBox::StandardButton which) {
  return [which](QDialog& dialog) {
    QPushButton* button = Button(dialog, which);
    ASSERT_NE(button, nullptr);
    button->click();
  };
}

// The key goes to the dialog itself rather than to a button, so what is tested is the dialog's own
// choice of button for Esc and Enter.
std::function<void(QDialog&)> Press(Qt::Key key) {
  return [key](QDialog& dialog) { QTest::keyClick(&dialog, key); };
}

// The codes follow the meaning of the button and not its place: Cancel is 12 in a box of two
// buttons as in one of three. Leaving without a button gives 0, which no button shares.
TEST_F(WindowTest, MessageBoxGivesTheButtonPressed) {
  const auto closeButton = [](QDialog& dialog) { dialog.close(); };
  const BoxCase cases[] = {
      {"Yes is 10", "msgbox yesno \"T\" Go?", Click(QDialogButtonBox::Yes), 10},
      {"No is 11", "msgbox yesno \"T\" Go?", Click(QDialogButtonBox::No), 11},
      {"Cancel is 12", "msgbox yesnocancel \"T\" Go?", Click(QDialogButtonBox::Cancel), 12},
      {"OK is 10", "msgbox ok \"T\" Done.", Click(QDialogButtonBox::Ok), 10},
      {"the close button is no button: 0", "msgbox yesno \"T\" Go?", closeButton, 0},
      {"Esc is Cancel where Cancel is offered", "msgbox okcancel \"T\" Go?", Press(Qt::Key_Escape),
       12},
      {"Esc without Cancel closes: 0", "msgbox yesno \"T\" Go?", Press(Qt::Key_Escape), 0},
      {"Enter presses the first button", "msgbox YESNOCANCEL \"T\" Go?", Press(Qt::Key_Return), 10},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new object for each case, because the timer of the last one has stopped. It lives to the
    // end of the loop body and so covers the whole command.
    WhenTheDialogShows answering(c.answer);
    EXPECT_EQ(ExecuteLine(c.line, 0), c.result);
  }
}

TEST_F(WindowTest, MessageBoxShowsItsTitleAndTextOverTheFrame) {
  const struct {
    const char* fault;
    const char* line;
    const char* title;  // nullptr: the product caption
    const char* text;
  } cases[] = {
      {"a quoted title", "msgbox yesno \"Continue\" Delete all files?", "Continue",
       "Delete all files?"},
      {"no title: the product caption", "msgbox ok Saved <b>all</b> files.", nullptr,
       "Saved <b>all</b> files."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Seen seen;
    // The answer only records and then closes; the comparisons wait until the command is over. A
    // label that is not found leaves the text empty, which fails the comparison below.
    WhenTheDialogShows answering([&seen](QDialog& dialog) {
      seen.title = dialog.windowTitle();
      if (auto* text = dialog.findChild<QLabel*>(QStringLiteral("text"))) {
        seen.text = text->text();
        // With Qt's automatic format the tags of the second case would turn into bold type, and
        // the user would not see the text as written.
        EXPECT_EQ(text->textFormat(), Qt::PlainText) << "markup is shown as typed";
      }
      seen.owned = dialog.parentWidget() == Console().Frame();
      dialog.close();
    });
    ExecuteLine(c.line, 0);
    EXPECT_EQ(seen.title.toStdString(), c.title ? c.title : ProductCaption());
    EXPECT_EQ(seen.text.toStdString(), c.text);
    EXPECT_TRUE(seen.owned);
  }
}

// The variable is called `name` in each case, so one setup and one check after the command serve
// the whole table.
struct QueryCase {
  const char* fault;
  const char* before;  // the variable's value first (nullptr: none)
  const char* line;
  std::function<void(QDialog&, QLineEdit&)> answer;
  int result;
  const char* after;  // the variable's value then (nullptr: none)
};

// Types `text` after what the entry holds, then Enter.
std::function<void(QDialog&, QLineEdit&)> Type(const char* text) {
  // The cursor is put at the end without a selection first, because insert() replaces selected
  // text: "Bob" and "by" must give "Bobby". insert() also keeps to the entry's maximum length, so
  // eight letters under /l4 end as "abcd", and it takes text such as "äöüß" that is awkward to
  // send as single keys.
  return [text](QDialog&, QLineEdit& entry) {
    entry.end(false);
    entry.insert(QString::fromUtf8(text));
    QTest::keyClick(&entry, Qt::Key_Return);
  };
}

TEST_F(WindowTest, QueryBoxSetsTheVariable) {
  const QueryCase cases[] = {
      {"the line typed is stored", nullptr, "querybox \"Name\" Your name: %%name", Type("Ann"), 0,
       "Ann"},
      {"/E starts with the present value", "Bob", "querybox /e \"Name\" Your name: %%name",
       Type("by"), 0, "Bobby"},
      {"without /E the entry starts empty", "Bob", "querybox \"Name\" Your name: %%name",
       Type("Cy"), 0, "Cy"},
      {"/L limits the characters", nullptr, "querybox /l4 \"Code\" Code: %%name", Type("abcdefgh"),
       0, "abcd"},
      {"/L counts characters, not bytes", nullptr, "querybox /L3 Code: %%name", Type("äöüß"), 0,
       "äöü"},
      {"Cancel leaves the variable and gives 2", "Bob", "querybox /e \"Name\" Your name: %%name",
       [](QDialog& dialog, QLineEdit& entry) {
         // Something is typed before the Cancel, so that the case would fail if the changed entry,
         // "Bobxyz", were stored anyway.
         QTest::keyClicks(&entry, QStringLiteral("xyz"));
         Button(dialog, QDialogButtonBox::Cancel)->click();
       },
       2, "Bob"},
      {"Esc cancels too", nullptr, "querybox Text: %%name",
       [](QDialog& dialog, QLineEdit&) { QTest::keyClick(&dialog, Qt::Key_Escape); }, 2, nullptr},
      {"an empty answer removes the variable", "Bob", "querybox /e Text: %%name",
       [](QDialog&, QLineEdit& entry) {
         // Enter on an empty entry is an answer and not a cancel: the result is 0 and the variable
         // is gone, whereas Cancel gives 2 and keeps it.
         entry.clear();
         QTest::keyClick(&entry, Qt::Key_Return);
       },
       0, nullptr},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.fault);
    // The variable is set or deleted before every case; otherwise "Ann" from the first would still
    // be there for a case that expects none.
    if (c.before)
      SetVar(std::string("name=") + c.before, Environment());
    else
      DeleteVar("name", Environment());
    WhenTheDialogShows answering([&c](QDialog& dialog) {
      auto* entry = dialog.findChild<QLineEdit*>(QStringLiteral("entry"));
      ASSERT_NE(entry, nullptr);
      c.answer(dialog, *entry);
    });
    EXPECT_EQ(ExecuteLine(c.line, 0), c.result);
    // The optional tells a variable that is gone from one that is set to an empty text, and the
    // last case needs that difference.
    const std::optional<std::string> value = GetEnvironmentValue("name");
    if (c.after)
      EXPECT_EQ(value.value_or("(none)"), c.after);
    else
      EXPECT_FALSE(value.has_value()) << *value;
  }
  // Leaves no `name` behind in the environment for whatever runs next.
  DeleteVar("name", Environment());
}

TEST_F(WindowTest, QueryBoxShowsTitlePromptAndHiddenEntry) {
  const struct {
    const char* fault;
    const char* line;
    const char* title;  // nullptr: the product caption
    const char* prompt;
    bool hidden;
  } cases[] = {
      {"a quoted title and the prompt after it", "querybox \"Name\"   Enter your name: %%user",
       "Name", "Enter your name:", false},
      {"no title: the product caption and the whole text", "querybox Enter a path/name: %%user",
       nullptr, "Enter a path/name:", false},
      {"/P hides what is typed", "querybox /p \"Login\" Password: %%user", "Login",
       "Password:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Fresh for each case, so a label or entry that is not found shows up as an empty prompt or a
    // visible entry and not as the values of the case before.
    QString title, prompt;
    bool hidden = false;
    WhenTheDialogShows answering([&](QDialog& dialog) {
      title = dialog.windowTitle();
      if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("prompt"))) prompt = label->text();
      if (auto* entry = dialog.findChild<QLineEdit*>(QStringLiteral("entry")))
        hidden = entry->echoMode() == QLineEdit::Password;
      // reject() ends the dialog as Cancel does, hence the result 2 below and no variable `user`
      // set.
      dialog.reject();
    });
    EXPECT_EQ(ExecuteLine(c.line, 0), 2);
    EXPECT_EQ(title.toStdString(), c.title ? c.title : ProductCaption());
    EXPECT_EQ(prompt.toStdString(), c.prompt);
    EXPECT_EQ(hidden, c.hidden);
  }
}

// Each line must be refused with 1 before a dialog opens, and so nothing waits here to answer one.
// In turn they have no prompt, no % before the variable, an unknown switch, too large a length,
// and a % without a name.
TEST_F(WindowTest, QueryBoxUsage) {
  for (const char* line : {"querybox %%user", "querybox Name: user", "querybox /x Name: %%user",
                           "querybox /l1000 Name: %%user", "querybox Name: %"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ExecuteLine(line, 0), 1);
  }
}

std::string FrameTitle() { return Console().Frame()->windowTitle().toStdString(); }

// The steps build on each other: a line that must change nothing is checked against the title that
// the line before it left.
TEST_F(WindowTest, TitleAndWindowSetTheFramesTitle) {
  EXPECT_EQ(ExecuteLine("title Nightly build", 0), 0);
  EXPECT_EQ(FrameTitle(), "Nightly build");
  EXPECT_EQ(ExecuteLine("window \"Short\"", 0), 0);
  EXPECT_EQ(FrameTitle(), "Short");
  EXPECT_EQ(ExecuteLine("window \"\"", 0), 0) << "an empty title changes nothing";
  EXPECT_EQ(FrameTitle(), "Short");
  EXPECT_EQ(ExecuteLine("title", 0), 1);
  EXPECT_EQ(FrameTitle(), "Short");
}

// WINDOW "title" in a batch file is the file's title while it runs (seen
// from the message box it shows); the shell's own comes back after it.
TEST_F(WindowTest, WindowTitleInABatchFileLastsWhileItRuns) {
  // mkdtemp writes the directory's real name over the X's, so this has to be an array that can be
  // changed and not a pointer to a literal.
  char pattern[] = "/tmp/crvnTitleXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string batch = (dir / "build.btm").string();
  // The stream is a temporary that is closed at the end of this statement, so the file is complete
  // before the shell reads it.
  std::ofstream(batch) << "window \"Building\"\nmsgbox ok Wait\n";
  ExecuteLine("title At the prompt", 0);
  std::string during;
  // The message box holds the batch file at its second line, after WINDOW has run and before the
  // file ends, which is when its title can be seen.
  WhenTheDialogShows answering([&during](QDialog& dialog) {
    during = FrameTitle();
    dialog.close();
  });
  ExecuteLine(batch, 0);
  EXPECT_EQ(during, "Building");
  EXPECT_EQ(FrameTitle(), "At the prompt");
  std::filesystem::remove_all(dir);
}

// The order of the cases matters: each RESTORE is tried on the state the line before it made,
// first maximised and then minimised.
TEST_F(WindowTest, WindowChangesTheFrame) {
  QWidget* frame = Console().Frame();
  const struct {
    const char* fault;
    const char* line;
    Qt::WindowStates expected;
  } cases[] = {
      {"MAX maximises", "window max", Qt::WindowMaximized},
      {"RESTORE gives the normal size back", "window restore", Qt::WindowNoState},
      {"MIN minimises, with one leading /", "window /minimize", Qt::WindowMinimized},
      {"RES is enough", "window Res", Qt::WindowNoState},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    EXPECT_EQ(ExecuteLine(c.line, 0), 0);
    windowtest::Settle();
    // The mask leaves out other bits such as Qt::WindowActive, which depend on the focus and not
    // on the command.
    EXPECT_EQ(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), c.expected);
  }

  // The dialog of a minimised frame is not over it but on the screen.
  ExecuteLine("window min", 0);
  windowtest::Settle();
  // Starts as true so that a dialog that did not come fails the check instead of passing it.
  bool owned = true;
  WhenTheDialogShows answering([&owned](QDialog& dialog) {
    owned = dialog.parentWidget() != nullptr;
    dialog.close();
  });
  ExecuteLine("msgbox ok Minimised.", 0);
  EXPECT_FALSE(owned);
  ExecuteLine("window restore", 0);

  // POS counts up from the desktop's lower left corner to the frame's.
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  EXPECT_EQ(ExecuteLine("window pos=10,20,640,400", 0), 0);
  windowtest::Settle();
  // QRect::bottom() is top + height - 1, so 1 is added to reach the real edge. On a desktop 800
  // high starting at 0, the top is 799 + 1 - 20 - 400 = 380; the frame ends at 780 and leaves the
  // 20 asked for below it.
  EXPECT_EQ(frame->frameGeometry(),
            QRect(desktop.left() + 10, desktop.bottom() + 1 - 20 - 400, 640, 400));
  EXPECT_FALSE(frame->isMinimized() || frame->isMaximized());

  // Too few numbers, no argument, an unknown word and "po", which is too short for POS although
  // "res" and "min" are accepted above.
  for (const char* line : {"window pos=10,10", "window", "window big", "window po=1,2,3,4"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ExecuteLine(line, 0), 1);
  }
}

}  // namespace
}  // namespace crvn
