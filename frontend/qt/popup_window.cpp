#include "frontend/qt/popup_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "frontend/qt/key_events.h"
#include "shell/console/codepage.h"
#include "shell/console/key_codes.h"
#include "shell/console/popup.h"

namespace crvn::window {

namespace {

// The list's room beyond its lines.
constexpr int kListSpare = 2;

// A line as the list shows it: the bytes of the code page up to a NUL (a
// line may carry a second text after one, which is not shown).
QString ShownLine(const std::string& line) {
  TextDecoder decoder;
  decoder.Reset(CurrentCodePage());
  std::u32string text;
  for (const char byte : line) {
    if (byte == '\0') break;
    char32_t decoded[2];
    const int count = decoder.Feed(static_cast<uint8_t>(byte), decoded);
    text.append(decoded, static_cast<size_t>(count));
  }
  if (!decoder.Idle()) text += kReplacementCharacter;
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// The KeyCode a key of the list stands for, 0 for one the popup does not
// take. The movement keys go without their Shift or Alt.
int PopupKeyOf(const WindowKeystroke& k) {
  switch (k.key) {
    case VirtualKey::Enter: return k.ctrl ? 10 : 13;
    case VirtualKey::Esc: return 27;
    case VirtualKey::Up: return 328;
    case VirtualKey::Down: return 336;
    case VirtualKey::PageUp: return 329;
    case VirtualKey::PageDown: return 337;
    case VirtualKey::Home: return k.ctrl ? 375 : 327;
    case VirtualKey::End: return k.ctrl ? 373 : 335;
    case VirtualKey::None: break;
    default: return 0;
  }
  if (k.deadKey || k.character == 0) return 0;
  const bool letter = (k.character | 0x20) >= 'a' && (k.character | 0x20) <= 'z';
  if (k.ctrl && letter) return static_cast<int>(k.character & 0x1F);  // Ctrl+D is 4
  if (k.ctrl || k.alt) return 0;
  return CharacterKey(k.character);
}

constexpr int kCtrlC = 3;

}  // namespace

PopupWindow::PopupWindow(PopupState& state, QWidget* textArea, QSize cell, Hooks hooks)
    : QFrame(textArea),
      state_(state),
      cell_(cell),
      hooks_(std::move(hooks)),
      title_(new QLabel(this)),
      list_(new QListWidget(this)) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setAutoFillBackground(true);
  setFont(textArea->font());

  // The title bar: the title in the middle, the close button at the right.
  auto* bar = new QWidget(this);
  bar->setAutoFillBackground(true);
  QPalette barColours = bar->palette();
  barColours.setColor(QPalette::Window, barColours.color(QPalette::Highlight));
  barColours.setColor(QPalette::WindowText, barColours.color(QPalette::HighlightedText));
  bar->setPalette(barColours);
  title_->setText(ShownLine(state_.title()));
  title_->setAlignment(Qt::AlignCenter);
  auto* close = new QToolButton(bar);
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setAutoRaise(true);
  close->setFocusPolicy(Qt::NoFocus);
  close->setToolTip(QStringLiteral("Close"));
  titleHeight_ = std::max(QFontMetrics(font()).height() + 2, 12);
  close->setFixedSize(titleHeight_, titleHeight_);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(0);
  barLayout->addSpacing(titleHeight_);  // keeps the title in the middle
  barLayout->addWidget(title_, 1);
  barLayout->addWidget(close);
  bar->setFixedHeight(titleHeight_);
  QObject::connect(close, &QToolButton::clicked, this, [this] { state_.Close(); });

  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setAttribute(Qt::WA_InputMethodEnabled, true);
  list_->installEventFilter(this);
  QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!showing_ && row >= 0) state_.Select(static_cast<size_t>(row));
  });
  QObject::connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    state_.Select(static_cast<size_t>(list_->row(item)));
    Key(13);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(list_, 1);
  Fill();
}

void PopupWindow::Open() {
  const QWidget* area = parentWidget();
  const int border = frameWidth();
  const int lines = std::max(state_.visibleLines(), 1);
  const QSize size(state_.width() * cell_.width() + 2 * border,
                   lines * cell_.height() + kListSpare + titleHeight_ + 2 * border);
  // At the popup's cell, and all of it inside the text area where it fits.
  const int x =
      std::clamp(state_.left() * cell_.width(), 0, std::max(0, area->width() - size.width()));
  const int y =
      std::clamp(state_.top() * cell_.height(), 0, std::max(0, area->height() - size.height()));
  setGeometry(QRect(QPoint(x, y), size));
  show();
  raise();
  // The lines laid out now, so that the selected one is scrolled to and a
  // click at once finds its line.
  list_->doItemsLayout();
  ShowSelection();
  list_->setFocus(Qt::PopupFocusReason);
}

bool PopupWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_) return QFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ShortcutOverride: event->accept(); return true;
    case QEvent::KeyPress: {
      const auto& key = static_cast<const QKeyEvent&>(*event);
      if (key.key() == Qt::Key_Cancel ||
          (key.key() == Qt::Key_Pause && (key.modifiers() & Qt::ControlModifier))) {
        if (hooks_.breakRequested) hooks_.breakRequested();
        return true;
      }
      for (const WindowKeystroke& k : KeystrokesOf(key, key.text())) {
        const int code = PopupKeyOf(k);
        if (code == kCtrlC) {
          if (hooks_.breakRequested) hooks_.breakRequested();
          return true;
        }
        if (code != 0) Key(code);
        if (state_.exitKey() != kPopupOpen) break;
      }
      return true;  // the list never moves on its own: the state says where
    }
    case QEvent::InputMethod: {
      const auto& method = static_cast<const QInputMethodEvent&>(*event);
      for (const WindowKeystroke& k : TextKeystrokes(method.commitString())) {
        if (state_.exitKey() != kPopupOpen) break;
        Key(CharacterKey(k.character));
      }
      return true;
    }
    default: return false;
  }
}

void PopupWindow::Key(int keyCode) {
  if (state_.HandleKey(keyCode)) return;  // closed
  if (state_.beeped() && hooks_.beep) hooks_.beep();
  if (state_.TakeListChanged()) Fill();
  ShowSelection();
}

void PopupWindow::Fill() {
  showing_ = true;
  list_->clear();
  for (const std::string& line : state_.lines()) {
    auto* item = new QListWidgetItem(ShownLine(line), list_);
    item->setSizeHint(QSize(state_.width() * cell_.width(), cell_.height()));
  }
  showing_ = false;
}

void PopupWindow::ShowSelection() {
  if (state_.lines().empty()) return;
  showing_ = true;
  list_->setCurrentRow(static_cast<int>(state_.selected()));
  list_->verticalScrollBar()->setValue(static_cast<int>(state_.firstShown()));
  showing_ = false;
}

}  // namespace crvn::window
