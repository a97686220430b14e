// The window console: frame, text area, scroll bars, keystrokes and the pump.

#include "frontend/qt/window_console.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "frontend/qt/bar_hooks.h"
#include "frontend/qt/console_edit.h"
#include "frontend/qt/dialogs.h"
#include "frontend/qt/fonts.h"
#include "frontend/qt/frame_commands.h"
#include "frontend/qt/key_events.h"
#include "frontend/qt/menus.h"
#include "frontend/qt/popup_window.h"
#include "frontend/qt/printing.h"
#include "frontend/qt/status_bar.h"
#include "frontend/qt/terminal_keys.h"
#include "frontend/qt/tool_bar.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/pty.h"
#include "shell/base/brk.h"
#include "shell/base/country.h"
#include "shell/base/settings.h"
#include "shell/config/options.h"
#include "shell/console/cell_width.h"
#include "shell/console/codepage.h"
#include "shell/console/console_keys.h"
#include "shell/console/key_buffer.h"
#include "shell/console/key_codes.h"
#include "shell/console/keys.h"
#include "shell/console/popup.h"
#include "shell/console/screen_buffer.h"
#include "shell/interp/shell.h"

namespace crvn::window {

namespace {

constexpr int kRepaintDelayMs = 10;
constexpr int kBlinkMs = 500;
constexpr int kWheelLines = 3;
// Below this no character is wider than a cell (the Hangul jamo begin here).
constexpr char32_t kFirstWideCharacter = 0x1100;
// While output streams, the window is repainted at least this often.
constexpr long long kFlushPumpMs = 30;
// The frame is not laid out while narrower than this.
constexpr int kMinimumLayoutWidth = 96;
// How often the pseudo-terminal's handler looks again while output is held,
// and the most that is taken at once.
constexpr int kHeldOutputPollMs = 50;
constexpr size_t kProgramOutputDrain = 16 * 1024 * 1024;

long long NowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

QColor ColorOf(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u)); }

// The foreground and background an attribute is painted in.
void ColorsOf(const ScreenBuffer& screen, uint8_t attribute, QColor& foreground,
              QColor& background) {
  if (attribute == 0) {
    foreground = ColorOf(screen.DefaultForeground());
    background = ColorOf(screen.DefaultBackground());
    return;
  }
  const auto& palette = ScreenBuffer::Palette();
  foreground = ColorOf(palette[attribute & 0x0F]);
  background = ColorOf(palette[(attribute >> 4) & 0x0F]);
}

}  // namespace

// ---- The text area ---------------------------------------------------------------------

