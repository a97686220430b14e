#pragma once
// The window's tool bar: a button for each key B1 to B24 of the section
// Buttons (shell/vars/window_bars.h), in the tool bar's font.
//
// A pressed button gives the focus back to the text area, is remembered,
// and puts the tool-bar marker into the key buffer; when the line editor
// reads the marker it asks for the remembered button's command and mode
// (SetToolBarSource) and types it, types and runs it, or runs it unseen.

#include <QWidget>
#include <vector>

#include "shell/vars/window_bars.h"

class QPushButton;

namespace crvn::window {

class ToolBar final : public QWidget {
 public:
  // `console` gets the focus back after every click.
  ToolBar(QWidget* console, QWidget* parent);
  ~ToolBar() override;

  // Makes the buttons again from the live buttons and the tool bar's font.
  void Rebuild();
  // No button defined: there is no tool bar to show.
  bool HasButtons() const { return !buttons_.empty(); }
  int BarHeight() const { return barHeight_; }
  // The button of key B(number + 1), nullptr when that key makes none.
  QPushButton* Button(int number) const;
  // What a click on button `number` does.
  void Press(int number);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // A font dropped on the bar becomes the bar's.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* console_;
  std::vector<QPushButton*> buttons_;
  std::vector<int> numbers_;  // the key number of each button
  int barHeight_ = 0;
};

}  // namespace crvn::window
