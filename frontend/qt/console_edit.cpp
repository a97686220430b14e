/*
 * Turns the text area's mouse, shortcut and drop events into calls on the console's view, the
 * clipboards and the key buffer. A press starts selection_, moves go through DragTo, and Released
 * ends the drag; they share lastEnd_, the moving end last painted, while the scroll_ timer replays
 * lastPointer_ as long as the pointer is held outside. Text from a clipboard or a drop ends in
 * TypePaste, which hands it to the foreground program or queues it in pasteRest_ for FeedPaste and
 * the feed_ timer. Cut and Delete act just when InputArea shows the selection to lie in the line
 * being edited.
 */
#include "frontend/qt/console_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <array>
#include <string_view>

#include "frontend/qt/window_console.h"
#include "shell/config/inifile.h"
#include "shell/config/options.h"
#include "shell/console/key_buffer.h"
#include "shell/console/screen.h"
#include "shell/console/screen_buffer.h"
#include "shell/editor/editor.h"

namespace crvn::window {

namespace {

// While the pointer stays outside the text area in a drag, the view moves
// toward it this often.
constexpr int kDragScrollMs = 40;
// How often what a paste could not put into the key buffer is offered again.
constexpr int kPasteFeedMs = 10;

// The colour words StdColors is written in.
constexpr std::array<const char*, 8> kColorNames = {"Black", "Blue",    "Green",  "Cyan",
                                                    "Red",   "Magenta", "Yellow", "White"};

// Bit 3 is brightness and the low three bits pick the name: 4 gives "Red", 12 gives "Bri Red".
std::string ColorName(int color) {
  return std::string(color & 8 ? "Bri " : "") + kColorNames[static_cast<size_t>(color & 7)];
}

// The palette colour whose top five bits of each component match, -1 for none.
int PaletteColorOf(uint32_t rgb) {
  const auto& palette = ScreenBuffer::Palette();
  // The low three bits of each component are ignored, so 0x80 matches 0x87 but not 0x88. If two
  // entries match, the lower index wins.
  for (int i = 0; i < 16; ++i)
    if ((palette[static_cast<size_t>(i)] & 0xF8F8F8) == (rgb & 0xF8F8F8)) return i;
  return -1;
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string DroppedPath(const std::string& path) {
  // One special character is enough to quote the whole path: /tmp/a b is typed as "/tmp/a b",
  // while /tmp/ab stays bare.
  constexpr std::string_view kSpecial = " \t,;=+&<>|()^`";
  if (path.find_first_of(kSpecial) == std::string::npos) return path;
  return "\"" + path + "\"";
}

// The text area is the QObject parent, so Qt deletes this object, and with it the filter and both
// timers, along with the widget. The console is held by reference and must outlive it.
ConsoleEditing::ConsoleEditing(WindowConsole& console, QWidget* textArea,
                               std::function<QSize()> cellSize)
    : QObject(textArea),
      console_(console),
      text_(textArea),
      cellSize_(std::move(cellSize)),
      selection_(console.View()) {
  text_->installEventFilter(this);
  text_->setAcceptDrops(true);
  scroll_.setInterval(kDragScrollMs);
  QObject::connect(&scroll_, &QTimer::timeout, this, [this] { DragOutside(); });
  feed_.setInterval(kPasteFeedMs);
  QObject::connect(&feed_, &QTimer::timeout, this, [this] { FeedPaste(); });
}

ScreenPoint ConsoleEditing::PlaceAt(QPoint pixel) const {
  const QSize cell = cellSize_();
  return CellAtPixel(console_.View(), pixel.x(), pixel.y(), cell.width(), cell.height());
}

// On false the two places may not have been filled in, so callers test the result before they read
// them.
bool ConsoleEditing::InputArea(ScreenPoint& start, ScreenPoint& end) const {
  if (console_.ProgramInForeground() || !CurrentInputArea(start, end)) return false;
  // The rest of the line's last row counts as the line: a drag past its
  // last character marks up to its end.
  end.column = std::max(end.column, TheScreen().Width());
  return true;
}

bool ConsoleEditing::SelectionInInput() const {
  ScreenPoint start, end;
  return InputArea(start, end) && SelectionWithin(console_.View(), start, end);
}

// Rows count from the top of the buffer, pixels from the top of the view. With TopRow 100, cells
// 16 high and ends in rows 103 and 101, rows 1 to 3 are painted: y 16, height 48. A negative row
// means the old end is unknown, and everything is painted.
void ConsoleEditing::RepaintRows(ScreenPoint from, ScreenPoint to) {
  const ScreenView& view = console_.View();
  if (from.row < 0 || to.row < 0) return text_->update();
  const int height = cellSize_().height();
  const int first = std::min(from.row, to.row) - view.TopRow();
  const int last = std::max(from.row, to.row) - view.TopRow();
  text_->update(QRect(0, first * height, text_->width(), (last - first + 1) * height));
}

void ConsoleEditing::SetPrimary() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection()) return;
  const std::string text = SelectedText(console_.View());
  // With nothing marked, the primary selection keeps its former text.
  if (!text.empty()) clipboard->setText(FromUtf8(text), QClipboard::Selection);
}

void ConsoleEditing::DragTo(QPoint pixel) {
  lastPointer_ = pixel;
  const ScreenPoint place = PlaceAt(pixel);
  // lastEnd_ must still hold the old end while the rows are painted, so it is moved on afterwards.
  if (selection_.Drag(place)) {
    // Only the rows between the old moving end and the new one change.
    RepaintRows(lastEnd_, place);
    lastEnd_ = place;
  } else if (lastEnd_.row < 0 && selection_.Dragging()) {
    lastEnd_ = place;
  }
  // A pointer at rest outside sends no mouse events, so the timer carries the drag on until the
  // pointer is back inside or the drag ends.
  if (text_->rect().contains(pixel))
    scroll_.stop();
  else if (!scroll_.isActive())
    scroll_.start();
}

// Each tick scrolls one line on each axis on which the pointer is outside, so a corner scrolls
// both ways. DragTo comes after the scrolling because the same pixel now lies over another cell,
// which becomes the new moving end.
void ConsoleEditing::DragOutside() {
  if (!selection_.Dragging()) return scroll_.stop();
  ScreenView& view = console_.View();
  if (lastPointer_.y() < 0) view.Scroll(ScrollAxis::Vertical, ScrollAction::LineBack, 0);
  if (lastPointer_.y() >= text_->height())
    view.Scroll(ScrollAxis::Vertical, ScrollAction::LineForward, 0);
  if (lastPointer_.x() < 0) view.Scroll(ScrollAxis::Horizontal, ScrollAction::LineBack, 0);
  if (lastPointer_.x() >= text_->width())
    view.Scroll(ScrollAxis::Horizontal, ScrollAction::LineForward, 0);
  lastEnd_ = {-1, -1};  // the rows moved: all of them are painted again
  DragTo(lastPointer_);
  text_->update();
}

void ConsoleEditing::Released() {
  scroll_.stop();
  // A release can come without a press that was taken here, for instance when a popup had the
  // focus at the press.
  if (!selection_.Active()) return;
  const ConsoleSelection::Released released = selection_.Release();
  lastEnd_ = {-1, -1};
  text_->update();
  if (released.marked) SetPrimary();
  if (released.copy) Copy();
  // A drag that ends in the line being edited: the cursor goes there, and
  // what is marked of the line becomes its selection.
  ScreenPoint start, end;
  // Both ends of the input area count as inside. A marking that ends in the line but reaches out
  // of it moves just the cursor, by way of an empty selection at released.end.
  if (!InputArea(start, end) || released.end < start || end < released.end) return;
  const ScreenView& view = console_.View();
  if (released.marked && SelectionWithin(view, start, end))
    RequestInputSelection(view.SelectionStart(), view.SelectionEnd(), released.end);
  else
    RequestInputSelection(released.end, released.end, released.end);
}

bool ConsoleEditing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != text_) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // A program in the foreground gets the menu's keys (F5, Alt with a
      // letter, Ctrl+Del...) as a terminal would give them; the desktop's
      // copy and paste keys stay the window's.
      if (!console_.ProgramInForeground()) return false;
      const auto* key = static_cast<QKeyEvent*>(event);
      const QKeyCombination pressed = key->keyCombination();
      const bool clipboardKey =
          pressed == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C) ||
          pressed == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V) ||
          pressed == QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert);
      if (clipboardKey) return false;
      // Accepting a ShortcutOverride tells Qt not to run the menu's shortcut; the key then arrives
      // as an ordinary key press, which can be passed to the program.
      event->accept();
      return true;
    }
    case QEvent::MouseButtonPress: {
      if (console_.PopupFocus()) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pixel = mouse->position().toPoint();
      text_->setFocus(Qt::MouseFocusReason);
      if (mouse->button() == Qt::MiddleButton) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) TypePaste(clipboard->text(QClipboard::Selection));
        return true;
      }
      if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
      // Asked before Press, which may change the selection; an old marking has to be painted away.
      const bool hadSelection = console_.View().HasSelection();
      selection_.Press(PlaceAt(pixel), mouse->button() == Qt::RightButton);
      lastEnd_ = {-1, -1};
      lastPointer_ = pixel;
      if (hadSelection) text_->update();
      return true;
    }
    case QEvent::MouseMove: {
      if (!selection_.Active()) return false;
      DragTo(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton) return false;
      Released();
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || console_.PopupFocus()) return false;
      const QSize cell = cellSize_();
      const QPoint pixel = mouse->position().toPoint();
      scroll_.stop();
      // A word is looked up by the cell under the pointer, not by the place between cells that
      // PlaceAt gives for dragging.
      if (selection_.SelectWord(
              CellUnderPixel(console_.View(), pixel.x(), pixel.y(), cell.width(), cell.height())))
        SetPrimary();
      text_->update();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Both drag events derive from QDropEvent, so one cast serves for both. Just the kind of
      // data is checked here; Drop judges the content and can still refuse it.
      auto* drag = static_cast<QDropEvent*>(event);
      const QMimeData* data = drag->mimeData();
      if (data && (data->hasUrls() || data->hasColor() || data->hasText())) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (drop->mimeData() && Drop(*drop->mimeData())) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    default: return false;
  }
}