class TextArea final : public QWidget {
 public:
  TextArea(WindowConsole& console, QWidget* parent) : QWidget(parent), console_(console) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Input methods compose here as in any text field: dead keys, compose
    // sequences and the input methods of East Asian scripts.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    ChoosePointer();
    TakeFont(
        SectionFont(FontSection::Console, QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    blink_.setInterval(kBlinkMs);
    QObject::connect(&blink_, &QTimer::timeout, this, [this] {
      blinkOn_ = !blinkOn_;
      UpdateCursorCell();
    });
    blink_.start();
  }

  int CellWidth() const { return cellWidth_; }
  // The console's font and the cell its metrics give; the grid is laid out
  // again.
  void TakeFont(const QFont& font) {
    setFont(font);
    const CellMetrics cell = CellOf(font);
    cellWidth_ = cell.width;
    cellHeight_ = cell.height;
    ascent_ = cell.ascent;
    if (isVisible()) LayoutCells();
  }
  int CellHeight() const { return cellHeight_; }

  void SetCursor(bool shown, int row, int column) {
    UpdateCursorCell();
    cursorShown_ = shown;
    cursorRow_ = row;
    cursorColumn_ = column;
    blinkOn_ = true;
    blink_.start();  // a moved cursor shows at once
    UpdateCursorCell();
    // An input method's candidate window follows the cursor.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const ScreenView& view = console_.View();
    const ScreenBuffer& screen = view.Screen();
    QPainter painter(this);
    painter.setFont(font());
    painter.fillRect(event->rect(), ColorOf(screen.DefaultBackground()));
    const int firstRow = std::max(0, event->rect().top() / cellHeight_);
    const int lastRow = std::min(view.LastVisibleRow(), event->rect().bottom() / cellHeight_);
    const int left = view.LeftColumn();
    const int columns = view.VisibleColumns() + 1;  // a partly shown column too
    const uint8_t inverse = screen.InverseAttribute();
    const QFontMetrics metrics(font());
    for (int r = firstRow; r <= lastRow; ++r) {
      const ScreenRowView row = view.ShownRow(r);
      const int storeRow = view.TopRow() + r;
      const int end = std::min(row.length, left + columns);
      const int y = r * cellHeight_;
      int c = left;
      while (c < end) {
        const auto selected = [&](int column) { return view.Selected(storeRow, column); };
        const uint8_t attribute = row.attributes[c];
        const bool isSelected = selected(c);
        int stop = c + 1;
        // A wide character's second cell goes with its first, whatever its
        // own colours, so that no fill paints over the glyph.
        while (stop < end && (row.text[stop] == kWideContinuation ||
                              (row.attributes[stop] == attribute && selected(stop) == isSelected)))
          ++stop;
        QColor foreground, background;
        ColorsOf(screen, isSelected ? inverse : attribute, foreground, background);
        const QRect cells((c - left) * cellWidth_, y, (stop - c) * cellWidth_, cellHeight_);
        painter.fillRect(cells, background);
        painter.setPen(foreground);
        // Each character in its cells (a wide one in two, its glyph across
        // both), whatever the font's own advance; control characters stored
        // in cells show as blanks.
        for (int i = c; i < stop; ++i) {
          const char32_t ch = row.text[i];
          if (ch <= 0x20 || ch == kWideContinuation) continue;
          const bool wide = i + 1 < row.length && row.text[i + 1] == kWideContinuation;
          DrawCharacter(painter, metrics, cells.left() + (i - c) * cellWidth_, y, ch, wide ? 2 : 1);
        }
        c = stop;
      }
    }
    if (!preedit_.isEmpty()) PaintPreedit(painter, screen);
    if (cursorShown_ && blinkOn_ && hasFocus()) {
      const QRect cell = CursorRect();
      const int width =
          std::max(2, cell.width() * std::clamp(screen.CursorWidthPercent(), 1, 100) / 100);
      painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter.fillRect(QRect(cell.left(), cell.top(), width, cell.height()), Qt::white);
    }
  }

  void resizeEvent(QResizeEvent*) override { LayoutCells(); }

  void keyPressEvent(QKeyEvent* event) override {
    // While a popup is open its list has the keys.
    if (QWidget* list = console_.PopupFocus())
      QCoreApplication::sendEvent(list, event);
    else
      console_.KeyPressed(*event);
    event->accept();
  }

  // What an input method composes is shown at the cursor until it is
  // committed (then it is typed) or given up.
  void inputMethodEvent(QInputMethodEvent* event) override {
    UpdatePreeditRow();
    preedit_ = event->preeditString().toUcs4();
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes())
      if (a.type == QInputMethodEvent::Cursor)
        preeditCursor_ = std::clamp(CodePointsBefore(event->preeditString(), a.start), 0,
                                    static_cast<int>(preedit_.size()));
    UpdatePreeditRow();
    if (!event->commitString().isEmpty()) console_.TextCommitted(event->commitString());
    event->accept();
  }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    switch (query) {
      case Qt::ImEnabled: return true;
      case Qt::ImCursorRectangle: return CursorRect();
      case Qt::ImFont: return font();
      case Qt::ImCursorPosition:
      case Qt::ImAnchorPosition: return 0;
      case Qt::ImSurroundingText:
      case Qt::ImCurrentSelection: return QString();
      // A command line: no corrections, no capitals of their own.
      case Qt::ImHints: return static_cast<int>(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
      default: return QWidget::inputMethodQuery(query);
    }
  }

  void wheelEvent(QWheelEvent* event) override {
    wheel_ += event->angleDelta().y();
    while (wheel_ >= 120 || wheel_ <= -120) {
      const bool back = wheel_ > 0;
      wheel_ += back ? -120 : 120;
      for (int i = 0; i < kWheelLines; ++i)
        console_.View().Scroll(ScrollAxis::Vertical,
                               back ? ScrollAction::LineBack : ScrollAction::LineForward, 0);
    }
    event->accept();
  }

