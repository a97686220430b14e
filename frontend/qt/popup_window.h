#pragma once
// The popup list in the window: a small titled frame over the text area (a
// child of it, at the cells where the popup belongs, in the console's font)
// holding a list of the lines.
//
// PopupState is the model and this is its view: the keys typed while the
// list has the focus go to the state (Enter, Ctrl+Enter, Esc, Ctrl+D, the
// movement keys, the characters of the incremental search, an input
// method's committed text), and the list then shows what the state says
// (the lines, the selected one, the first in view). A click selects in the
// state too, a double-click chooses as Enter does, the frame's close button
// is Esc. Ctrl+C is the console's break, never a key of the list: the
// window's pump unwinds with it once the key's handler has returned.

#include <QFrame>
#include <QSize>
#include <functional>

class QLabel;
class QListWidget;

namespace crvn {
class PopupState;
}

namespace crvn::window {

class PopupWindow final : public QFrame {
 public:
  struct Hooks {
    std::function<void()> breakRequested;  // Ctrl+C or Ctrl+Break in the list
    std::function<void()> beep;            // the state refused a key
  };
  // `cell` is the size of one of the text area's cells.
  PopupWindow(PopupState& state, QWidget* textArea, QSize cell, Hooks hooks);

  QListWidget* List() const { return list_; }
  // Places the frame over the text area, shows it and gives the list the
  // focus.
  void Open();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A KeyCode for the state; afterwards the list shows what it says.
  void Key(int keyCode);
  void Fill();
  void ShowSelection();

  PopupState& state_;
  QSize cell_;
  Hooks hooks_;
  QLabel* title_;
  QListWidget* list_;
  int titleHeight_ = 0;
  bool showing_ = false;  // the list is being set from the state
};

}  // namespace crvn::window
