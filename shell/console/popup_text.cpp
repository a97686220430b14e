// PopupList: the popup run through the front end's own window when it has
// one, else drawn over the console's text as a bordered box.
//
// The box is drawn with positioned writes into the screen model
// (ScreenWriteAt), which the window paints and which a terminal's front end
// writes out as positioned cells; what the box covers is read back from the
// model first and written again when it closes, whatever closed it (a
// break unwinds through the same restore).

#include <algorithm>
#include <string>
#include <vector>

#include "shell/base/frontend.h"
#include "shell/base/output.h"
#include "shell/base/settings.h"
#include "shell/config/options.h"
#include "shell/console/cell_width.h"
#include "shell/console/console_keys.h"
#include "shell/console/key_codes.h"
#include "shell/console/keys.h"
#include "shell/console/popup.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {

// The popup's own keys besides those PopupState knows: the canonical keys
// of PopupWinBegin and PopupWinEnd.
constexpr int kFirstLineKey = 388, kLastLineKey = 374;
constexpr int kHomeKey = 327, kEndKey = 335;
constexpr int kNormalKeyBit = 0x8000;
constexpr unsigned kTickMs = 54;

// Colours: the list on blue, the selected line reversed.
constexpr int kBoxAttribute = 0x1F;
constexpr int kSelectedAttribute = 0x70;

char32_t Decoded(const std::string& text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80 || CurrentCodePage() != kCodePageUtf8) {
    if (lead < 0x80) return lead;
    const char32_t c = CodePageToUnicode(CurrentCodePage(), lead);
    return c == static_cast<char32_t>(-1) ? U'?' : c;
  }
  int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t c = following == 3 ? lead & 0x07 : following == 2 ? lead & 0x0F : lead & 0x1F;
  if (following == 0) return U'?';
  for (; following > 0; --following) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return U'?';
    c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return c;
}

class TextPopup {
 public:
  explicit TextPopup(PopupState& state) : state_(state) {
    ScreenGetXY(cursorRow_, cursorColumn_);
    rows_ = state_.visibleLines() + 2;
    for (int r = 0; r < rows_; ++r)
      saved_.push_back(ScreenReadCells(state_.top() + r, state_.left(), state_.width()));
    ScreenHideCursor();
  }
  ~TextPopup() {
    // What the box covered, cell runs of one attribute at a time.
    for (int r = 0; r < static_cast<int>(saved_.size()); ++r) {
      const std::vector<ScreenCell>& cells = saved_[r];
      size_t start = 0;
      while (start < cells.size()) {
        size_t end = start;
        std::u32string run;
        while (end < cells.size() && cells[end].attribute == cells[start].attribute)
          run += cells[end++].character;
        ScreenWriteAt(state_.top() + r, state_.left() + static_cast<int>(start), run,
                      static_cast<int>(run.size()), cells[start].attribute);
        start = end;
      }
    }
    ScreenGotoXY(cursorRow_, cursorColumn_);
    ScreenShowCursor();
  }
  TextPopup(const TextPopup&) = delete;
  TextPopup& operator=(const TextPopup&) = delete;

  void Draw() {
    const int width = state_.width();
    const int inner = width - 2;
    // The frame's top with the title in it.
    std::u32string top = U"┌";
    std::u32string title = Fit(state_.title(), inner);
    const int before = std::max(0, (inner - Cells(title)) / 2);
    top += std::u32string(static_cast<size_t>(before), U'─');
    top += title;
    top += std::u32string(static_cast<size_t>(std::max(0, inner - before - Cells(title))), U'─');
    top += U"┐";
    Put(0, top, kBoxAttribute);
    const size_t first = state_.firstShown();
    for (int r = 0; r < state_.visibleLines(); ++r) {
      const size_t index = first + static_cast<size_t>(r);
      std::u32string text;
      if (index < state_.lines().size()) text = Fit(state_.lines()[index], inner);
      text += std::u32string(static_cast<size_t>(std::max(0, inner - Cells(text))), U' ');
      Put(r + 1, U"│", kBoxAttribute, 0);
      Put(r + 1, text, index == state_.selected() ? kSelectedAttribute : kBoxAttribute, 1);
      Put(r + 1, U"│", kBoxAttribute, width - 1);
    }
    std::u32string bottom = U"└";
    bottom += std::u32string(static_cast<size_t>(inner), U'─');
    bottom += U"┘";
    Put(rows_ - 1, bottom, kBoxAttribute);
    // The cursor rests on the selected line.
    ScreenGotoXY(state_.top() + 1 + static_cast<int>(state_.selected() - first), state_.left() + 1);
  }

 private:
  static int CellsOf(char32_t c) { return CharacterCells(c); }
  int Cells(const std::u32string& text) const {
    int cells = 0;
    for (char32_t c : text) cells += CellsOf(c);
    return cells;
  }
  // The text's characters that fit in `cells` cells (tabs as blanks).
  std::u32string Fit(const std::string& text, int cells) const {
    std::u32string out;
    int used = 0;
    for (size_t at = 0; at < text.size();) {
      char32_t c = Decoded(text, at);
      if (c < 0x20) c = U' ';
      const int w = CellsOf(c);
      if (w == 0) continue;
      if (used + w > cells) break;
      out += c;
      used += w;
    }
    return out;
  }
  // A row of the box, from `column` of the box on. The screen gives a wide
  // character two cells, as the terminal does.
  void Put(int row, const std::u32string& text, int attribute, int column = 0) {
    ScreenWriteAt(state_.top() + row, state_.left() + column, text, static_cast<int>(text.size()),
                  attribute);
  }

  PopupState& state_;
  int rows_ = 0;
  int cursorRow_ = 0, cursorColumn_ = 0;
  std::vector<std::vector<ScreenCell>> saved_;
};

}  // namespace

PopupResult PopupList(PopupRequest request) {
  PopupResult result;
  // Without the console to show it on there is no choice, as when a popup
  // cannot be made.
  if (!IsConsole(kStdIn) || request.lines.empty()) return result;
  FrontEnd& frontEnd = ActiveFrontEnd();
  const bool window = frontEnd.WindowFrontEndActive();
  const int rows = window ? ScreenLastVisibleRow() + 1 : frontEnd.ConsoleRows();
  const int columns = window ? ScreenWidth() : frontEnd.ConsoleColumns();
  PopupState state(std::move(request), rows > 0 ? rows : 25, columns > 0 ? columns : 80);
  if (!frontEnd.RunPopup(state)) {
    ConsoleKeyMode keys;
    TextPopup popup(state);
    while (true) {
      popup.Draw();
      const TypedKey key = ReadTypedKey(kReadNoEchoConsole);
      if (key.code < 0) {
        state.Close();
        break;
      }
      int code = key.code;
      if (code >= 0x80 && code <= 0xFF && key.text.size() > 1) {
        size_t at = 0;
        code = CharacterKey(Decoded(key.text, at));
      }
      const int translated = static_cast<int>(TranslateKey(*gOptions, code, kGroupPopup));
      if (!(translated & kNormalKeyBit) || translated == code) code = translated;
      if (code == kFirstLineKey) code = kHomeKey;
      if (code == kLastLineKey) code = kEndKey;
      if (state.HandleKey(code)) break;
      if (state.beeped())
        frontEnd.Sound(gBaseSettings.beepFrequency, gBaseSettings.beepLength * kTickMs);
    }
  }
  result.exitKey = state.exitKey();
  result.chosen = state.chosen();
  return result;
}

}  // namespace crvn