  // The pointer follows the IBeamCursor option, looked at again whenever
  // the pointer comes in.
  void enterEvent(QEnterEvent*) override { ChoosePointer(); }
  void focusInEvent(QFocusEvent*) override {
    UpdateCursorCell();
    // The open popup keeps the focus: a click on the text gives it back.
    if (QWidget* list = console_.PopupFocus())
      QTimer::singleShot(0, list, [list] { list->setFocus(Qt::OtherFocusReason); });
  }
  void focusOutEvent(QFocusEvent*) override { UpdateCursorCell(); }
  // Tab is a key of the shell, not a move to another widget.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void ChoosePointer() { setCursor(gOptions->IBeamCursor ? Qt::IBeamCursor : Qt::ArrowCursor); }
  // The cells of the cursor (two over a wide character); while an input
  // method composes, the cell of its cursor in the text composed.
  QRect CursorRect() const {
    const ScreenView& view = console_.View();
    int cells = 1;
    if (preedit_.isEmpty()) {
      const ScreenRowView row = view.Screen().Row(cursorRow_);
      if (cursorColumn_ + 1 < row.length && row.text[cursorColumn_ + 1] == kWideContinuation)
        cells = 2;
    } else if (preeditCursor_ < preedit_.size()) {
      cells = std::max(1, CharacterCells(preedit_[preeditCursor_]));
    }
    return QRect((cursorColumn_ + PreeditCells(preeditCursor_) - view.LeftColumn()) * cellWidth_,
                 (cursorRow_ - view.TopRow()) * cellHeight_, cells * cellWidth_, cellHeight_);
  }
  // The cells the first `count` characters composed take.
  int PreeditCells(qsizetype count) const {
    int cells = 0;
    for (qsizetype i = 0; i < count && i < preedit_.size(); ++i)
      cells += CharacterCells(preedit_[i]);
    return cells;
  }
  void UpdatePreeditRow() {
    if (preedit_.isEmpty()) return;
    const QRect cell = CursorRect();
    update(QRect(0, cell.top(), width(), cell.height()));
  }
  static int CodePointsBefore(const QString& text, int units) {
    return static_cast<int>(text.left(units).toUcs4().size());
  }
  // One character in its `cells` cells from x, y: a wide one (East Asian
  // scripts, most emoji) has two and is drawn across them at its full
  // width. A glyph wider than its cells (a fallback font's, or a character
  // the screen gives one cell) is narrowed to them rather than drawn over
  // the next character; a narrower wide glyph is centred.
  void DrawCharacter(QPainter& painter, const QFontMetrics& metrics, int x, int y, char32_t c,
                     int cells) const {
    const QString glyph = QString::fromUcs4(&c, 1);
    const int room = cells * cellWidth_;
    const int advance = c < kFirstWideCharacter ? 0 : metrics.horizontalAdvance(glyph);
    if (advance <= room + cellWidth_ / 4) {
      painter.drawText(x + (cells > 1 ? std::max(0, (room - advance) / 2) : 0), y + ascent_, glyph);
      return;
    }
    painter.save();
    painter.translate(x, y + ascent_);
    painter.scale(static_cast<double>(room) / advance, 1.0);
    painter.drawText(0, 0, glyph);
    painter.restore();
  }
  // The composed text over the cells from the cursor on, in the cells the
  // screen will give it, underlined as text fields show it.
  void PaintPreedit(QPainter& painter, const ScreenBuffer& screen) {
    const ScreenView& view = console_.View();
    const int x = (cursorColumn_ - view.LeftColumn()) * cellWidth_;
    const int y = (cursorRow_ - view.TopRow()) * cellHeight_;
    const QRect cells(x, y, PreeditCells(preedit_.size()) * cellWidth_, cellHeight_);
    const QColor foreground = ColorOf(screen.DefaultForeground());
    painter.fillRect(cells, ColorOf(screen.DefaultBackground()));
    painter.setPen(foreground);
    const QFontMetrics metrics(font());
    int at = x;
    for (const uint c : preedit_) {
      const int width = CharacterCells(c);
      if (width == 0) continue;
      DrawCharacter(painter, metrics, at, y, c, width);
      at += width * cellWidth_;
    }
    painter.drawLine(cells.left(), cells.bottom(), cells.right(), cells.bottom());
  }
  void UpdateCursorCell() {
    if (cursorShown_) update(CursorRect());
  }
  void LayoutCells() {
    const int columns = std::max(1, (width() - 2) / cellWidth_);
    const int rows = std::max(1, height() / cellHeight_);
    ScreenSetWindowSize(columns, rows);
    console_.ConsoleResized(columns, rows);
    update();
  }

  WindowConsole& console_;
  QTimer blink_;
  int cellWidth_ = 8, cellHeight_ = 16, ascent_ = 12;
  bool cursorShown_ = false, blinkOn_ = true;
  int cursorRow_ = 0, cursorColumn_ = 0;
  QList<uint> preedit_;    // what an input method composes, not typed yet
  int preeditCursor_ = 0;  // its cursor, in characters
  int wheel_ = 0;
};

// ---- The frame ---------------------------------------------------------------------------

