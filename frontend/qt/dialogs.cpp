// The window's message box and query box.

#include "frontend/qt/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

namespace crvn::window {

namespace {

QString Text(std::string_view text) {
  QString converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // A message breaks its lines at CR as at LF.
  converted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // The CR LF pairs must be gone by now: replacing single CRs first would make two line breaks of
  // each pair.
  converted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return converted;
}

// A label that shows its text as it is: what the user wrote is never taken
// for markup.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

// The owner: the frame, unless it is minimised (a dialog over an icon would
// not be seen).
QWidget* OwnerOf(QWidget* frame) { return frame && !frame->isMinimized() ? frame : nullptr; }

// Each button's click stores its own answer and closes the dialog, so the caller reads Answer()
// and not the result of exec(), which is the same for Yes and No.
class MessageBoxDialog final : public QDialog {
 public:
  MessageBoxDialog(QWidget* owner, const QString& title, const QString& text,
                   MessageButtons buttons)
      : QDialog(owner) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    auto* icon = new QLabel(this);
    const QStyle::StandardPixmap pixmap = buttons == MessageButtons::kOk
                                              ? QStyle::SP_MessageBoxInformation
                                              : QStyle::SP_MessageBoxQuestion;
    // The size comes from the style, so the icon matches the desktop's own message boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);
    QLabel* message = PlainLabel(text, this);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("text"));
    body->addWidget(message, 1);
    layout->addLayout(body);

    auto* box = new QDialogButtonBox(Qt::Horizontal, this);
    struct Offered {
      QDialogButtonBox::StandardButton button;
      const char* label;
      DialogAnswer answer;
    };
    // The order here decides which button Enter presses, not where the buttons stand:
    // QDialogButtonBox arranges them by role as the platform does.
    std::vector<Offered> offered;
    switch (buttons) {
      case MessageButtons::kOk: offered = {{QDialogButtonBox::Ok, "&OK", DialogAnswer::kOk}}; break;
      case MessageButtons::kOkCancel:
        offered = {{QDialogButtonBox::Ok, "&OK", DialogAnswer::kOk},
                   {QDialogButtonBox::Cancel, "&Cancel", DialogAnswer::kCancel}};
        break;
      case MessageButtons::kYesNo:
        offered = {{QDialogButtonBox::Yes, "&Yes", DialogAnswer::kYes},
                   {QDialogButtonBox::No, "&No", DialogAnswer::kNo}};
        break;
      case MessageButtons::kYesNoCancel:
        offered = {{QDialogButtonBox::Yes, "&Yes", DialogAnswer::kYes},
                   {QDialogButtonBox::No, "&No", DialogAnswer::kNo},
                   {QDialogButtonBox::Cancel, "&Cancel", DialogAnswer::kCancel}};
        break;
    }
    for (const Offered& o : offered) {
      QPushButton* button = box->addButton(o.button);
      button->setText(QString::fromLatin1(o.label));
      // Copied so that the click handler owns its value; `o` is gone once the loop ends.
      const DialogAnswer answer = o.answer;
      connect(button, &QPushButton::clicked, this, [this, answer] {
        answer_ = answer;
        accept();
      });
      if (answer == DialogAnswer::kCancel) offersCancel_ = true;
    }
    // Enter presses the first button.
    QPushButton* first = box->button(offered.front().button);
    first->setDefault(true);
    first->setFocus();
    layout->addWidget(box);
  }

  DialogAnswer Answer() const { return answer_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // QDialog's own Esc handling would reject without touching answer_, and a box with Cancel
    // would then report kClosed. Handled here, Esc gives kCancel for kOkCancel and kYesNoCancel,
    // and kClosed for kOk and kYesNo. Other keys, Enter among them, go on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      answer_ = offersCancel_ ? DialogAnswer::kCancel : DialogAnswer::kClosed;
      reject();
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  // The close button leaves it as it is.
  DialogAnswer answer_ = DialogAnswer::kClosed;
  // Set while the buttons are made and read when Esc is pressed.
  bool offersCancel_ = false;
};

// Asks for one line of text. Unlike the message box it keeps no answer of its own: the result of
// exec() tells OK from Cancel, and Line() is read after OK.
class QueryBoxDialog final : public QDialog {
 public:
  QueryBoxDialog(QWidget* owner, const TextRequest& request) : QDialog(owner) {
    setWindowTitle(Text(request.title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    QLabel* prompt = PlainLabel(Text(request.prompt), this);
    prompt->setWordWrap(true);
    prompt->setObjectName(QStringLiteral("prompt"));
    layout->addWidget(prompt);
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("entry"));
    // Set before the initial text, which QLineEdit then cuts to the limit. The limit counts
    // characters of the entry, not bytes of the UTF-8 that Line() returns.
    entry_->setMaxLength(static_cast<int>(request.limit));
    // Hides just what is shown; text() still gives the characters typed.
    if (request.password) entry_->setEchoMode(QLineEdit::Password);
    entry_->setText(Text(request.initial));
    // Wide enough for about 40 average characters of the entry's font; the layout may make it
    // wider.
    entry_->setMinimumWidth(entry_->fontMetrics().averageCharWidth() * 40);
    layout->addWidget(entry_);
    auto* box = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton* ok = box->addButton(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("&OK"));
    ok->setDefault(true);
    box->addButton(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    // OK and Enter, through the default button, end in accept(); Cancel ends in reject(), as do
    // Esc and the close button through QDialog itself.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    entry_->setFocus();
  }

  std::string Line() const { return entry_->text().toStdString(); }

 private:
  QLineEdit* entry_ = nullptr;
};

}  // namespace

DialogAnswer RunMessageBox(QWidget* frame, std::string_view title, std::string_view text,
                           MessageButtons buttons) {
  MessageBoxDialog dialog(OwnerOf(frame), Text(title), Text(text), buttons);
  // exec() runs its own event loop and returns when the dialog closes, so the dialog can live on
  // the stack and still be asked for its answer.
  dialog.exec();
  return dialog.Answer();
}

DialogAnswer RunQueryBox(QWidget* frame, const TextRequest& request, std::string& answer) {
  QueryBoxDialog dialog(OwnerOf(frame), request);
  // On any way out but OK, `answer` keeps what the caller had in it. An empty line confirmed with
  // OK still counts as kOk and sets it to an empty string.
  if (dialog.exec() != QDialog::Accepted) return DialogAnswer::kCancel;
  answer = dialog.Line();
  return DialogAnswer::kOk;
}

}  // namespace crvn::window
