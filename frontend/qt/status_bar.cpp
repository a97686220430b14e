// The status bar's fields.

#include "frontend/qt/status_bar.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "frontend/qt/fonts.h"

namespace crvn::window {

namespace {

constexpr int kBarBorder = 1;
constexpr int kRefreshMs = 1000;
// The X server's modifier state: Caps Lock is the Lock bit, Num Lock Mod2.
constexpr quint32 kXLockMask = 1u << 1;
constexpr quint32 kXNumLockMask = 1u << 4;

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

StatusBar::StatusBar(QWidget* console, QWidget* parent) : QWidget(parent), console_(console) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  timer_.setInterval(kRefreshMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    // While the window is minimised there is nothing to show.
    if (!window()->isMinimized() && isVisible()) Refresh();
  });
  if (QGuiApplication::platformName() == QLatin1String("xcb")) qApp->installEventFilter(this);
  Rebuild();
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
  // The state a key event carries is the one before the key: a lock key's
  // own change shows with its release.
  if (event->type() == QEvent::KeyRelease || event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const quint32 state = key->nativeModifiers();
    if (event->type() == QEvent::KeyRelease ||
        (key->key() != Qt::Key_CapsLock && key->key() != Qt::Key_NumLock))
      SetLocks((state & kXLockMask) != 0, (state & kXNumLockMask) != 0);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace crvn::window