void ConsoleEditing::Copy() {
  const std::string text = SelectedText(console_.View());
  if (!text.empty()) QGuiApplication::clipboard()->setText(FromUtf8(text), QClipboard::Clipboard);
}

void ConsoleEditing::Cut() {
  if (!SelectionInInput()) return;
  // Copy has to come first, as Delete clears the selection it reads from.
  Copy();
  Delete();
}

void ConsoleEditing::Delete() {
  if (!SelectionInInput()) return;
  ScreenView& view = console_.View();
  // The selection's start can lie after its end when it was marked backwards; the editor is given
  // the two in order.
  RequestDeleteInput(std::min(view.SelectionStart(), view.SelectionEnd()),
                     std::max(view.SelectionStart(), view.SelectionEnd()));
  view.ClearSelection();
  text_->update();
}

void ConsoleEditing::Paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data && data->hasText()) TypePaste(data->text());
}

// Types the marked text straight into the line and leaves the clipboard as it was.
void ConsoleEditing::CopyPaste() {
  const std::string text = SelectedText(console_.View());
  if (!text.empty()) TypePaste(FromUtf8(text));
}

void ConsoleEditing::SelectAll() {
  selection_.SelectAll();
  SetPrimary();
  text_->update();
}

EditMenuState ConsoleEditing::MenuState() const {
  EditFacts facts;
  const ScreenView& view = console_.View();
  // A selection whose two ends coincide marks nothing and does not count.
  facts.selection = view.HasSelection() && !(view.SelectionStart() == view.SelectionEnd());
  facts.selectionInInput = SelectionInInput();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  facts.clipboardText = data && data->hasText() && !data->text().isEmpty();
  return EditMenuRules(facts);
}