class ConsoleFrame final : public QWidget {
 public:
  explicit ConsoleFrame(WindowConsole& console)
      : console_(console),
        text_(new TextArea(console, this)),
        vertical_(new QScrollBar(Qt::Vertical, this)),
        horizontal_(new QScrollBar(Qt::Horizontal, this)),
        toolBar_(new ToolBar(text_, this)),
        statusBar_(new StatusBar(text_, this)) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusProxy(text_);
    const auto scroll = [this](ScrollAxis axis, QScrollBar* bar, int action) {
      ScreenView& view = console_.View();
      switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
          return view.Scroll(axis, ScrollAction::LineBack, 0);
        case QAbstractSlider::SliderSingleStepAdd:
          return view.Scroll(axis, ScrollAction::LineForward, 0);
        case QAbstractSlider::SliderPageStepSub:
          return view.Scroll(axis, ScrollAction::PageBack, 0);
        case QAbstractSlider::SliderPageStepAdd:
          return view.Scroll(axis, ScrollAction::PageForward, 0);
        case QAbstractSlider::SliderMove:
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum:
          return view.Scroll(axis, ScrollAction::Position, bar->sliderPosition());
        default: return;
      }
    };
    QObject::connect(
        vertical_, &QAbstractSlider::actionTriggered, this,
        [this, scroll](int action) { scroll(ScrollAxis::Vertical, vertical_, action); });
    QObject::connect(
        horizontal_, &QAbstractSlider::actionTriggered, this,
        [this, scroll](int action) { scroll(ScrollAxis::Horizontal, horizontal_, action); });
    repaint_.setSingleShot(true);
    repaint_.setInterval(kRepaintDelayMs);
    QObject::connect(&repaint_, &QTimer::timeout, this, [this] { Repaint(); });

    const int bar = ScrollBarExtent();
    resize(80 * text_->CellWidth() + 2 + bar, 25 * text_->CellHeight() + bar + BarsHeight());
  }

  TextArea* Text() const { return text_; }
  // The menu bar, above everything else.
  void SetMenuBar(QWidget* menu) {
    menu_ = menu;
    resize(width(), height() + menu->sizeHint().height());
    Layout();
  }
  ToolBar* Tools() const { return toolBar_; }
  StatusBar* Status() const { return statusBar_; }

  // The tool bar is there when it has a button and ToolBarOn is set; the
  // status bar when StatusBarOn is.
  bool ToolBarShown() const { return toolBar_->HasButtons() && gOptions->ToolBarOn; }
  bool StatusBarShown() const { return gOptions->StatusBarOn; }
  int BarsHeight() const {
    return (ToolBarShown() ? toolBar_->BarHeight() : 0) +
           (StatusBarShown() ? statusBar_->BarHeight() : 0);
  }
  void Layout() {
    if (width() < kMinimumLayoutWidth || isMinimized()) return;
    const int bar = ScrollBarExtent();
    const int menu = menu_ ? menu_->sizeHint().height() : 0;
    if (menu_) menu_->setGeometry(0, 0, width(), menu);
    const int top = menu + (ToolBarShown() ? toolBar_->BarHeight() : 0);
    const int bottom = StatusBarShown() ? statusBar_->BarHeight() : 0;
    toolBar_->setVisible(top > menu);
    statusBar_->setVisible(bottom > 0);
    toolBar_->setGeometry(0, menu, width(), top - menu);
    statusBar_->setGeometry(0, height() - bottom, width(), bottom);
    const int textWidth = std::max(1, width() - bar);
    const int textHeight = std::max(1, height() - bar - top - bottom);
    text_->setGeometry(0, top, textWidth, textHeight);
    vertical_->setGeometry(textWidth, top, bar, textHeight);
    horizontal_->setGeometry(0, top + textHeight, textWidth, bar);
    corner_ = QRect(textWidth, top + textHeight, bar, bar);
    UpdateScrollBars();
    update();
  }

  // Something changed: repaint soon, once for everything that changes until then.
  void Schedule(bool rows, bool bars) {
    rowsDirty_ |= rows;
    barsDirty_ |= bars;
    if (!repaint_.isActive()) repaint_.start();
  }

  void Repaint() {
    repaint_.stop();
    if (barsDirty_) UpdateScrollBars();
    if (rowsDirty_) text_->update();
    rowsDirty_ = barsDirty_ = false;
  }

 protected:
  void resizeEvent(QResizeEvent*) override { Layout(); }

  void paintEvent(QPaintEvent*) override {
    // The square between the two scroll bars.
    QPainter painter(this);
    painter.fillRect(corner_, palette().window());
  }

  void closeEvent(QCloseEvent* event) override {
    // The shell ends from the pump, never inside an event handler.
    console_.RequestClose();
    event->ignore();
  }

 private:
  int ScrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

  void UpdateScrollBars() {
    const ScreenView& view = console_.View();
    const int rows = view.LastVisibleRow() + 1;
    vertical_->setRange(0, view.LastTopRow());
    vertical_->setPageStep(rows);
    vertical_->setValue(view.TopRow());
    const int columns = view.VisibleColumns();
    horizontal_->setRange(0, view.LastLeftColumn());
    horizontal_->setPageStep(columns);
    horizontal_->setValue(view.LeftColumn());
  }

  WindowConsole& console_;
  QWidget* menu_ = nullptr;
  TextArea* text_;
  QScrollBar* vertical_;
  QScrollBar* horizontal_;
  ToolBar* toolBar_;
  StatusBar* statusBar_;
  QRect corner_;
  QTimer repaint_;
  bool rowsDirty_ = false, barsDirty_ = false;
};

// ---- The console -------------------------------------------------------------------------

WindowConsole::WindowConsole()
    : view_(TheScreen(), *this), frame_(std::make_unique<ConsoleFrame>(*this)) {
  for (int fd = 0; fd < 3; ++fd) {
    platform::FileVersion version;
    if (!platform::VersionOf(fd, version)) continue;
    original_[fd] = {true, version.device, version.inode};
  }
  const QPalette palette = frame_->palette();
  TheScreen().EnsureStore();
  TheScreen().SetSystemColors(palette.color(QPalette::Text).rgb() & 0xFFFFFF,
                              palette.color(QPalette::Base).rgb() & 0xFFFFFF);
  // The mouse, the clipboard and drops on the text area; the menu bar.
  auto* text = frame_->Text();
  editing_ = new ConsoleEditing(*this, text,
                                [text] { return QSize(text->CellWidth(), text->CellHeight()); });
  menuBar_ = BuildMenuBar(*this, *editing_, frame_.get());
  frame_->SetMenuBar(menuBar_);
  // The menu's entries for printing, the fonts and the bars.
  InstallBarHooks(*this);
}

WindowConsole::~WindowConsole() {
  if (pty_.master >= 0) TheScreen().SetTerminal(nullptr);
}

bool WindowConsole::AttachConsolePty() {
  if (!platform::OpenConsolePty(pty_, ScreenWidth(), ScreenLastVisibleRow() + 1)) return false;
  HandlesChanged();
  TheScreen().SetTerminal(this);
  // Programs' output arrives on the master; the pump hands it to the screen.
  ptyNotifier_ = std::make_unique<QSocketNotifier>(pty_.master, QSocketNotifier::Read);
  QObject::connect(ptyNotifier_.get(), &QSocketNotifier::activated, [this] { PtyReadable(); });
  return true;
}

