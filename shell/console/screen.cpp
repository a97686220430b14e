// The shell's one screen: the model, kept in step with the option record,
// and the screen operations on it.

#include "shell/console/screen.h"

#include "shell/config/options.h"
#include "shell/console/screen_buffer.h"
#include "shell/console/screen_view.h"

namespace crvn {
namespace {

ScreenSettings ScreenSettingsOf(const ShellOptions& options) {
  ScreenSettings settings;
  settings.tabStops = options.TabStops;
  settings.storeCells = options.ScreenBufSize;
  settings.screenColumns = static_cast<int>(options.ScreenColumns);
  settings.ansi = options.ANSI != 0;
  settings.scrollLines = static_cast<int>(options.ScrollLines);
  settings.stdColors = static_cast<uint8_t>(options.StdColors & 0xFF);
  settings.insertMode = options.EditMode != 0;
  settings.cursorInsert = options.CursorIns;
  settings.cursorOverstrike = options.CursorOver;
  return settings;
}

}  // namespace

ScreenBuffer& TheScreen() {
  static ScreenBuffer screen(ScreenSettingsOf(*gOptions));
  // The option record changes in many places, and no single point follows
  // all of them: OPTION may stop halfway without applying the settings, and
  // the INI file is read before the window opens and allocates the store,
  // ahead of the settings being applied. So the screen's copy is brought up
  // to date whenever the screen is reached: a few words, and every operation
  // acts on the options as they stand when it runs.
  screen.Configure(ScreenSettingsOf(*gOptions));
  return screen;
}

void SetScreenClient(ScreenClient* client) { TheScreen().SetClient(client); }

ScreenView* ShownScreenView() {
  ScreenClient* client = TheScreen().Client();
  return client ? client->AsView() : nullptr;
}

void ScreenWrite(std::string_view text, int attribute, int flags) {
  TheScreen().Write(text, attribute, flags);
}

void ScreenWriteAt(int row, int column, std::u32string_view text, int count, int attribute) {
  TheScreen().WriteAt(row, column, text, count, attribute);
}

void ScreenGotoXY(int row, int column) { TheScreen().GotoXY(row, column); }

void ScreenGetXY(int& row, int& column) { TheScreen().GetXY(row, column); }

std::vector<ScreenCell> ScreenReadCells(int row, int column, int count) {
  return TheScreen().ReadCells(row, column, count);
}

void ScreenClear(bool keepScrollBack) { TheScreen().Clear(keepScrollBack); }

void ScreenFillRegion(int top, int left, int bottom, int right, int attribute) {
  TheScreen().FillRegion(top, left, bottom, right, attribute);
}

void ScreenSetDefaultColors(int attribute) { TheScreen().SetDefaultColors(attribute); }

void ScreenScrollView(ScrollAxis axis, ScrollAction action, int position) {
  if (ScreenView* view = ShownScreenView())
    view->Scroll(axis, action, position);
  else if (axis == ScrollAxis::Vertical)
    TheScreen().ScrollRows(action, position);
}

bool ScreenResize(size_t cells, int columns) { return TheScreen().Resize(cells, columns); }

void ScreenSetWindowSize(int visibleColumns, int visibleRows) {
  TheScreen().SetWindowSize(visibleColumns, visibleRows);
}

void ScreenSetTerminalSize(int columns, int rows) {
  TheScreen().SetWindowSize(columns, rows, true);
}

void ScreenDeferUpdates(bool defer) { TheScreen().DeferUpdates(defer); }

bool ScreenPaused() { return TheScreen().Paused(); }

void ScreenSetPaused(bool paused) { TheScreen().SetPaused(paused); }

void ScreenShowCursor() { TheScreen().ShowCursor(); }

void ScreenHideCursor() { TheScreen().HideCursor(); }

void ScreenSetCursorShape(bool insert) { TheScreen().SetCursorShape(insert); }

int ScreenLastVisibleRow() { return TheScreen().LastVisibleRow(); }

int ScreenWidth() { return TheScreen().Width(); }

int ScreenAnsiAttribute() { return TheScreen().AnsiAttribute(); }

}  // namespace crvn
