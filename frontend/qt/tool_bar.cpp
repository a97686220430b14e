// The tool bar's buttons.

#include "frontend/qt/tool_bar.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <optional>

#include "frontend/qt/fonts.h"
#include "shell/console/key_buffer.h"
#include "shell/editor/editor.h"

namespace crvn::window {

namespace {

constexpr int kBarBorder = 1;
constexpr int kButtonTop = kBarBorder + 1;

// The button pressed last, which the editor takes when it reads the marker.
int gPressed = -1;

std::optional<ToolBarButton> PressedButton() {
  if (gPressed < 0 || gPressed >= kToolBarButtons) return std::nullopt;
  const std::optional<ToolBarEntry>& entry = CurrentToolBarButtons()[gPressed];
  if (!entry) return std::nullopt;
  return ToolBarButton{entry->command, entry->mode};
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ToolBar::ToolBar(QWidget* console, QWidget* parent) : QWidget(parent), console_(console) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  setAcceptDrops(true);
  SetToolBarSource(PressedButton);
  Rebuild();
}

// The source stays: it reads only the live buttons, which outlive every
// window (a second window of the process, closed, must not take it from the
// first).
ToolBar::~ToolBar() = default;

void ToolBar::Rebuild() {
  for (QPushButton* button : buttons_) delete button;
  buttons_.clear();
  numbers_.clear();
  const QFont font = SectionFont(FontSection::ToolBar, QApplication::font());
  setFont(font);
  const QFontMetrics metrics(font);
  const ToolBarEntries& entries = CurrentToolBarButtons();
  const auto width = [&](std::string_view label) {
    return metrics.horizontalAdvance(ToQString(label));
  };
  const int buttonHeight = ToolButtonHeight(metrics.height());
  for (const ToolBarSlot& slot : LayOutToolBar(entries, width)) {
    auto* button = new QPushButton(ToQString(entries[slot.button]->label), this);
    button->setFont(font);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(slot.x, kButtonTop, slot.width, buttonHeight);
    const int number = slot.button;
    QObject::connect(button, &QPushButton::clicked, this, [this, number] { Press(number); });
    button->show();
    buttons_.push_back(button);
    numbers_.push_back(number);
  }
  barHeight_ = buttons_.empty() ? 0 : ToolBarHeight(metrics.height(), kBarBorder);
}

QPushButton* ToolBar::Button(int number) const {
  for (size_t i = 0; i < numbers_.size(); ++i)
    if (numbers_[i] == number) return buttons_[i];
  return nullptr;
}

void ToolBar::Press(int number) {
  if (console_) console_->setFocus(Qt::MouseFocusReason);
  // A full buffer drops the marker with its beep, and nothing is
  // remembered: the button pressed before still answers its own marker.
  if (PutKey(kToolBarMarker) == 0) gPressed = number;
}

void ToolBar::mousePressEvent(QMouseEvent* event) {
  if (console_) console_->setFocus(Qt::MouseFocusReason);
  event->accept();
}

void ToolBar::dragEnterEvent(QDragEnterEvent* event) {
  if (MayBeFontDrop(*event->mimeData())) event->acceptProposedAction();
}

void ToolBar::dropEvent(QDropEvent* event) {
  if (DropFontOnBar(FontSection::ToolBar, *event->mimeData(), parentWidget(),
                    [this] { Rebuild(); }))
    event->acceptProposedAction();
  else
    QApplication::beep();
}

}  // namespace crvn::window