bool WindowConsole::ReadPty(size_t limit, long long untilMs) {
  char buffer[16384];
  for (size_t taken = 0; taken < limit && NowMs() < untilMs;) {
    const ssize_t got = platform::ReadConsolePty(pty_, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) break;
    ScreenWrite(std::string_view(buffer, static_cast<size_t>(got)), -1, kScreenTerminal);
    taken += static_cast<size_t>(got);
  }
  return true;
}

void WindowConsole::PtyReadable() {
  // Held output (Ctrl+S) stays in the pseudo-terminal, which in turn holds
  // the program when it fills, as a terminal does; the notifier looks again
  // shortly.
  if (ScreenPaused()) {
    ptyNotifier_->setEnabled(false);
    QTimer::singleShot(kHeldOutputPollMs, frame_.get(), [this] { ptyNotifier_->setEnabled(true); });
    return;
  }
  // A bounded time per turn, as often as a writer pumps: the event loop
  // serves keys, repaints and resizing between turns while a program floods
  // the console.
  const bool open = ReadPty(kProgramOutputDrain, NowMs() + kFlushPumpMs);
  if (!open) ptyNotifier_->setEnabled(false);
}

void WindowConsole::ShowProgramOutput() {
  // The program has ended, so what it wrote is all in the pseudo-terminal
  // (a read waits for the kernel's pending transfer); a program it left
  // running may write on, so this takes a bounded amount.
  if (pty_.master < 0) return;
  if (ptyNotifier_ && ptyNotifier_->isEnabled() &&
      !ReadPty(kProgramOutputDrain, std::numeric_limits<long long>::max()))
    ptyNotifier_->setEnabled(false);
  EndProgram(true);
}

void WindowConsole::EndProgram(bool keepTypedInput) {
  if (pty_.master < 0) return;
  if (keepTypedInput) {
    // Keys typed for the program and not read: the shell reads them next,
    // as it would have without the program.
    const std::string typed = platform::TakeConsolePtyInput(pty_);
    TextDecoder decoder;
    decoder.Reset(CurrentCodePage());
    for (size_t i = 0; i < typed.size();) {
      const unsigned char byte = static_cast<unsigned char>(typed[i]);
      if (decoder.Idle() && (byte == 0x1B || byte == 0x7F)) {
        size_t used = 1;
        const int key = DecodeTerminalKey(std::string_view(typed).substr(i), true, used);
        i += std::max<size_t>(used, 1);
        if (const uint32_t entry = key >= 0 ? KeyEntry(key) : 0) PutKey(entry);
        continue;
      }
      char32_t decoded[2];
      const int count = decoder.Feed(byte, decoded);
      ++i;
      for (int k = 0; k < count; ++k) PutKey(CharacterEntry(decoded[k]));
    }
  } else {
    platform::DiscardConsolePtyInput(pty_);
  }
  TheScreen().EndTerminalSession();
  if (programTitle_) {
    programTitle_ = false;
    frame_->setWindowTitle(QString::fromStdString(shellTitle_));
  }
}

void WindowConsole::KeyPressed(const QKeyEvent& event) {
  // A character beyond the BMP may come in two events, a half in each.
  QString text = event.text();
  if (highSurrogate_ != 0) {
    if (!text.isEmpty() && text.front().isLowSurrogate()) text.prepend(QChar(highSurrogate_));
    highSurrogate_ = 0;
  }
  if (text.size() == 1 && text.front().isHighSurrogate()) {
    highSurrogate_ = text.front().unicode();
    return;
  }
  // A Ctrl combination without a letter (Ctrl+[, Ctrl+\) comes as the
  // control character the toolkit gives for it.
  const char control = ControlCharacterOf(event);
  for (const WindowKeystroke& keystroke : KeystrokesOf(event, text)) Deliver(keystroke, control);
}

void WindowConsole::TextCommitted(const QString& text) {
  for (const WindowKeystroke& keystroke : TextKeystrokes(text)) Deliver(keystroke, 0);
}

void WindowConsole::Deliver(const WindowKeystroke& keystroke, char control) {
  // While output is held, a key only ends the hold, as ever; Pause and
  // Ctrl+Break stay the shell's.
  const bool shells = keystroke.key == VirtualKey::Pause || keystroke.key == VirtualKey::Break;
  if (ProgramInForeground() && pty_.master >= 0 && !ScreenPaused() && !shells) {
    const bool application = TheScreen().ApplicationCursorKeys();
    for (int i = 0; i < std::max(1, keystroke.repeat); ++i)
      SendToProgram(TerminalKeyBytes(keystroke, control, application));
    return;
  }
  if (KeyFromWindow(keystroke) == kKeyBreak) RequestBreak();
}

QWidget* WindowConsole::PopupFocus() const { return popup_ ? popup_->List() : nullptr; }

