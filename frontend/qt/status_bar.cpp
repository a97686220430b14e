// The status bar's fields.

#include "frontend/qt/status_bar.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "frontend/qt/fonts.h"
#include "platform/desktop.h"

namespace crvn::window {

namespace {

constexpr int kBarBorder = 1;
constexpr int kRefreshMs = 1000;

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

StatusBar::StatusBar(QWidget* console, QWidget* parent) : QWidget(parent), console_(console) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  setAcceptDrops(true);
  timer_.setInterval(kRefreshMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    // While the window is minimised there is nothing to show.
    if (!window()->isMinimized() && isVisible()) Refresh();
  });
  qApp->installEventFilter(this);
  Rebuild();
  // The locks are asked of the X server on a connection of its own: after
  // the window has shown, not on the way to it.
  QTimer::singleShot(0, this, [this] { ReadLocks(); });
}

void StatusBar::ReadLocks() {
  platform::KeyboardLocks locks;
  if (platform::ReadKeyboardLocks(locks) == platform::DesktopResult::kDone)
    SetLocks(locks.caps, locks.num);
}

void StatusBar::Rebuild() {
  const QFont font = SectionFont(FontSection::StatusBar, QApplication::font());
  setFont(font);
  const QFontMetrics metrics(font);
  int widths[kStatusFields];
  for (int i = 0; i < kStatusFields; ++i)
    widths[i] = metrics.horizontalAdvance(ToQString(StatusSamples()[i]));
  slots_ = LayOutStatusBar(widths);
  barHeight_ = StatusBarHeight(metrics.height(), kBarBorder);
  Refresh();
  timer_.start();
  update();
}

void StatusBar::Refresh() {
  StatusTexts texts = StatusBarTexts(platform::Now(), UsedSwapBytes(), capsLock_, numLock_);
  for (int i = 0; i < kStatusFields; ++i) {
    if (texts[i] == texts_[i]) continue;
    texts_[i] = std::move(texts[i]);
    update(slots_[i].x, 0, slots_[i].width, height());
  }
}

void StatusBar::SetLocks(bool capsLock, bool numLock) {
  if (capsLock == capsLock_ && numLock == numLock_) return;
  capsLock_ = capsLock;
  numLock_ = numLock;
  Refresh();
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.button());
  painter.setPen(colours.color(QPalette::ButtonText));
  const int fieldHeight = std::max(1, height() - 2 * (kBarBorder + 2));
  for (int i = 0; i < kStatusFields; ++i) {
    const QRect field(slots_[i].x, kBarBorder + 2, slots_[i].width, fieldHeight);
    qDrawShadePanel(&painter, field, colours, true, 1);
    painter.drawText(field.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     ToQString(texts_[i]));
  }
}

void StatusBar::mousePressEvent(QMouseEvent* event) {
  if (console_) console_->setFocus(Qt::MouseFocusReason);
  event->accept();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
  // A lock key changes the keyboard's state as it goes down (locking) or
  // comes up (unlocking): the state is read once the event is handled. The
  // locks may have changed in another window while this one had no focus.
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_CapsLock || key == Qt::Key_NumLock) && !lockReadPending_) {
      lockReadPending_ = true;
      QTimer::singleShot(0, this, [this] {
        lockReadPending_ = false;
        ReadLocks();
      });
    }
  } else if (type == QEvent::ApplicationActivate) {
    ReadLocks();
  }
  return QWidget::eventFilter(watched, event);
}

void StatusBar::dragEnterEvent(QDragEnterEvent* event) {
  if (MayBeFontDrop(*event->mimeData())) event->acceptProposedAction();
}

void StatusBar::dropEvent(QDropEvent* event) {
  if (DropFontOnBar(FontSection::StatusBar, *event->mimeData(), parentWidget(),
                    [this] { Rebuild(); }))
    event->acceptProposedAction();
  else
    QApplication::beep();
}

}  // namespace crvn::window
