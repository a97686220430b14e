#pragma once
// The window's status bar: the date, the time, the swap in use, Caps and Num
// (shell/vars/window_bars.h), each in a sunken field as wide as its sample,
// in the status bar's font, redrawn every second and whenever Caps Lock or
// Num Lock changes.
//
// The lock states are the X server's keyboard's, read at start, whenever a
// lock key goes down or up, and when the application becomes active, so
// that the fields follow a lock key at once; without an X display (Wayland
// alone) neither shows.

#include <QTimer>
#include <QWidget>
#include <array>

#include "shell/vars/window_bars.h"

namespace crvn::window {

class StatusBar final : public QWidget {
 public:
  // `console` gets the focus back after every click.
  StatusBar(QWidget* console, QWidget* parent);

  // Takes the status bar's font again, measures the fields and (re)starts
  // the timer.
  void Rebuild();
  int BarHeight() const { return barHeight_; }
  // The texts shown, as last read.
  const StatusTexts& Texts() const { return texts_; }
  const std::array<StatusSlot, kStatusFields>& Slots() const { return slots_; }
  // Reads the clock, the swap and the locks and redraws what changed.
  void Refresh();
  void SetLocks(bool capsLock, bool numLock);
  // The keyboard's lock states, from the X server.
  void ReadLocks();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A font dropped on the bar becomes the bar's.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* console_;
  QTimer timer_;
  StatusTexts texts_;
  std::array<StatusSlot, kStatusFields> slots_{};
  int barHeight_ = 0;
  bool capsLock_ = false, numLock_ = false;
  bool lockReadPending_ = false;
};

}  // namespace crvn::window