bool WindowConsole::RunPopup(PopupState& state) {
  // Milliseconds of a tick of the beep's length.
  constexpr unsigned kMillisecondsPerTick = 54;
  auto* text = frame_->Text();
  auto* popup = new PopupWindow(
      state, text, QSize(text->CellWidth(), text->CellHeight()),
      {[this] { RequestBreak(); },
       [this] { Sound(Settings().beepFrequency, Settings().beepLength * kMillisecondsPerTick); }});
  popup_ = popup;
  // The popup gone with the window (it is the text area's child) is Esc.
  const QMetaObject::Connection gone = QObject::connect(popup, &QObject::destroyed, [this, &state] {
    popup_ = nullptr;
    state.Close();
  });
  // Also when a break unwinds from the pump: the popup goes, the console
  // has the focus again.
  struct Closer {
    WindowConsole& console;
    QMetaObject::Connection gone;
    QWidget* text;
    ~Closer() {
      QObject::disconnect(gone);
      delete console.popup_;
      console.popup_ = nullptr;
      text->setFocus(Qt::OtherFocusReason);
    }
  };
  {
    Closer closer{*this, gone, text};
    popup->Open();
    while (state.exitKey() == kPopupOpen) Pump(true);
  }
  Pump(false);
  return true;
}

void WindowConsole::SendToProgram(const std::string& bytes) {
  if (bytes.empty()) return;
  // The terminal's interrupt (Ctrl+C while the program has signals on):
  // what the program has not read yet goes, and the shell breaks, which
  // ends the program. A program that switched signals off reads ^C as a key.
  if (bytes.size() == 1 && platform::ConsolePtyInterrupts(pty_, bytes[0])) {
    platform::DiscardConsolePtyInput(pty_);
    RequestBreak();
    return;
  }
  platform::WriteConsolePty(pty_, bytes.data(), bytes.size());
}

void WindowConsole::Answer(std::string_view bytes) {
  if (pty_.master >= 0) platform::WriteConsolePty(pty_, bytes.data(), bytes.size());
}

void WindowConsole::Title(std::string_view title) {
  if (!programTitle_) shellTitle_ = frame_->windowTitle().toStdString();
  programTitle_ = true;
  frame_->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

std::vector<std::string> WindowConsole::ProgramEnvironment(std::vector<std::string> environment) {
  if (pty_.master < 0) return environment;
  // The terminal the window is, and its size, replacing what the shell was
  // started with.
  std::erase_if(environment, [](const std::string& entry) {
    for (std::string_view name : {"TERM=", "TERMCAP=", "COLORTERM=", "COLUMNS=", "LINES="})
      if (entry.starts_with(name)) return true;
    return false;
  });
  environment.push_back("TERM=ansi");
  environment.push_back("COLUMNS=" + std::to_string(ScreenWidth()));
  environment.push_back("LINES=" + std::to_string(ScreenLastVisibleRow() + 1));
  return environment;
}

std::string WindowConsole::ConsoleDevicePath() {
  return pty_.master >= 0 ? pty_.slavePath : FrontEnd::ConsoleDevicePath();
}

void WindowConsole::ConsoleResized(int columns, int rows) {
  // Programs wrap at the line width, which may be wider than the window.
  platform::ResizeConsolePty(pty_, ScreenWidth(), rows);
  platform::SignalConsoleResized(foregroundProgram_);
  // The line editor learns of it by the count (a change of pixels within
  // the same cells is none).
  if (columns != shownColumns_ || rows != shownRows_) CountConsoleResize();
  shownColumns_ = columns;
  shownRows_ = rows;
}

QWidget* WindowConsole::Frame() const { return frame_.get(); }

bool WindowConsole::PasteToProgram(const std::string& text) {
  if (!ProgramInForeground() || pty_.master < 0) return false;
  // Typed as a terminal types a paste: each line end as Enter.
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    bytes += text[i] == '\n' ? '\r' : text[i];
  }
  SendToProgram(bytes);
  return true;
}

void WindowConsole::ShellEnding() { WriteFrameSettings(frame_.get()); }
QWidget* WindowConsole::TextArea() const { return frame_->Text(); }
ToolBar* WindowConsole::Tools() const { return frame_->Tools(); }
StatusBar* WindowConsole::Status() const { return frame_->Status(); }

void WindowConsole::ShowToolBar(bool on) {
  gOptions->ToolBarOn = on;
  frame_->Layout();
}

void WindowConsole::ShowStatusBar(bool on) {
  gOptions->StatusBarOn = on;
  frame_->Layout();
}

void WindowConsole::ApplyFonts() {
  frame_->Text()->TakeFont(SectionFont(FontSection::Console, frame_->Text()->font()));
  frame_->Tools()->Rebuild();
  frame_->Status()->Rebuild();
  frame_->Layout();
}

bool WindowConsole::ChooseFont(FontSection section) {
  if (!ChooseSectionFont(section, frame_.get())) return false;
  ApplyFonts();
  return true;
}

bool WindowConsole::PrintConsole() {
  return OpenPrintDialog(frame_.get(), ConsolePrintSource(view_, frame_->windowTitle()));
}

