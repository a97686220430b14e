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
#include <QKeyEvent>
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

#include "frontend/qt/terminal_keys.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/pty.h"
#include "shell/base/brk.h"
#include "shell/base/country.h"
#include "shell/config/options.h"
#include "shell/console/codepage.h"
#include "shell/console/console_keys.h"
#include "shell/console/key_buffer.h"
#include "shell/console/keys.h"
#include "shell/console/screen_buffer.h"
#include "shell/interp/shell.h"

namespace crvn::window {

namespace {

constexpr int kRepaintDelayMs = 10;
constexpr int kBlinkMs = 500;
constexpr int kWheelLines = 3;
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

VirtualKey VirtualKeyOf(int key, bool ctrl) {
  switch (key) {
    case Qt::Key_Shift: return VirtualKey::Shift;
    case Qt::Key_Control: return VirtualKey::Ctrl;
    case Qt::Key_Alt: return VirtualKey::Alt;
    case Qt::Key_AltGr: return VirtualKey::AltGr;
    case Qt::Key_Pause: return ctrl ? VirtualKey::Break : VirtualKey::Pause;
    case Qt::Key_Cancel: return VirtualKey::Break;
    case Qt::Key_CapsLock: return VirtualKey::CapsLock;
    case Qt::Key_NumLock: return VirtualKey::NumLock;
    case Qt::Key_Escape: return VirtualKey::Esc;
    case Qt::Key_Tab: return VirtualKey::Tab;
    case Qt::Key_Backtab: return VirtualKey::BackTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VirtualKey::Enter;
    case Qt::Key_Backspace: return VirtualKey::Backspace;
    case Qt::Key_PageUp: return VirtualKey::PageUp;
    case Qt::Key_PageDown: return VirtualKey::PageDown;
    case Qt::Key_End: return VirtualKey::End;
    case Qt::Key_Home: return VirtualKey::Home;
    case Qt::Key_Left: return VirtualKey::Left;
    case Qt::Key_Up: return VirtualKey::Up;
    case Qt::Key_Right: return VirtualKey::Right;
    case Qt::Key_Down: return VirtualKey::Down;
    case Qt::Key_Insert: return VirtualKey::Insert;
    case Qt::Key_Delete: return VirtualKey::Delete;
    default: break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
    return static_cast<VirtualKey>(static_cast<int>(VirtualKey::F1) + (key - Qt::Key_F1));
  return VirtualKey::None;
}

WindowKeystroke KeystrokeOf(const QKeyEvent& event) {
  WindowKeystroke k;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  k.shift = modifiers & Qt::ShiftModifier;
  k.ctrl = modifiers & Qt::ControlModifier;
  k.alt = modifiers & Qt::AltModifier;
  const int key = event.key();
  k.key = VirtualKeyOf(key, k.ctrl);
  k.deadKey = key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay;
  const quint32 native = event.nativeScanCode();
  // X11 key codes are the kernel's scan codes plus 8.
  if (native > 8 && native < 264) k.hardwareScan = static_cast<uint8_t>(native - 8);
  if (k.key != VirtualKey::None) return k;  // a key with a name carries no character
  if (k.ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) {
    k.character = static_cast<char32_t>((k.shift ? 'A' : 'a') + (key - Qt::Key_A));
    return k;
  }
  const QList<uint> text = event.text().toUcs4();
  if (!text.isEmpty() && text.front() >= 0x20 && text.front() != 0x7F) k.character = text.front();
  return k;
}

}  // namespace

// ---- The text area ---------------------------------------------------------------------

class TextArea final : public QWidget {
 public:
  TextArea(WindowConsole& console, QWidget* parent) : QWidget(parent), console_(console) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    ChoosePointer();
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics metrics(font());
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    cellHeight_ = std::max(1, metrics.height());
    ascent_ = metrics.ascent();
    blink_.setInterval(kBlinkMs);
    QObject::connect(&blink_, &QTimer::timeout, this, [this] {
      blinkOn_ = !blinkOn_;
      UpdateCursorCell();
    });
    blink_.start();
  }

  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }

