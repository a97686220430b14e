#pragma once
// The window's mouse and clipboard: marking text in the text area, the Edit
// menu's commands, the desktop's primary selection, and what is dropped on
// the text area.
//
// Data flow: the text area's mouse events (watched here through an event
// filter) -> places between cells (shell/console/selection.h) -> the view's
// selection -> the text area's painter, which draws the marked cells. The
// first mouse button marks; the second marks and copies to the clipboard
// as soon as it is let go; the middle button pastes the primary selection,
// which every marking sets, as X programs do. A drag that ends in the line
// being edited moves the editor's cursor there and makes the marked part of
// the line its selection (shell/editor/editor.h).
//
// While a program runs in the foreground it gets the menu's keys, as a
// terminal gives them; only the desktop's copy and paste keys (Ctrl+Shift+C,
// Ctrl+Shift+V, Shift+Insert) stay the window's.
//
// A paste goes into the key buffer character by character, CR and LF left
// out; what does not fit waits here and follows as the editor reads keys,
// so that no pasted character is lost. While a program runs in the
// foreground a paste is typed to it instead, its line ends as Enter.
//
// Drops: files become their full paths (quoted when they hold a blank or a
// character the command line treats specially) typed into the line, one
// after the other; a colour becomes StdColors when it and the other default
// colour are two of the sixteen; a font goes to the hook of the font part.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shell/console/selection.h"

class QMimeData;
class QWidget;

namespace crvn::window {

class WindowConsole;

class ConsoleEditing final : public QObject {
 public:
  // `cellSize` gives the text area's cell size in pixels, which a font
  // change alters.
  ConsoleEditing(WindowConsole& console, QWidget* textArea, std::function<QSize()> cellSize);

  // The Edit menu's commands.
  void Copy();
  void Cut();
  void Paste();
  void Delete();
  void CopyPaste();
  void SelectAll();
  EditMenuState MenuState() const;

  // Types `text` as a paste does (the clipboard's, the primary selection's).
  void TypePaste(const QString& text);
  // Takes what a drop carries; false when nothing of it can be used.
  bool Drop(const QMimeData& data);
  // A font was dropped (its text as "point size.face name"): the font part
  // sets it as the console font. Empty until that part fills it in.
  std::function<bool(const QString& font)> dropFont;

  ConsoleSelection& Selection() { return selection_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InputArea(ScreenPoint& start, ScreenPoint& end) const;
  bool SelectionInInput() const;
  ScreenPoint PlaceAt(QPoint pixel) const;
  void DragTo(QPoint pixel);
  void DragOutside();
  void Released();
  void SetPrimary();
  void RepaintRows(ScreenPoint from, ScreenPoint to);
  void FeedPaste();
  bool DropColor(const QMimeData& data);

  WindowConsole& console_;
  QWidget* text_;
  std::function<QSize()> cellSize_;
  ConsoleSelection selection_;
  // The pointer outside the text area while a drag goes on: the view
  // scrolls toward it every 40 ms.
  QTimer scroll_;
  QPoint lastPointer_;
  ScreenPoint lastEnd_{-1, -1};
  // Pasted characters that did not fit in the key buffer.
  std::deque<uint32_t> pasteRest_;
  QTimer feed_;
};

// How a dropped file's path is typed: whole, in double quotes when it holds
// a blank or a character the command line reads specially.
std::string DroppedPath(const std::string& path);

}  // namespace crvn::window