void WindowConsole::RowsChanged(int, int, int) { frame_->Schedule(true, false); }
void WindowConsole::ViewChanged(int) { frame_->Schedule(true, true); }
void WindowConsole::ScrollRangeChanged(int, int) { frame_->Schedule(false, true); }
void WindowConsole::CursorChanged(bool shown, int row, int column) {
  frame_->Text()->SetCursor(shown, row, column);
}
void WindowConsole::CellsWritten(int, int, int) { frame_->Schedule(true, false); }
void WindowConsole::Cleared(bool) { frame_->Schedule(true, true); }
void WindowConsole::Bell() { QApplication::beep(); }

void WindowConsole::Flush() {
  frame_->Schedule(false, false);
  // Streaming output still shows: let the repaint timer run now and then.
  // A write inside an event handler (the pseudo-terminal's) never starts an
  // event loop of its own: the handler returns to the one that called it.
  if (eventDepth_ == 0 && NowMs() - lastPumpMs_ >= kFlushPumpMs) Pump(false);
}

void WindowConsole::WaitWhilePaused() { Pump(true); }

void WindowConsole::WaitForHandle(int fd) {
  // The shell waits for a program: it has the keys meanwhile.
  struct Foreground {
    int& program;
    int saved;
    ~Foreground() { program = saved; }
  } foreground{foregroundProgram_, foregroundProgram_};
  foregroundProgram_ = fd;
  QSocketNotifier notifier(fd, QSocketNotifier::Read);
  bool ready = false;
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    ready = true;
    notifier.setEnabled(false);
  });
  while (!ready) Pump(true);
}

bool WindowConsole::WaitForInput(int fd, int milliseconds) {
  // Keys typed in the window arrive as events; a handle is watched by a
  // notifier and the time by a timer, so the wait needs no polling.
  const bool console = fd >= 0 && IsConsole(fd);
  bool ready = false, expired = false;
  std::unique_ptr<QSocketNotifier> notifier;
  if (fd >= 0 && !console) {
    notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
      ready = true;
      notifier->setEnabled(false);
    });
  }
  QTimer timer;
  timer.setSingleShot(true);
  if (milliseconds >= 0) {
    QObject::connect(&timer, &QTimer::timeout, [&] { expired = true; });
    timer.start(milliseconds);
  }
  while (true) {
    if (ready || (console && KeyAvailable())) return true;
    if (expired) return false;
    Pump(true);
  }
}

bool WindowConsole::ReadClipboard(std::string& text) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return false;
  text = data->text().toStdString();
  return true;
}

bool WindowConsole::WriteClipboard(std::string_view text) {
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

void WindowConsole::Pump(bool wait) {
  lastPumpMs_ = NowMs();
  ++eventDepth_;
  QCoreApplication::processEvents(wait ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                       : QEventLoop::AllEvents);
  --eventDepth_;
  // Called from inside an event handler (a write that flushes, a scroll):
  // the pump that dispatched the handler acts on breaks and closes once the
  // handler has returned, so nothing unwinds through the toolkit.
  if (eventDepth_ > 0) return;
  if (platform::TerminateSignalPending()) TerminateShell();
  if (closePending_) {
    closePending_ = false;
    ExitShell();
  }
  if (platform::TakeBreakSignal()) breakPending_ = true;
  if (breakPending_) {
    breakPending_ = false;
    frame_->Repaint();
    HandleCtrlC();
  }
}

bool WindowConsole::IsConsole(int fd) {
  // With the pseudo-terminal, the console is its slave, whatever the handle.
  if (pty_.master >= 0) return platform::IsConsolePtyHandle(pty_, fd);
  if (fd < 0 || fd > 2) return false;
  if (known_[fd] == 0) {
    platform::FileVersion version;
    const bool open = platform::VersionOf(fd, version);
    // A handle closed at start-up and still closed counts as the window too.
    const bool same = open ? original_[fd].valid && original_[fd].device == version.device &&
                                 original_[fd].inode == version.inode
                           : !original_[fd].valid;
    known_[fd] = same ? 1 : 2;
  }
  return known_[fd] == 1;
}

void WindowConsole::HandlesChanged() { known_[0] = known_[1] = known_[2] = 0; }

void WindowConsole::WriteConsole(int, std::string_view text, int attribute) {
  ScreenWrite(text, attribute, 0);
}

size_t WindowConsole::ReadConsoleLine(std::string& line, size_t limit) {
  // A minimal input line: typed characters, Backspace and Enter.
  line.clear();
  ScreenShowCursor();
  while (true) {
    const uint32_t key = GetKey(1);
    if (key == 10 || key == 13) {
      ScreenWrite("\r\n", -1, 0);
      return line.size() + 1;
    }
    if (key == 8) {
      if (line.empty()) continue;
      // A whole UTF-8 sequence goes at once.
      if (CurrentCodePage() == kCodePageUtf8)
        while (line.size() > 1 && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
          line.pop_back();
      line.pop_back();
      ScreenWrite("\b \b", -1, 0);
      continue;
    }
    const std::string text = KeyText(static_cast<int>(key));
    if (text.empty() || key < 0x20 || key == 0x7F || line.size() + text.size() > limit) continue;
    line += text;
    ScreenWrite(text, -1, 0);
  }
}

int WindowConsole::ReadConsoleKey() {
  // A resize is a key only for a reader that asks for it (the line editor,
  // which redraws at once), and only once the screen has the new size.
  const int resizes = ConsoleResizeCount();
  while (!KeyAvailable()) {
    if ((ConsoleKeyOptions() & kConsoleKeyResize) && ConsoleResizeCount() != resizes)
      return kResizeKey;
    Pump(true);
  }
  return static_cast<int>(GetKey(1));
}

namespace {
// A dialog runs an event loop of its own: its handlers are inside one.
struct EventLoopInside {
  explicit EventLoopInside(int& depth) : depth(depth) { ++depth; }
  ~EventLoopInside() { --depth; }
  int& depth;
};
}  // namespace

void WindowConsole::ShowMessageBox(std::string_view title, std::string_view text) {
  QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  EventLoopInside inside(eventDepth_);
  QMessageBox::information(
      frame_.get(), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), body);
}

DialogAnswer WindowConsole::AskMessageBox(std::string_view title, std::string_view text,
                                          MessageButtons buttons) {
  frame_->Repaint();  // what the shell wrote before the question shows with it
  EventLoopInside inside(eventDepth_);
  return RunMessageBox(frame_.get(), title, text, buttons);
}

DialogAnswer WindowConsole::AskText(const TextRequest& request, std::string& answer) {
  frame_->Repaint();
  EventLoopInside inside(eventDepth_);
  return RunQueryBox(frame_.get(), request, answer);
}

bool WindowConsole::SetFrameState(FrameState state) {
  QWidget* frame = frame_.get();
  switch (state) {
    case FrameState::kMinimized: frame->showMinimized(); break;
    case FrameState::kMaximized: frame->showMaximized(); break;
    case FrameState::kRestored: frame->showNormal(); break;
  }
  return true;
}

bool WindowConsole::PlaceFrame(int x, int y, int width, int height) {
  QWidget* frame = frame_.get();
  if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
  // The desktop's coordinates run up from its lower left corner; the
  // screen's down from the top left.
  const QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
  const QRect desktop = screen ? screen->virtualGeometry() : QRect();
  const int top = desktop.y() + desktop.height() - y - height;
  // The size is the frame's, its edges and title bar included: the window
  // manager's part comes off the client area.
  const QSize edges = frame->frameGeometry().size() - frame->geometry().size();
  frame->move(desktop.x() + x, top);
  frame->resize(std::max(1, width - edges.width()), std::max(1, height - edges.height()));
  frame->show();
  frame->raise();
  frame->activateWindow();
  return true;
}

int WindowConsole::ConsoleColumns() { return view_.VisibleColumns(); }
int WindowConsole::ConsoleRows() { return view_.LastVisibleRow() + 1; }

void WindowConsole::DisplayPixels(int& width, int& height) {
  width = height = 0;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->size();
    width = size.width();
    height = size.height();
  }
}