  void SetCursor(bool shown, int row, int column) {
    UpdateCursorCell();
    cursorShown_ = shown;
    cursorRow_ = row;
    cursorColumn_ = column;
    blinkOn_ = true;
    blink_.start();  // a moved cursor shows at once
    UpdateCursorCell();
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
    QString run;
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
        while (stop < end && row.attributes[stop] == attribute && selected(stop) == isSelected)
          ++stop;
        run.clear();
        for (int i = c; i < stop; ++i) {
          const char32_t ch = row.text[i];
          run += QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1);
        }
        // Control characters stored in cells show as blanks.
        for (QChar& q : run)
          if (q.unicode() < 0x20) q = QLatin1Char(' ');
        QColor foreground, background;
        ColorsOf(screen, isSelected ? inverse : attribute, foreground, background);
        const QRect cells((c - left) * cellWidth_, y, (stop - c) * cellWidth_, cellHeight_);
        painter.fillRect(cells, background);
        painter.setPen(foreground);
        // One cell per character, whatever the font's own advance.
        for (int i = 0; i < run.size(); ++i)
          painter.drawText(cells.left() + i * cellWidth_, y + ascent_, QString(run[i]));
        c = stop;
      }
    }
    if (cursorShown_ && blinkOn_ && hasFocus()) {
      const QRect cell = CursorRect();
      const int width =
          std::max(2, cellWidth_ * std::clamp(screen.CursorWidthPercent(), 1, 100) / 100);
      painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter.fillRect(QRect(cell.left(), cell.top(), width, cell.height()), Qt::white);
    }
  }

  void resizeEvent(QResizeEvent*) override { LayoutCells(); }

  void keyPressEvent(QKeyEvent* event) override {
    console_.KeyPressed(*event);
    event->accept();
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
  void focusInEvent(QFocusEvent*) override { UpdateCursorCell(); }
  void focusOutEvent(QFocusEvent*) override { UpdateCursorCell(); }
  // Tab is a key of the shell, not a move to another widget.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  void ChoosePointer() { setCursor(gOptions->IBeamCursor ? Qt::IBeamCursor : Qt::ArrowCursor); }
  QRect CursorRect() const {
    const ScreenView& view = console_.View();
    return QRect((cursorColumn_ - view.LeftColumn()) * cellWidth_,
                 (cursorRow_ - view.TopRow()) * cellHeight_, cellWidth_, cellHeight_);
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
  int wheel_ = 0;
};

// ---- The frame ---------------------------------------------------------------------------

class ConsoleFrame final : public QWidget {
 public:
  explicit ConsoleFrame(WindowConsole& console)
      : console_(console),
        text_(new TextArea(console, this)),
        vertical_(new QScrollBar(Qt::Vertical, this)),
        horizontal_(new QScrollBar(Qt::Horizontal, this)) {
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
    resize(80 * text_->CellWidth() + 2 + bar, 25 * text_->CellHeight() + bar);
  }

  TextArea* Text() const { return text_; }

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
    const int bar = ScrollBarExtent();
    painter.fillRect(QRect(width() - bar, height() - bar, bar, bar), palette().window());
  }

  void closeEvent(QCloseEvent* event) override {
    // The shell ends from the pump, never inside an event handler.
    console_.RequestClose();
    event->ignore();
  }

 private:
  int ScrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

  void Layout() {
    if (width() < kMinimumLayoutWidth || isMinimized()) return;
    const int bar = ScrollBarExtent();
    const int textWidth = std::max(1, width() - bar), textHeight = std::max(1, height() - bar);
    text_->setGeometry(0, 0, textWidth, textHeight);
    vertical_->setGeometry(textWidth, 0, bar, textHeight);
    horizontal_->setGeometry(0, textHeight, textWidth, bar);
    UpdateScrollBars();
  }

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
  TextArea* text_;
  QScrollBar* vertical_;
  QScrollBar* horizontal_;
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
        if (key >= 256)
          PutKey(static_cast<uint32_t>(key - 256) << 8);
        else if (key >= 0)
          PutKey(static_cast<uint32_t>(key));
        continue;
      }
      char32_t decoded[2];
      const int count = decoder.Feed(byte, decoded);
      ++i;
      for (int k = 0; k < count; ++k) PutKey(decoded[k] & 0xFFFF);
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
  const WindowKeystroke keystroke = KeystrokeOf(event);
  // While output is held, a key only ends the hold, as ever; Pause and
  // Ctrl+Break stay the shell's.
  const bool shells = keystroke.key == VirtualKey::Pause || keystroke.key == VirtualKey::Break;
  if (ProgramInForeground() && pty_.master >= 0 && !ScreenPaused() && !shells) {
    // A Ctrl combination without a letter (Ctrl+[, Ctrl+\) comes as the
    // control character the toolkit gives for it.
    const QString text = event.text();
    const char control =
        text.size() == 1 && text[0].unicode() < 0x20 ? static_cast<char>(text[0].unicode()) : 0;
    const bool application = TheScreen().ApplicationCursorKeys();
    for (int i = 0; i < std::max(1, keystroke.repeat); ++i)
      SendToProgram(TerminalKeyBytes(keystroke, control, application));
    return;
  }
  if (KeyFromWindow(keystroke) == kKeyBreak) RequestBreak();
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

void WindowConsole::ConsoleResized(int, int rows) {
  // Programs wrap at the line width, which may be wider than the window.
  platform::ResizeConsolePty(pty_, ScreenWidth(), rows);
  platform::SignalConsoleResized(foregroundProgram_);
}

QWidget* WindowConsole::Frame() const { return frame_.get(); }
QWidget* WindowConsole::TextArea() const { return frame_->Text(); }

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
      while (line.size() > 1 && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
        line.pop_back();
      line.pop_back();
      ScreenWrite("\b \b", -1, 0);
      continue;
    }
    if (key < 0x20 || key == 0x7F || key > 0xFF || line.size() >= limit) continue;
    const char byte = static_cast<char>(key);
    line += byte;
    ScreenWrite(std::string_view(&byte, 1), -1, 0);
  }
}

int WindowConsole::ReadConsoleKey() { return static_cast<int>(GetKey(1)); }

void WindowConsole::ShowMessageBox(std::string_view title, std::string_view text) {
  QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // The box runs an event loop of its own: its handlers are inside one.
  ++eventDepth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{eventDepth_};
  QMessageBox::information(
      frame_.get(), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), body);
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
    default: frame->show(); break;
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
