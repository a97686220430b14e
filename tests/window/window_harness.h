#pragma once
// What the window tests share: the one window of the test program (the
// toolkit allows one application), the screen's rows as text, and a fixture
// that starts each test on an empty screen with an empty key buffer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

#include "frontend/qt/window_console.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/console/key_buffer.h"
#include "shell/console/screen_buffer.h"
#include "shell/stores/stores.h"

namespace crvn::windowtest {

inline window::WindowConsole& Console() {
  static window::WindowConsole* console = [] {
    InitOptions(*gOptions);
    LoadEnvironment();
    static int argc = 1;
    static char name[] = "window_test";
    static char* argv[] = {name, nullptr};
    window::WindowConsole* created = window::CreateWindowConsole(&argc, argv);
    SetFrontEnd(created);
    SetScreenClient(&created->View());
    return created;
  }();
  return *console;
}

// A row's cells, each character taken as one byte (ASCII rows).
inline std::string RowText(int row) {
  const ScreenRowView view = TheScreen().Row(row);
  std::string text;
  for (int i = 0; i < view.length; ++i) text += static_cast<char>(view.text[i]);
  return text;
}

inline void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(&Console(), nullptr);
    ScreenClear(false);
    ClearKeyBuffer();
    Settle();
    gShell.BreakState = 0;  // an earlier test's break is over
  }
};

}  // namespace crvn::windowtest