std::string_view WindowConsole::BreakEcho() {
  // A break that ends a program in the foreground: the screen it drew goes
  // before the "^C".
  if (ProgramInForeground()) EndProgram(false);
  return "^C\r\n";
}

void WindowConsole::SetTitle(std::string_view title) {
  programTitle_ = false;
  frame_->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

void WindowConsole::Sound(unsigned, unsigned milliseconds) {
  if (milliseconds > 0) QApplication::beep();
}

void WindowConsole::DiscardTypeAhead() {
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  ClearKeyBuffer();
}

WindowConsole* CreateWindowConsole(int* argc, char** argv) {
  if (!qApp) {
    // The toolkit sees the program's name only: the shell's arguments are its own.
    static int count = 1;
    static char* arguments[] = {argv && argc && *argc > 0 ? argv[0] : const_cast<char*>("crvnos2"),
                                nullptr};
    new QApplication(count, arguments);
  }
  auto* console = new WindowConsole();
  // The product caption until the shell sets its title.
  const std::string& caption = ProductCaption();
  console->Frame()->setWindowTitle(caption.empty() ? QStringLiteral("Corvane")
                                                   : QString::fromStdString(caption));
  // WindowState: 1 maximised, 2 minimised, 3 the place and size of the
  // WindowX, WindowY, WindowWidth and WindowHeight options.
  QWidget* frame = console->Frame();
  switch (gOptions->WindowState) {
    case 1: frame->showMaximized(); break;
    case 2: frame->showMinimized(); break;
    case 3:
      if (gOptions->WindowWidth > 0 && gOptions->WindowHeight > 0)
        frame->setGeometry(static_cast<int>(gOptions->WindowX), static_cast<int>(gOptions->WindowY),
                           static_cast<int>(gOptions->WindowWidth),
                           static_cast<int>(gOptions->WindowHeight));
      frame->show();
      break;
    default:
      PlaceFrameFromIni(frame);
      frame->show();
      break;
  }
  console->TextArea()->setFocus();
  return console;
}

}  // namespace crvn::window

crvn::FrontEnd* CrvnCreateWindowFrontEnd(int* argc, char** argv) {
  crvn::window::WindowConsole* console = crvn::window::CreateWindowConsole(argc, argv);
  // The shell's own window console: its handles become the pseudo-terminal.
  if (console) console->AttachConsolePty();
  return console;
}

crvn::ScreenClient* CrvnWindowScreenClient(crvn::FrontEnd* frontEnd) {
  return &static_cast<crvn::window::WindowConsole*>(frontEnd)->View();
}