void ConsoleEditing::TypePaste(const QString& text) {
  if (text.isEmpty()) return;
  const std::string bytes = text.toStdString();
  if (console_.PasteToProgram(bytes)) return;
  // Appended behind what an earlier paste left waiting, so two quick pastes keep their order.
  for (const uint32_t entry : PasteEntries(bytes)) pasteRest_.push_back(entry);
  FeedPaste();
}

// Runs right after a paste and then on each tick of feed_ until the queue is empty. With room for
// 5 entries, 4 go in and the rest wait for the next tick.
void ConsoleEditing::FeedPaste() {
  // One entry stays free for the keys typed meanwhile.
  while (!pasteRest_.empty() && KeyBufferRoom() > 1) {
    PutKey(pasteRest_.front());
    pasteRest_.pop_front();
  }
  if (pasteRest_.empty())
    feed_.stop();
  else if (!feed_.isActive())
    feed_.start();
}

bool ConsoleEditing::DropColor(const QMimeData& data) {
  const QColor color = qvariant_cast<QColor>(data.colorData());
  if (!color.isValid()) return false;
  // A colour dropped with Ctrl held is the text's, else the background's;
  // the other stays as it is. Both must be two of the sixteen.
  const ScreenBuffer& screen = TheScreen();
  const bool foreground = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
  // QColor::rgb() carries alpha in its top byte, which is masked off to compare with the palette.
  const uint32_t rgb = color.rgb() & 0xFFFFFF;
  const int text = PaletteColorOf(foreground ? rgb : screen.DefaultForeground());
  const int back = PaletteColorOf(foreground ? screen.DefaultBackground() : rgb);
  // Checked before anything is changed, so a refused colour leaves the options, the screen and the
  // INI file alone.
  if (text < 0 || back < 0) {
    QApplication::beep();
    return false;
  }
  // The background goes in the high four bits and the text in the low four: yellow bright text
  // (14) on blue (1) gives 0x1E, written as "Bri Yellow on Blue".
  const int attribute = (back << 4) | text;
  gOptions->StdColors = static_cast<uint32_t>(attribute);
  ScreenSetDefaultColors(attribute);
  WriteIniValue("Corvane", "StdColors", ColorName(text) + " on " + ColorName(back));
  text_->update();
  return true;
}

bool ConsoleEditing::Drop(const QMimeData& data) {
  // A drop can offer several forms at once, and Qt also reports text for a list of URLs. Colour
  // and files are therefore tried before plain text.
  if (data.hasColor()) return DropColor(data);
  if (data.hasUrls()) {
    // Collected first and typed at the end, so one URL that is no local file refuses the whole
    // drop with nothing typed. /a and /b c become /a "/b c".
    std::string typed;
    for (const QUrl& url : data.urls()) {
      if (!url.isLocalFile()) {
        // Something that is no file here cannot be typed as a name.
        QApplication::beep();
        return false;
      }
      if (!typed.empty()) typed += ' ';
      typed += DroppedPath(url.toLocalFile().toStdString());
    }
    if (typed.empty()) return false;
    TypePaste(FromUtf8(typed));
    return true;
  }
  if (data.hasText()) {
    const QString text = data.text();
    // The hook may be empty, and it returns false for text it does not take as a font; such text
    // is pasted.
    if (dropFont && dropFont(text)) return true;
    TypePaste(text);
    return true;
  }
  return false;
}

}  // namespace crvn::window
