/*
 * Edits one line of console input, from the first key to the finished line handed back to the
 * caller. EditCommandLine sets up an EditSession, whose Run calls Start once and then passes what
 * NextKey brings to Dispatch until an outcome ends the loop. The key handlers mostly change just
 * the text, the cursor and the selection; Draw, put off while keys are waiting, lays the line out
 * and lets LineDisplay write the differences. Requests from the window wait in globals and are
 * announced by a marker key, so they are carried out between keys and not in the middle of one.
 */
#include "shell/editor/editor.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "shell/base/ascii.h"
#include "shell/base/frontend.h"
#include "shell/base/interpreter.h"
#include "shell/base/line_editor.h"
#include "shell/base/output.h"
#include "shell/base/settings.h"
#include "shell/config/options.h"
#include "shell/console/console_keys.h"
#include "shell/console/key_buffer.h"
#include "shell/console/key_codes.h"
#include "shell/console/keys.h"
#include "shell/console/popup.h"
#include "shell/console/screen.h"
#include "shell/console/screen_view.h"
#include "shell/editor/completion.h"
#include "shell/editor/display.h"
#include "shell/editor/edit_text.h"
#include "shell/editor/recall.h"
#include "shell/files/navigation.h"
#include "shell/stores/environment.h"
#include "shell/stores/history.h"
#include "shell/stores/stores.h"
#include "shell/stores/varlist.h"
#include "shell/vars/aliases.h"

namespace crvn {

namespace {

// KeyCodes of the editing keys (the canonical keys of the actions).
enum EditKey : int {
  kCtrlA = 1,
  kCtrlD = 4,
  kCtrlE = 5,
  kCtrlF = 6,
  kBackspace = 8,
  kCtrlEnter = 10,
  kCtrlK = 11,
  kCtrlL = 12,
  kEnter = 13,
  kCtrlR = 18,
  kEscape = 27,
  // Character() inserts the key that follows this one without looking it up in the key table.
  kCommandEscape = 255,
  kF1 = 315,
  kF3 = 317,
  kF6 = 320,
  kF7 = 321,
  kF8 = 322,
  kF9 = 323,
  kF10 = 324,
  kHome = 327,
  kUp = 328,
  kPageUp = 329,
  kLeft = 331,
  kRight = 333,
  kEnd = 335,
  kDown = 336,
  kPageDown = 337,
  kInsert = 338,
  kDelete = 339,
  kCtrlLeft = 371,
  kCtrlRight = 372,
  kCtrlEnd = 373,
  kCtrlPageDown = 374,
  kCtrlHome = 375,
  kCtrlPageUp = 388,
  kCtrlUp = 397,
  kCtrlDown = 401,
  // IsSelectionKey tests kShiftLeft to kCtrlShiftRight as one range, so these values must stay
  // next to each other with those two at the ends.
  kShiftLeft = 456,
  kShiftRight = 457,
  kShiftHome = 458,
  kShiftEnd = 459,
  kCtrlShiftLeft = 460,
  kCtrlShiftRight = 461,
};

// A beep's length is counted in clock ticks.
constexpr unsigned kTickMs = 54;
// The key groups the editor reads keys in.
constexpr uint32_t kEditGroups = kGroupGeneral | kGroupEdit;
// What a key substitution marks as a normal key.
constexpr int kNormalKeyBit = 0x8000;
// The key reader's flags the editor adds: no echo, SwapScrollKeys.
constexpr int kReaderFlags = kReadNoEchoConsole | kReadSwapScroll;

// While this is null a tool bar key does nothing.
ToolBarSource gToolBar = nullptr;

// The window's request (RequestInputSelection), waiting for its key.
struct InputRequest {
  // One request at most is held. A newer one overwrites it without a second marker key, so the key
  // that is already waiting serves the newer request.
  bool pending = false;
  // True deletes the characters between the two places; false sets the selection and the cursor.
  bool erase = false;
  // Places on the screen's store, turned into characters only when the marker key is handled, so
  // that they are measured against the line as it stands then.
  ScreenPoint from, to, cursor;
};
InputRequest gInputRequest;
// The menu's command lines (RequestMenuCommand), waiting for a prompt.
std::vector<std::string> gMenuCommands;
// What a paste brought beyond its first line end: the lines that follow,
// typed into the next inputs one after the other.
std::u32string gPastedRest;

bool IsSelectionKey(int key) { return key >= kShiftLeft && key <= kCtrlShiftRight; }

// A key that is a character to insert (of any code page).
bool IsCharacterKey(int key) {
  // 127 and the codes below 32 are left out, so they may have a keystroke alias. 255, the command
  // escape, is let through; a selection therefore outlives it, and the character typed next takes
  // the selection's place.
  return IsUnicodeKey(key) || (key >= 32 && key <= 255 && key != 127);
}

// Where the editor writes: the console's own handle.
int ConsoleHandle() {
  // Output or the error stream may be redirected while keys still come from the console; the line
  // must not end up in the redirected file.
  if (IsConsole(kStdOut)) return kStdOut;
  if (IsConsole(kStdErr)) return kStdErr;
  return kStdIn;
}

// One key as the loop handles it.
struct EditKeyPress {
  // A negative code means that no key could be read; Run then returns 0.
  int code = -1;
  std::string text;      // the bytes of a character or a paste
  bool pending = false;  // fed from pending text
  // Dispatch passes such a key straight to Character(), past the editing actions of the key table.
  bool normal = false;   // the key substitution table made it a plain key
};

// One input, from prompt to line end. The caller's string is read in Start and written only in
// Finish, so an input that ends by end of input or by a break leaves it as it was.
class EditSession {
 public:
  EditSession(std::string& line, size_t maximum, uint32_t flags)
      : line_(line), maximum_(maximum), flags_(flags) {}

  // Returns the line's length in bytes plus one, or 0 when the input ended without a line.
  size_t Run();

 private:
  enum class Outcome { Continue, Finish, EndOfInput };

  bool commandLine() const { return flags_ & kEditCommandLine; }

  void Start();
  EditKeyPress NextKey();
  bool KeysWaiting();
  Outcome Dispatch(EditKeyPress key);
  Outcome Character(const EditKeyPress& key);
  bool FindKeystrokeAlias(int key);
  bool Insert(char32_t c, bool quiet = false);
  bool Fits(char32_t c) const;
  Outcome Paste(const std::string& text);

  // Editing.
  void Erase(size_t from, size_t to);
  void Replace(std::u32string text);
  void DeleteSelection();
  bool HasSelection() const { return selecting_ && anchor_ != cursor_; }
  void ClearSelection();
  // The window's mouse and Edit menu (kSelectionKey).
  void TakeInputRequest();
  void RunMenuCommands();
  void MarkConsoleSelection(const LineLayout& layout, size_t from, size_t to);
  // The index in text_ of the character at a place on the store, limited to the line; the cursor's
  // own index when the line has no place on the store.
  size_t CharacterAt(ScreenPoint place) const;

 public:
  // Where the line is on the store, as shown: its first cell as the place
  // `cells` before the console cursor, which sits at the cursor's cell.
  bool InputArea(ScreenPoint& start, ScreenPoint& end) const;

 private:
  void MoveSelecting(int key);
  // The tone waits for the next Draw, so several refused keys handled in one go sound once.
  void Beep() { beepPending_ = true; }

  // The command line's extras.
  Outcome Recall(int key);
  Outcome Complete(int key);
  void StartCompletion(int key);
  bool TakeMatch(size_t index, CompletionMatch& match);
  void PutMatch(const CompletionMatch& match, bool add);
  Outcome HistoryPopup();
  Outcome DirectoryPopup();
  void Help();
  void AliasExpand();
  void Scroll(int key);

  // The display.
  void Draw();
  void Write(const std::vector<DisplayPiece>& pieces);
  int DisplayWidth() const;
  void KeepCursorInView();
  void CheckResize();
  void RunAndRedraw(const std::function<void()>& action);
  void SetCursorShape();

  // The end.
  size_t Finish();
  void HistoryBookkeeping();
  void Abandoned();

  std::string& line_;
  // Counted in bytes of the code page, or in characters with kEditCountCharacters.
  size_t maximum_;
  uint32_t flags_;
  std::u32string text_;
  // An index into text_, from 0 to its size; the size itself means the cursor is after the last
  // character.
  size_t cursor_ = 0;
  int codePage_ = kCodePageUtf8;
  bool insert_ = true;
  // Whether the mode differs from the one the input began with, whichever that was; insert_ is the
  // mode itself.
  bool insertToggled_ = false;
  // False while a silent alias or tool bar button types: the text changes but Draw writes nothing.
  bool echo_ = true;
  // Asks NextKey for one Enter as soon as pending_ is used up.
  bool runAtEnd_ = false;
  bool silentAlias_ = false;  // an @@ alias ran: the line is not kept as recalled
  // Text that is typed before the keyboard is read again. pendingAt_ is the next character, and
  // both are reset when the last one is taken.
  std::u32string pending_;
  size_t pendingAt_ = 0;
  bool selecting_ = false;
  // The selection is the console's, marked with the mouse: it goes from the
  // window when the line's does.
  bool consoleSelection_ = false;
  // The end of the selection that stays put; cursor_ is the end that moves, and it may be on
  // either side.
  size_t anchor_ = 0;
  bool beepPending_ = false;
  bool window_ = false;
  bool terminalShape_ = false;  // the terminal's cursor shape was set
  int handle_ = kStdOut;
  int attribute_ = 0, selectedAttribute_ = 0x70;
  LayoutSettings layout_;
  LineDisplay display_;
  // Set by the first Draw that writes. Until then InputArea reports no place for the line.
  bool drawn_ = false;
  // In the window, the cells of the prompt's last row before the line: shown
  // again under the output of a menu command, with the line after them.
  std::vector<ScreenCell> promptCells_;
  int resizes_ = 0;  // ConsoleResizeCount when the line was last laid out

  // Recall and completion go on while their keys follow one another.
  enum class Cycle { None, Recall, Completion };
  Cycle cycle_ = Cycle::None;
  // Taken from the line when a recall begins and kept for its later keys, because by then the line
  // holds the recalled text.
  std::string prefix_;
  CompletionPattern pattern_;
  CompletionContext context_;
  size_t replaceStart_ = 0, replaceEnd_ = 0;  // the name the next F8/F9/F10 replaces
  // The number of the match now in the line, counted from 1: its index is matchesShown_ - 1, and 0
  // means that none has been put in yet.
  size_t matchesShown_ = 0;
};

// ---------------------------------------------------------------------------
// Starting, reading keys, ending.

void EditSession::Start() {
  codePage_ = CurrentCodePage();
  window_ = ActiveFrontEnd().WindowFrontEndActive();
  handle_ = ConsoleHandle();
  if (flags_ & kEditKeepText) text_ = DecodeLine(line_, codePage_);
  cursor_ = text_.size();
  insert_ = gOptions->EditMode != 0;
  const bool colours = gOptions->InputColors != 0 && !(flags_ & kEditNoColours);
  attribute_ = colours ? static_cast<int>(gOptions->InputColors & 0xFF) : 0;
  // Swaps the two halves of the attribute: 0x1E becomes 0xE1. With no input colour, 0x70 is used.
  selectedAttribute_ = attribute_ ? ((attribute_ & 0x0F) << 4) | ((attribute_ >> 4) & 0x0F) : 0x70;
  int row = 0, column = 0;
  // A terminal says where its cursor is; the screen model that mirrors it
  // may count another width.
  if (window_ || !ConsoleCanAddressCursor() || !QueryTerminalCursor(row, column))
    ScreenGetXY(row, column);
  const int width = DisplayWidth();
  layout_.width = width;
  // LineDisplay counts rows by dividing by the width, so the start column has to be below it:
  // column 80 at width 80 becomes 0.
  layout_.startColumn = column % width;
  layout_.tabStops = gOptions->TabStops;
  layout_.stars = flags_ & kEditStars;
  display_.Start(layout_.startColumn, width, ConsoleCanAddressCursor(), codePage_);
  if (window_ && commandLine() && layout_.startColumn > 0)
    promptCells_ = ScreenReadCells(row, 0, layout_.startColumn);
  resizes_ = ConsoleResizeCount();
  SetCursorShape();
  // Menu commands asked for while a command ran.
  if (commandLine() && !gMenuCommands.empty()) PutKey(kSelectionMarker);
  // What a paste left over is typed as pending text of this input. The explicit clear is needed
  // because a moved-from string holds no promised value, and a leftover would be typed twice.
  if (!gPastedRest.empty()) {
    pending_ = std::move(gPastedRest);
    gPastedRest.clear();
    pendingAt_ = 0;
  }
}

int EditSession::DisplayWidth() const {
  const int width = window_ ? ScreenWidth() : ActiveFrontEnd().ConsoleColumns();
  // The width is used as a divisor throughout the drawing code, so it must never be 0.
  return width > 0 ? width : 80;
}

bool EditSession::KeysWaiting() {
  if (pendingAt_ < pending_.size()) return true;
  if (window_) return KeyAvailable();
  return ActiveFrontEnd().WaitForInput(kStdIn, 0);
}

// Keys come from three sources in a fixed order: pending text, then the one Enter that runAtEnd_
// asks for, then the console. The Enter must come after the pending text, or the line would run
// before it was complete.
EditKeyPress EditSession::NextKey() {
  EditKeyPress key;
  if (pendingAt_ < pending_.size()) {
    key.pending = true;
    char32_t c = pending_[pendingAt_++];
    key.code = static_cast<int>(TranslateKey(*gOptions, CharacterKey(c), kEditGroups));
    // The escape character takes the next character with it, and the result is not translated a
    // second time. At the very end of the text there is nothing to take, so it passes as itself.
    if (key.code == gOptions->EscapeChar && !ExpansionDisabled(kNoEscape) &&
        pendingAt_ < pending_.size()) {
      c = TranslateEscape(pending_[pendingAt_++]);
      key.code = CharacterKey(c);
    }
    if (pendingAt_ >= pending_.size()) {
      pending_.clear();
      pendingAt_ = 0;
    }
    return key;
  }
  KeepCursorInView();
  if (runAtEnd_) {
    runAtEnd_ = false;
    key.code = kEnter;
    return key;
  }
  // Drawing waits until the keys that have come are all handled.
  if (!KeysWaiting()) Draw();
  TypedKey typed = ReadTypedKey(static_cast<int>(flags_ & 0xFFFF) | kReaderFlags);
  key.text = std::move(typed.text);
  // These codes are events and not keys on the keyboard, so key substitution must not touch them.
  // A paste carries its bytes in key.text.
  if (typed.code < 0 || typed.code == kPasteKey || typed.code == kToolBarKey ||
      typed.code == kResizeKey || typed.code == kSelectionKey) {
    key.code = typed.code;
    return key;
  }
  key.code = typed.code;
  // A character's bytes read as one (UTF-8 from a terminal) make one key.
  if (key.code >= 0x80 && key.code <= 0xFF && key.text.size() > 1) {
    // The bytes C3 A9, for example, become the one key for U+00E9. Malformed text, or more than
    // one character, leaves the code as it was read.
    const std::u32string decoded = DecodeLine(key.text, kCodePageUtf8);
    if (decoded.size() == 1 && !IsKeptByte(decoded[0])) key.code = CharacterKey(decoded[0]);
  }
  const int translated = static_cast<int>(TranslateKey(*gOptions, key.code, kEditGroups));
  // A key substituted by itself with the normal bit set loses its editing action: 315 mapped to
  // 0x8000 + 315 keeps code 315 but is marked normal, so F1 no longer opens help.
  if (translated != key.code && (translated & kNormalKeyBit) &&
      (translated & ~kNormalKeyBit) == key.code) {
    key.normal = true;
  } else {
    key.code = translated;
  }
  return key;
}

size_t EditSession::Run() {
  Start();
  // A break (Ctrl+C) anywhere abandons the input: the line is left as it
  // stands on the screen, the cursor after it, for the break's "^C".
  struct Guard {
    EditSession& session;
    // The count is taken on entry and compared on exit. A test against zero would take an ordinary
    // return for a break if the editor ran while another exception was already unwinding.
    int exceptions = std::uncaught_exceptions();
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions) session.Abandoned();
    }
  } guard{*this};
  // Text kept from the caller is shown at once; NextKey would leave it undrawn while typed-ahead
  // keys are waiting.
  if (!text_.empty()) Draw();
  while (true) {
    EditKeyPress key = NextKey();
    if (key.code < 0) return 0;
    switch (Dispatch(std::move(key))) {
      case Outcome::Continue: break;
      case Outcome::Finish: return Finish();
      case Outcome::EndOfInput:
        // The line is empty or unfinished here, so it is neither encoded back nor entered in the
        // history; the screen and the cursor's shape are still put in order.
        Draw();
        ScreenSetCursorShape(false);
        if (terminalShape_) Write({{"\x1b[0 q", -1}});
        return 0;
    }
  }
}

// Runs from Guard's destructor while an exception unwinds. A destructor that lets a second
// exception out ends the program, so code added here must keep its own exceptions inside.
void EditSession::Abandoned() {
  ClearSelection();
  cycle_ = Cycle::None;
  if (echo_) {
    Draw();
    std::vector<DisplayPiece> pieces;
    // The last entry of characterCell is the cell after the whole text, so what is printed next
    // does not overwrite the line even when the cursor stood in its middle.
    display_.MoveCursor(LayOutLine(text_, layout_, attribute_).characterCell.back(), pieces);
    Write(pieces);
  }
  ScreenSetCursorShape(false);
  if (terminalShape_) Write({{"\x1b[0 q", -1}});
  if (window_ && ShownScreenView() && ShownScreenView()->LeftColumn() != 0)
    ScreenScrollView(ScrollAxis::Horizontal, ScrollAction::Position, 0);
}

// The order matters. The selection goes first so that the last drawing shows none, and the cursor
// moves to the end before the line feed so that output starts below a line that wraps over several
// rows. line_ is set before HistoryBookkeeping, which compares it with the history.
size_t EditSession::Finish() {
  ClearSelection();
  cycle_ = Cycle::None;
  if (echo_) {
    Draw();
    std::vector<DisplayPiece> pieces;
    display_.MoveCursor(LayOutLine(text_, layout_, attribute_).characterCell.back(), pieces);
    Write(pieces);
  }
  ScreenSetCursorShape(false);
  if (terminalShape_) Write({{"\x1b[0 q", -1}});
  if (!(flags_ & kEditNoNewLine)) Write({{"\n", -1}});
  line_ = EncodeLine(text_, codePage_);
  if (commandLine()) {
    HistoryBookkeeping();
    if (window_ && ShownScreenView() && ShownScreenView()->LeftColumn() != 0)
      ScreenScrollView(ScrollAxis::Horizontal, ScrollAction::Position, 0);
  }
  // The extra one tells an empty line (1) from the end of the input (0).
  return line_.size() + 1;
}

// Decides whether the recall position outlives this line. It does only when a recalled line is run
// unchanged and neither HistCopy, HistMove nor a silent alias is involved; then the next recall
// goes on from there.
void EditSession::HistoryBookkeeping() {
  if (gOptions->HistCopy || silentAlias_) {
    ResetRecallPosition();
    return;
  }
  const std::optional<size_t> recall = RecallPosition();
  if (!recall) return;
  // The line was edited after its recall, so the position no longer stands for it.
  if (line_ != HistoryLineAt(*recall)) {
    ResetRecallPosition();
  } else if (gOptions->HistMove) {
    // The entry is removed before the position is reset, since the position is what names it. Left
    // in place, the position would point at whatever moved there.
    DeleteLine(HistoryKind::Commands, *recall);
    ResetRecallPosition();
  } else {
    // One character into the line: the next recall begins with it, and
    // the command loop does not add it again.
    SetRecallPosition(*recall + 1);
  }
}

// ---------------------------------------------------------------------------
// The display.

void EditSession::Write(const std::vector<DisplayPiece>& pieces) {
  for (const DisplayPiece& piece : pieces)
    ActiveFrontEnd().WriteConsole(handle_, piece.bytes, piece.attribute);
}

// Brings the console up to date with the text, cursor and selection, then sounds a beep that is
// due. The resize check comes before the echo test so that layout_ follows the width even while
// nothing is shown.
void EditSession::Draw() {
  CheckResize();
  if (!echo_) return;
  size_t from = 0, to = 0;
  if (HasSelection()) {
    from = std::min(anchor_, cursor_);
    to = std::max(anchor_, cursor_);
  }
  std::vector<DisplayPiece> pieces;
  LineLayout layout = LayOutLine(text_, layout_, attribute_, from, to, selectedAttribute_);
  // When Show has to begin on a new row it changes its own start column. The line is laid out
  // again from there, because tab stops and wrapping depend on it, and the second Show adds to the
  // same pieces, after those that reach the new row.
  if (!display_.Show(layout.cells, layout.characterCell[cursor_], pieces)) {
    layout_.startColumn = display_.startColumn();
    layout = LayOutLine(text_, layout_, attribute_, from, to, selectedAttribute_);
    display_.Show(layout.cells, layout.characterCell[cursor_], pieces);
  }
  Write(pieces);
  drawn_ = true;
  // In the window the line's selection is the console's: the Edit menu and
  // the clipboard's keys act on it.
  if (window_ && HasSelection()) MarkConsoleSelection(layout, from, to);
  if (beepPending_) {
    beepPending_ = false;
    // The tone without Beep's discarding of typed-ahead keys: a refused key
    // never costs the keys typed after it.
    ActiveFrontEnd().Sound(gBaseSettings.beepFrequency, gBaseSettings.beepLength * kTickMs);
  }
}

// Keeps layout_ and display_ on the same width and start column; if they differed, cells would be
// drawn in other places than they are counted in. A resize that leaves the width alone only
// updates the count.
void EditSession::CheckResize() {
  const int width = DisplayWidth();
  const int resizes = ConsoleResizeCount();
  if (width == display_.width() && resizes == resizes_) return;
  resizes_ = resizes;
  if (width == display_.width()) return;
  std::vector<DisplayPiece> pieces;
  // The start column is read back after this call, since it belongs to display_ and must be taken
  // as the resize left it.
  display_.Resize(width, pieces);
  Write(pieces);
  layout_.width = width;
  layout_.startColumn = display_.startColumn();
}

// Scrolls the window sideways when the cursor's column lies outside the columns it shows. Only the
// window has such a view; at a terminal there is nothing to do.
void EditSession::KeepCursorInView() {
  ScreenView* view = window_ ? ShownScreenView() : nullptr;
  if (!view || !echo_) return;
  const LineLayout layout = LayOutLine(text_, layout_, attribute_);
  const int column =
      (layout_.startColumn + static_cast<int>(layout.characterCell[cursor_])) % layout_.width;
  const int visible = view->VisibleColumns();
  const int left = view->LeftColumn();
  if (column >= left && column < left + visible) return;
  // With 40 visible columns of 120 and the cursor at column 50, the view starts at 20, which
  // leaves ten columns from the cursor to the right edge. Column 5 gives -25, clamped to 0. The
  // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
  // allow.
  const int wanted = std::clamp(column - visible + 10, 0, std::max(layout_.width - visible, 0));
  ScreenScrollView(ScrollAxis::Horizontal, ScrollAction::Position, wanted);
}

void EditSession::SetCursorShape() {
  ScreenSetCursorShape(insertToggled_);
  // A terminal is given the shape too: a bar while inserting, a block while
  // overstriking.
  if (window_ || !ConsoleCanAddressCursor()) return;
  // Remembered so that the ways out of the input give the terminal its default shape back.
  terminalShape_ = true;
  Write({{insert_ ? "\x1b[6 q" : "\x1b[2 q", -1}});
}

// Runs something that may write to the console (HELP, a failed alias
// expansion, a change of directory): when it did, the line is drawn again
// below what it wrote.
void EditSession::RunAndRedraw(const std::function<void()>& action) {
  // The line is drawn first because drawing may have been put off; the cursor must be in its real
  // place before it is compared.
  Draw();
  int rowBefore = 0, columnBefore = 0;
  ScreenGetXY(rowBefore, columnBefore);
  action();
  int row = 0, column = 0;
  ScreenGetXY(row, column);
  // An unmoved cursor is taken to mean that nothing was written, and the line stays where it is.
  // Otherwise a new input area starts at column 0 of a fresh row, and the next Draw writes the
  // whole line there.
  if (row == rowBefore && column == columnBefore) return;
  if (column != 0) Write({{"\n", -1}});
  display_.Start(0, DisplayWidth(), ConsoleCanAddressCursor(), codePage_);
  layout_.startColumn = 0;
  layout_.width = display_.width();
}

// ---------------------------------------------------------------------------
// Editing.

void EditSession::Erase(size_t from, size_t to) {
  // With 1 to 3 erased, a cursor at 5 moves to 3, one at 2 or 3 goes to 1, and one at 0 or 1
  // stays. An empty or reversed range changes nothing, so callers may pass positions at the line's
  // end.
  to = std::min(to, text_.size());
  if (from >= to) return;
  text_.erase(from, to - from);
  if (cursor_ > to)
    cursor_ -= to - from;
  else if (cursor_ > from)
    cursor_ = from;
}

// The selection is dropped as well, since its anchor could lie beyond the end of the new text.
void EditSession::Replace(std::u32string text) {
  text_ = std::move(text);
  cursor_ = text_.size();
  ClearSelection();
}

// The window's selection is cleared only when it belongs to the line; one the user made elsewhere
// on the screen stays.
void EditSession::ClearSelection() {
  selecting_ = false;
  if (consoleSelection_) {
    consoleSelection_ = false;
    if (ScreenView* view = ShownScreenView()) {
      view->ClearSelection();
      ScreenClient* client = TheScreen().Client();
      if (client) client->RowsChanged(view->TopRow(), view->TopRow() + view->LastVisibleRow(), 0);
    }
  }
}

// Works back from the console cursor, so no row has to be remembered when the screen scrolls. At
// width 80, a cursor on row 10, column 5 that is at cell 100 of the line gives 805 - 100 = 705:
// the line starts on row 8, column 65. `end` is the place just after the last cell.
bool EditSession::InputArea(ScreenPoint& start, ScreenPoint& end) const {
  if (!window_ || !echo_ || !drawn_) return false;
  const ScreenBuffer& screen = TheScreen();
  const long long width = std::max(1, display_.width());
  const long long cursor = static_cast<long long>(screen.CursorRow()) * width +
                           screen.CursorColumn() - static_cast<long long>(display_.cursorCell());
  const long long after = cursor + static_cast<long long>(display_.shown().size());
  // The line's first cell lies before the start of the store, so it has no place to report.
  if (cursor < 0) return false;
  start = {static_cast<int>(cursor / width), static_cast<int>(cursor % width)};
  end = {static_cast<int>(after / width), static_cast<int>(after % width)};
  return true;
}

void EditSession::MarkConsoleSelection(const LineLayout& layout, size_t from, size_t to) {
  ScreenView* view = ShownScreenView();
  ScreenPoint start, end;
  if (!view || !InputArea(start, end)) return;
  const long long width = std::max(1, display_.width());
  const long long first = static_cast<long long>(start.row) * width + start.column;
  // Characters are turned into cells through characterCell, so a tab or a wide character is marked
  // over its full width.
  const auto place = [&](size_t character) {
    const long long at = first + static_cast<long long>(layout.characterCell[character]);
    return ScreenPoint{static_cast<int>(at / width), static_cast<int>(at % width)};
  };
  view->SetSelection(place(from), place(to));
  consoleSelection_ = true;
  if (ScreenClient* client = TheScreen().Client())
    client->RowsChanged(view->TopRow(), view->TopRow() + view->LastVisibleRow(), 0);
}

size_t EditSession::CharacterAt(ScreenPoint place) const {
  ScreenPoint start, end;
  if (!InputArea(start, end)) return cursor_;
  const long long width = std::max(1, display_.width());
  const long long cell =
      (static_cast<long long>(place.row) - start.row) * width + place.column - start.column;
  const std::vector<size_t> cells = LayOutLine(text_, layout_, attribute_).characterCell;
  if (cell <= 0) return 0;
  // Finds the first character that starts at or after the cell. In "a", TAB, "b" from column 0 the
  // characters start at cells 0, 1 and 8; cell 4, inside the tab, gives 'b'. A place past the text
  // gives the line's end.
  const auto at = std::lower_bound(cells.begin(), cells.end(), static_cast<size_t>(cell));
  return std::min(static_cast<size_t>(at - cells.begin()), text_.size());
}

void EditSession::TakeInputRequest() {
  if (!gInputRequest.pending) return;
  // Copied and reset before it is acted on, so a request that comes later is a new one with its
  // own marker key.
  const InputRequest request = gInputRequest;
  gInputRequest = {};
  // Both places are resolved before the text changes; after an Erase the same cells would stand
  // for other characters.
  const size_t from = CharacterAt(request.from), to = CharacterAt(request.to);
  if (request.erase) {
    ClearSelection();
    Erase(from, to);
    cursor_ = from;
    return;
  }
  const size_t cursor = CharacterAt(request.cursor);
  // The flags are reset directly and not through ClearSelection, which would wipe the selection
  // the window is already showing.
  selecting_ = false;
  consoleSelection_ = false;
  cursor_ = cursor;
  if (from != to) {
    // The line's selection is the console's: the window keeps showing it,
    // and it goes from the window with the line's.
    selecting_ = true;
    consoleSelection_ = true;
    // The anchor is the end the cursor is not at, so Shift with an arrow key goes on from the
    // cursor's end.
    anchor_ = cursor == from ? to : from;
  }
}

void EditSession::RunMenuCommands() {
  if (!commandLine() || gMenuCommands.empty()) return;
  // Taken out of the global before they run: a command that asks for another menu command adds to
  // the emptied list, not to the one being walked.
  const std::vector<std::string> lines = std::move(gMenuCommands);
  gMenuCommands.clear();
  // What the commands write goes below the line, which is then shown again
  // there; when they write nothing the line and its cursor stay as they are.
  Draw();
  std::vector<DisplayPiece> pieces;
  // The cursor goes to the end of the text so that the line feed leaves all rows of a wrapped line
  // above the output.
  display_.MoveCursor(LayOutLine(text_, layout_, attribute_).characterCell.back(), pieces);
  Write(pieces);
  const int endRow = TheScreen().CursorRow(), endColumn = TheScreen().CursorColumn();
  Write({{"\n", -1}});
  const size_t usedBefore = TheScreen().Used();
  const int rowAfterNewLine = TheScreen().CursorRow();
  for (const std::string& line : lines) ExecuteLine(line, 0);
  ScreenBuffer& screen = TheScreen();
  // The cursor is where the line feed left it and the store has not grown: the commands wrote
  // nothing. The cursor returns to the end of the line, which is where display_ still believes it
  // to be, so the next Draw moves it correctly.
  if (screen.CursorRow() == rowAfterNewLine && screen.CursorColumn() == 0 &&
      screen.Used() == usedBefore) {
    ScreenGotoXY(std::max(0, endRow - screen.TopRow()), endColumn);
    return;
  }
  if (screen.CursorColumn() != 0) Write({{"\n", -1}});
  // The prompt again, as after any command, then the line.
  std::vector<DisplayPiece> prompt;
  for (const ScreenCell& cell : promptCells_) {
    // The second cell of a wide character is skipped, because writing the character fills both
    // cells.
    if (cell.character == kWideContinuation) continue;
    if (prompt.empty() || prompt.back().attribute != cell.attribute)
      prompt.push_back({std::string(), cell.attribute});
    AppendShown(prompt.back().bytes, cell.character, codePage_);
  }
  Write(prompt);
  int row = 0, column = 0;
  ScreenGetXY(row, column);
  // display_ is started afresh from where the prompt ended. It forgets the old cells, so the Draw
  // below writes the whole line.
  layout_.startColumn = column % std::max(1, layout_.width);
  display_.Start(layout_.startColumn, layout_.width, ConsoleCanAddressCursor(), codePage_);
  Draw();
}

void EditSession::DeleteSelection() {
  // Both ends are taken before the text changes, and the cursor is set to the lower one, whichever
  // end it was at.
  const size_t from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  ClearSelection();
  Erase(from, to);
  cursor_ = from;
}

// Whether one more character keeps the line within maximum_. The size is that of the encoded line,
// so one character may count for several bytes.
bool EditSession::Fits(char32_t c) const {
  if (flags_ & kEditCountCharacters) return text_.size() < maximum_;
  std::string one;
  AppendShown(one, c, codePage_);
  if (IsKeptByte(c)) one.assign(1, '?');
  // The line's bytes, counted only when it could be near its limit.
  if ((text_.size() + 1) * 4 <= maximum_) return true;
  return EncodeLine(text_, codePage_).size() + one.size() <= maximum_;
}

bool EditSession::Insert(char32_t c, bool quiet) {
  // Typed over a selection, a character takes its place, in overstrike as
  // in insert mode: no character outside the selection is lost.
  if (HasSelection()) DeleteSelection();
  const bool atEnd = cursor_ >= text_.size();
  // Overstriking inside the line does not add a character, so only an insertion or a character at
  // the end is tested for room. The digits-only rule holds in both modes.
  if (((atEnd || insert_) && !Fits(c)) || ((flags_ & kEditDigits) && !(c >= U'0' && c <= U'9'))) {
    if (!quiet) Beep();
    return false;
  }
  if (insert_ || atEnd)
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(cursor_), c);
  else
    text_[cursor_] = c;
  ++cursor_;
  return true;
}

// The input being edited, which the window's requests reach.
static EditSession* gActiveSession = nullptr;

EditSession::Outcome EditSession::Paste(const std::string& bytes) {
  const std::u32string text = DecodeLine(bytes, codePage_);
  // Characters that do not fit are passed over one by one, and the whole paste beeps once.
  bool refused = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\r' || c == U'\n') {
      // A line end runs what came before it; the lines after it follow as
      // the next inputs.
      size_t rest = i + 1;
      // CR LF counts as one line end: "a", CR, LF, "b" finishes this input with "a" and keeps "b"
      // for the next.
      if (c == U'\r' && rest < text.size() && text[rest] == U'\n') ++rest;
      gPastedRest = text.substr(rest) + pending_.substr(std::min(pendingAt_, pending_.size()));
      pending_.clear();
      pendingAt_ = 0;
      if (refused) Beep();
      return Outcome::Finish;
    }
    // Other control characters are dropped, so pasted text cannot set off editing keys.
    if (c < 0x20 && c != U'\t') continue;
    if (!Insert(c, true)) refused = true;
  }
  if (refused) Beep();
  return Outcome::Continue;
}

// The first selecting key fixes the anchor at the cursor, and later ones move only the cursor.
// Back at the anchor, the selection is empty and HasSelection is false.
void EditSession::MoveSelecting(int key) {
  if (!selecting_) {
    selecting_ = true;
    anchor_ = cursor_;
  }
  switch (key) {
    case kShiftLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case kShiftRight:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case kShiftHome: cursor_ = 0; break;
    case kShiftEnd: cursor_ = text_.size(); break;
    case kCtrlShiftLeft: cursor_ = WordLeft(text_, cursor_); break;
    case kCtrlShiftRight: cursor_ = WordRight(text_, cursor_); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// The key table.

EditSession::Outcome EditSession::Dispatch(EditKeyPress key) {
  // The order of the tests matters: events such as a resize return before the recall and
  // completion state is looked at, so resizing the window does not end a recall. Keys marked
  // normal leave before the key table.
  const int code = key.code;
  if (code == kPasteKey) return Paste(key.text);
  if (code == kResizeKey) {
    Draw();  // laid out again at the new size
    return Outcome::Continue;
  }
  if (code == kSelectionKey) {
    TakeInputRequest();
    RunMenuCommands();
    return Outcome::Continue;
  }
  // Recall and completion go on only while their own keys follow.
  const bool recallKey = code == kCtrlUp || code == kCtrlDown || code == kCtrlD ||
                         (!window_ && commandLine() && (code == kUp || code == kDown));
  // F3 and Ctrl+E are not among the recall keys, so they end a running recall and begin anew.
  if (cycle_ == Cycle::Recall && (!recallKey || key.normal)) cycle_ = Cycle::None;
  if (cycle_ == Cycle::Completion && (key.normal || (code != kF8 && code != kF9 && code != kF10)))
    cycle_ = Cycle::None;
  if (HasSelection() && !key.normal && !IsCharacterKey(code) && !IsSelectionKey(code)) {
    // The keys listed either act on the selection or, in the window, leave the line alone:
    // scrolling, help and the insert mode. Any other key that is no character drops it before it
    // acts.
    switch (code) {
      case kBackspace:
      case kF1:
      case kUp:
      case kPageUp:
      case kDown:
      case kPageDown:
      case kInsert:
      case kDelete: break;
      default: ClearSelection(); break;
    }
  }
  if (key.normal) return Character(key);
  if (IsSelectionKey(code)) {
    // Nothing can be selected while the line is not shown.
    if (echo_) MoveSelecting(code);
    return Outcome::Continue;
  }
  switch (code) {
    case kEnter:
    case kCtrlEnter: return Outcome::Finish;
    case kEscape:
      if ((flags_ & kEditEraseEnds) && text_.empty()) return Outcome::Finish;
      Replace({});
      return Outcome::Continue;
    case kBackspace:
      if (HasSelection()) {
        DeleteSelection();
      } else if (cursor_ > 0) {
        // The cursor steps back first, then the character now under it is erased; Erase leaves a
        // cursor at the range's start in place.
        --cursor_;
        Erase(cursor_, cursor_ + 1);
      }
      return Outcome::Continue;
    case kDelete:
      if (HasSelection())
        DeleteSelection();
      else
        Erase(cursor_, cursor_ + 1);
      return Outcome::Continue;
    case kInsert:
      insert_ = !insert_;
      insertToggled_ = !insertToggled_;
      SetCursorShape();
      return Outcome::Continue;
    case kHome: cursor_ = 0; return Outcome::Continue;
    case kEnd: cursor_ = text_.size(); return Outcome::Continue;
    case kLeft:
      if (cursor_ > 0) --cursor_;
      return Outcome::Continue;
    case kRight:
      if (cursor_ < text_.size()) ++cursor_;
      return Outcome::Continue;
    case kCtrlLeft: cursor_ = WordLeft(text_, cursor_); return Outcome::Continue;
    case kCtrlRight: cursor_ = WordRight(text_, cursor_); return Outcome::Continue;
    case kCtrlL: {
      const size_t to = cursor_;
      // The word's start is found before the erase, which then brings the cursor there.
      const size_t from = WordLeft(text_, cursor_);
      Erase(from, to);
      return Outcome::Continue;
    }
    case kCtrlR: Erase(cursor_, WordRight(text_, cursor_)); return Outcome::Continue;
    case kCtrlHome: Erase(0, cursor_); return Outcome::Continue;
    case kCtrlEnd: Erase(cursor_, text_.size()); return Outcome::Continue;
    case kCtrlF:
      if (!commandLine()) {
        Beep();
        return Outcome::Continue;
      }
      AliasExpand();
      return Outcome::Continue;
    case kCtrlK:
      if (!commandLine()) {
        Beep();
        return Outcome::Continue;
      }
      if (!text_.empty()) {
        // Puts the line into the history without running it. The recall position is reset first,
        // so that the next recall starts from the newest entry.
        ResetRecallPosition();
        AddHistoryLine(EncodeLine(text_, codePage_));
        Replace({});
        return Outcome::Continue;
      }
      return (flags_ & kEditEraseEnds) ? Outcome::Finish : Outcome::Continue;
    // The recall test is needed because deleting the last matching entry leaves an empty line.
    // Another Ctrl+D pressed right after it would otherwise end the input.
    case kCtrlD:
      // At a terminal Ctrl+D on an empty line is the end of the input.
      if (!window_ && text_.empty() && cycle_ != Cycle::Recall) return Outcome::EndOfInput;
      return Recall(code);
    case kCtrlE:
    case kCtrlUp:
    case kCtrlDown:
    case kF3: return Recall(code);
    case kUp:
    case kDown:
    case kPageUp:
    case kPageDown:
      if (!commandLine()) return Outcome::Continue;
      // A terminal scrolls its own text: there the arrows recall.
      if (!window_ && (code == kUp || code == kDown))
        return Recall(code == kUp ? kCtrlUp : kCtrlDown);
      Scroll(code);
      return Outcome::Continue;
    case kCtrlPageUp:
    case kCtrlPageDown:
      if (!commandLine()) {
        Beep();
        return Outcome::Continue;
      }
      return HistoryPopup();
    case kF6:
      if (!commandLine()) {
        Beep();
        return Outcome::Continue;
      }
      return DirectoryPopup();
    case kF7:
    case kF8:
    case kF9:
    case kF10:
      if (!commandLine()) {
        Beep();
        return Outcome::Continue;
      }
      return Complete(code);
    case kF1: Help(); return Outcome::Continue;
    default: return Character(key);
  }
}

EditSession::Outcome EditSession::Character(const EditKeyPress& key) {
  int code = key.code;
  if (code == kCommandEscape && !key.normal) {
    // The next key as it is, untranslated.
    int next;
    if (pendingAt_ < pending_.size()) {
      next = CharacterKey(pending_[pendingAt_++]);
    } else {
      Draw();
      // The reader is called without kReadSwapScroll and its result skips TranslateKey, so the key
      // arrives as it was pressed.
      TypedKey typed = ReadTypedKey(static_cast<int>(flags_ & 0xFFFF) | kReadNoEchoConsole);
      if (typed.code < 0) return Outcome::EndOfInput;
      next = typed.code;
      if (next >= 0x80 && next <= 0xFF && typed.text.size() > 1) {
        const std::u32string decoded = DecodeLine(typed.text, kCodePageUtf8);
        if (decoded.size() == 1) next = CharacterKey(decoded[0]);
      }
    }
    // Codes 1 to 31 go into the line as control characters, though they would be editing keys
    // otherwise. A key that stands for no character beeps.
    const char32_t c = next > 0 && next < 0x20 ? static_cast<char32_t>(next) : KeyCharacter(next);
    if (c == 0)
      Beep();
    else
      Insert(c);
    return Outcome::Continue;
  }
  if (code == kToolBarKey) {
    if (!gToolBar) return Outcome::Continue;
    const std::optional<ToolBarButton> button = gToolBar();
    if (!button) return Outcome::Continue;
    pending_ = DecodeLine(button->text, codePage_);
    pendingAt_ = 0;
    // Mode 0 types the text for editing, mode 1 types and runs it, and mode 2 or above runs it
    // without showing it.
    echo_ = button->mode < 2;
    runAtEnd_ = button->mode > 0;
    return Outcome::Continue;
  }
  // Pending text is not looked up, so an alias whose value contains its own key cannot call itself
  // without end.
  if (!key.pending && !IsCharacterKey(code) && FindKeystrokeAlias(code)) return Outcome::Continue;
  if (code >= kExtendedKeyBase && !IsUnicodeKey(code)) {
    Beep();
    return Outcome::Continue;
  }
  const char32_t c = code > 0 && code < 0x20 ? static_cast<char32_t>(code) : KeyCharacter(code);
  if (c == 0) {
    Beep();
    return Outcome::Continue;
  }
  Insert(c);
  return Outcome::Continue;
}

// Looks for an alias named after the key and, when there is one, makes its value the pending text.
// The first match in the list wins.
bool EditSession::FindKeystrokeAlias(int key) {
  std::optional<std::string> value;
  bool silent = false;
  ForEachEntry(AliasList(), [&](std::string_view entry) {
    if (value || entry.empty() || entry[0] != '@') return;
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return;
    std::string_view name = entry.substr(0, equals);
    bool runs = false;
    // "@@F5" loses one '@' here and the other below, leaving "F5" with the silent mark; "@@59"
    // ends as "@59".
    if (name.size() > 1 && name[1] == '@') {
      runs = true;
      name.remove_prefix(1);
    }
    // "@59" names scan code 59: its '@' stays.
    if (name.size() > 1 && !IsAsciiDigit(name[1])) name.remove_prefix(1);
    if (ParseKeyName(name) != key) return;
    value = std::string(entry.substr(equals + 1));
    silent = runs;
  });
  if (!value) return false;
  pending_ = DecodeLine(*value, codePage_);
  pendingAt_ = 0;
  echo_ = !silent;
  runAtEnd_ = silent;
  if (silent) silentAlias_ = true;
  return true;
}

// ---------------------------------------------------------------------------
// History recall.

HistoryWalk ShellHistory() {
  HistoryWalk walk;
  walk.previous = [](std::optional<size_t> at) { return PreviousLine(at); };
  walk.next = [](std::optional<size_t> at) { return NextLine(at); };
  walk.lineAt = [](size_t at) { return HistoryLineAt(at); };
  return walk;
}

EditSession::Outcome EditSession::Recall(int key) {
  if (!commandLine() || HistoryLines(HistoryKind::Commands).empty()) {
    Beep();
    return Outcome::Continue;
  }
  const bool cycling = cycle_ == Cycle::Recall;
  if (!cycling && key != kCtrlE) {
    // Taken only when a recall begins. While it goes on, the line is the entry last found, and
    // using that as the prefix would find nothing else. A typed prefix starts the search anew; an
    // empty one goes on from the position the last command left.
    prefix_ = std::string(RecallPrefix(EncodeLine(text_, codePage_)));
    if (!prefix_.empty()) ResetRecallPosition();
  }
  const HistoryWalk walk = ShellHistory();
  // Position and text change together, so the position always names the entry in the line. With no
  // match both stay and a beep is due.
  auto show = [&](std::optional<size_t> match) {
    if (!match) {
      Beep();
      return;
    }
    SetRecallPosition(*match);
    Replace(DecodeLine(HistoryLineAt(*match), codePage_));
  };
  switch (key) {
    case kF3: {
      cycle_ = Cycle::None;
      const std::optional<size_t> newest = PreviousLine(std::nullopt);
      if (!newest) return Outcome::Continue;
      const std::u32string line = DecodeLine(HistoryLineAt(*newest), codePage_);
      // The newest entry has nothing beyond the cursor's column to copy.
      if (line.size() <= cursor_) return Outcome::Continue;
      // The recall position counts bytes of the history list while the cursor counts characters,
      // so the part before the cursor is encoded to measure it.
      const size_t offset = EncodeLine(line.substr(0, cursor_), codePage_).size();
      // Typed "copy x" with the cursor at its end and "copy a b.txt" as the newest entry give
      // "copy x b.txt". Text after the cursor is replaced too.
      text_ = text_.substr(0, cursor_) + line.substr(cursor_);
      cursor_ = text_.size();
      SetRecallPosition(*newest + offset);
      return Outcome::Continue;
    }
    case kCtrlE:
      ResetRecallPosition();
      Replace({});
      prefix_.clear();
      // Searches without a prefix, and prefix_ stays empty, so the Ctrl+Up keys that follow are
      // not held to what was typed before.
      show(FindHistoryMatch(walk, std::nullopt, "", true));
      break;
    case kCtrlUp:
    case kCtrlDown: show(FindHistoryMatch(walk, RecallPosition(), prefix_, key == kCtrlUp)); break;
    case kCtrlD:
      // The first Ctrl+D only finds an entry that begins with the typed text. Each one after it
      // deletes the entry shown and puts the one before it in the line.
      if (!cycling) {
        if (text_.empty()) {
          Beep();
          return Outcome::Continue;
        }
        show(FindHistoryMatch(walk, RecallPosition(), prefix_, true));
        break;
      }
      if (const std::optional<size_t> at = RecallPosition()) {
        DeleteLine(HistoryKind::Commands, *at);
        // The search goes on from the deleted entry's place, since the entries before it have not
        // moved.
        const std::optional<size_t> match = FindHistoryMatch(walk, at, prefix_, true);
        if (!match) {
          ResetRecallPosition();
          Beep();
          Replace({});
        } else {
          show(match);
        }
      }
      break;
    default: break;
  }
  cycle_ = Cycle::Recall;
  return Outcome::Continue;
}

// ---------------------------------------------------------------------------
// File-name completion.

void EditSession::StartCompletion(int key) {
  const CompletionWord word = FindCompletionWord(text_, cursor_, gOptions->SwitchChar);
  std::string part = EncodeLine(text_.substr(word.partStart, word.end - word.partStart), codePage_);
  std::string searched = part;
  bool joined = false;
  if (word.list && part.find_first_of("/\\") == std::string::npos) {
    // No directory of its own: the part is looked for in the whole word's.
    const std::string whole =
        EncodeLine(text_.substr(word.start, word.partStart - word.start), codePage_);
    const size_t slash = whole.find_last_of("/\\");
    if (slash != std::string::npos) {
      // In a list whose word begins with dir/a, a later part b is searched for as dir/b. Quotes
      // from the earlier part are taken out, because they are no part of the directory's name.
      searched = whole.substr(0, slash + 1);
      std::erase(searched, '"');
      searched += part;
      joined = true;
    }
  }
  pattern_ = MakeCompletionPattern(searched);
  if (joined) pattern_.directory.clear();  // the part's name alone goes back
  context_ = CompletionContext{};
  // With F10 the first word is completed as an ordinary name and not as a command.
  context_.firstWord = word.firstWord && key != kF10;
  context_.list = word.list;
  context_.appendToDir = gOptions->AppendToDir != 0;
  if (!word.firstWord) {
    const size_t begin = text_.find_first_not_of(U" \t");
    if (begin != std::u32string::npos) {
      const size_t end = text_.find_first_of(U" \t|<>;,=+`()", begin);
      // If no separator follows, `end` is npos and the length simply runs to the end of the line.
      // Backslashes become slashes next, so FileNameOf has one kind of separator to deal with.
      std::string command = EncodeLine(text_.substr(begin, end - begin), codePage_);
      for (char& c : command)
        if (c == '\\') c = '/';
      context_.command = platform::FileNameOf(command);
    }
  }
  // An environment variable, even an empty one, takes precedence over the option.
  if (std::optional<std::string> rules = GetEnvironmentValue("FileCompletion"))
    context_.rules = *rules;
  else
    context_.rules = std::string(gOptions->Text(gOptions->FileCompletion));
  replaceStart_ = word.partStart;
  replaceEnd_ = word.end;
  matchesShown_ = 0;
  cycle_ = Cycle::Completion;
}

// Walks the matches from the first each time and stops at the wanted one by returning false. No
// list is kept, so a file that appears or goes between two keys can shift the numbering. Past the
// last match it returns false and leaves `match` alone.
bool EditSession::TakeMatch(size_t index, CompletionMatch& match) {
  size_t seen = 0;
  bool found = false;
  CompletionMatches(pattern_, context_, [&](const CompletionMatch& candidate) {
    if (seen++ < index) return true;
    match = candidate;
    found = true;
    return false;
  });
  return found;
}

void EditSession::PutMatch(const CompletionMatch& match, bool add) {
  const std::u32string name = DecodeLine(QuoteCompletion(match.text), codePage_);
  if (add) {
    const std::u32string inserted = U" " + name;
    // With "a.txt" ending at 5, adding "b.txt" makes the replaceable range 6 to 11, so the next F9
    // exchanges only the added name.
    text_.insert(replaceEnd_, inserted);
    replaceStart_ = replaceEnd_ + 1;
  } else {
    text_.replace(replaceStart_, replaceEnd_ - replaceStart_, name);
  }
  replaceEnd_ = replaceStart_ + name.size();
  cursor_ = replaceEnd_;
}

EditSession::Outcome EditSession::Complete(int key) {
  const bool going = cycle_ == Cycle::Completion && key != kF7;
  if (!going) StartCompletion(key);
  // Only a repeated F10 adds a name; the first one replaces the typed part, as F9 does.
  const bool add = key == kF10 && going;
  if (key == kF7) {
    cycle_ = Cycle::None;
    std::vector<std::string> names;
    CompletionMatches(pattern_, context_, [&](const CompletionMatch& match) {
      names.push_back(match.text);
      return true;
    });
    if (names.empty()) {
      Beep();
      return Outcome::Continue;
    }
    Draw();
    PopupRequest request;
    request.top = static_cast<int>(gOptions->PopupWinTop);
    request.left = static_cast<int>(gOptions->PopupWinLeft);
    request.height = static_cast<int>(gOptions->PopupWinHeight);
    request.width = static_cast<int>(gOptions->PopupWinWidth);
    request.lines = std::move(names);
    request.title = " Filenames ";
    const PopupResult result = PopupList(std::move(request));
    if (!result.chosen) return Outcome::Continue;
    CompletionMatch match;
    match.text = *result.chosen;
    const size_t length = text_.size() - (replaceEnd_ - replaceStart_) +
                          DecodeLine(QuoteCompletion(match.text), codePage_).size();
    if (length >= maximum_) {
      Beep();
      return Outcome::Continue;
    }
    PutMatch(match, false);
    return Outcome::Continue;
  }
  // With matches 1 and 2 seen, matchesShown_ is 2: F9 takes index 2, the third match, and F8 takes
  // index 0 and sets the count back to 1. When no match is left the count stays, so F8 still steps
  // back from the one in the line.
  size_t index = matchesShown_;
  if (key == kF8) {
    if (matchesShown_ < 2) {
      Beep();
      return Outcome::Continue;
    }
    index = matchesShown_ - 2;
  }
  CompletionMatch match;
  if (!TakeMatch(index, match)) {
    Beep();
    return Outcome::Continue;
  }
  const size_t name = DecodeLine(QuoteCompletion(match.text), codePage_).size();
  const size_t length =
      add ? text_.size() + 1 + name : text_.size() - (replaceEnd_ - replaceStart_) + name;
  if (length >= maximum_) {
    Beep();
    return Outcome::Continue;
  }
  PutMatch(match, add);
  matchesShown_ = key == kF8 ? matchesShown_ - 1 : matchesShown_ + 1;
  return Outcome::Continue;
}

// ---------------------------------------------------------------------------
// The popups.

PopupRequest PopupAtOptions(std::vector<std::string> lines, size_t initial, std::string title) {
  PopupRequest request;
  request.top = static_cast<int>(gOptions->PopupWinTop);
  request.left = static_cast<int>(gOptions->PopupWinLeft);
  request.height = static_cast<int>(gOptions->PopupWinHeight);
  request.width = static_cast<int>(gOptions->PopupWinWidth);
  request.lines = std::move(lines);
  request.initial = initial;
  request.title = std::move(title);
  return request;
}

// The start of each line of a history list (the lines end in NULs, one after
// the other).
std::vector<size_t> LineStarts(const std::vector<std::string>& lines) {
  std::vector<size_t> starts;
  size_t at = 0;
  for (const std::string& line : lines) {
    starts.push_back(at);
    // The lines "ab" and "c" start at 0 and 3: two bytes and the NUL.
    at += line.size() + 1;
  }
  return starts;
}

// Deletes the newest line equal to `line` from a history, keeping the
// recall position on the line it was on.
bool DeleteHistoryEntry(HistoryKind kind, const std::string& line) {
  const std::vector<std::string> lines = HistoryLines(kind);
  const std::vector<size_t> starts = LineStarts(lines);
  for (size_t i = lines.size(); i-- > 0;) {
    if (lines[i] != line) continue;
    if (kind == HistoryKind::Commands) {
      // A recall position before the deleted line stays. One inside the line or on its NUL is
      // reset, and one after it moves down by the line and its NUL: with "ab" at 0 deleted,
      // position 4 becomes 1.
      if (const std::optional<size_t> recall = RecallPosition(); recall && *recall >= starts[i]) {
        if (*recall <= starts[i] + line.size())
          ResetRecallPosition();
        else
          SetRecallPosition(*recall - line.size() - 1);
      }
    }
    return DeleteLine(kind, starts[i]);
  }
  return false;
}

EditSession::Outcome EditSession::HistoryPopup() {
  const std::vector<std::string> all = HistoryLines(HistoryKind::Commands);
  const std::vector<size_t> starts = LineStarts(all);
  const std::string typed = EncodeLine(text_, codePage_);
  std::vector<std::string> lines;
  std::vector<size_t> lineStarts;
  for (size_t i = 0; i < all.size(); ++i) {
    // An empty line matches each entry, so the popup then shows the whole history.
    if (!StartsWithNoCase(all[i], typed)) continue;
    lines.push_back(all[i]);
    lineStarts.push_back(starts[i]);
  }
  if (lines.empty()) {
    Beep();
    return Outcome::Continue;
  }
  size_t initial = lines.size() - 1;
  if (const std::optional<size_t> recall = RecallPosition()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (*recall == lineStarts[i]) initial = i;
      // One past an entry's start is the mark HistoryBookkeeping leaves on a recalled line that
      // was run. The bar then begins on the entry after it, so a series of commands can be
      // repeated in order.
      if (*recall == lineStarts[i] + 1) initial = std::min(i + 1, lines.size() - 1);
    }
  }
  PopupRequest request = PopupAtOptions(std::move(lines), initial, " History ");
  request.deleteLine = [](const std::string& line) {
    return DeleteHistoryEntry(HistoryKind::Commands, line);
  };
  Draw();
  const PopupResult result = PopupList(std::move(request));
  if (!result.chosen || result.exitKey == kPopupEscape) return Outcome::Continue;
  // The chosen line's place now (lines may have been deleted meanwhile).
  const std::vector<std::string> now = HistoryLines(HistoryKind::Commands);
  const std::vector<size_t> nowStarts = LineStarts(now);
  // Searched from the end, so among equal lines the newest one becomes the recall position.
  for (size_t i = now.size(); i-- > 0;) {
    if (now[i] != *result.chosen) continue;
    SetRecallPosition(nowStarts[i]);
    break;
  }
  Replace(DecodeLine(*result.chosen, codePage_));
  // Enter runs the chosen line at once; the other keys that choose leave it for editing.
  return result.exitKey == kPopupEnter ? Outcome::Finish : Outcome::Continue;
}

EditSession::Outcome EditSession::DirectoryPopup() {
  std::vector<std::string> lines = HistoryLines(HistoryKind::Directories);
  if (lines.empty()) {
    Beep();
    return Outcome::Continue;
  }
  // Counted before the list is moved into the request, which leaves `lines` without a known size.
  const size_t newest = lines.size() - 1;
  PopupRequest request = PopupAtOptions(std::move(lines), newest, " Directories ");
  request.deleteLine = [](const std::string& line) {
    return DeleteHistoryEntry(HistoryKind::Directories, line);
  };
  Draw();
  const PopupResult result = PopupList(std::move(request));
  if (!result.chosen) return Outcome::Continue;
  if (result.exitKey == kPopupCtrlEnter) {
    // The name is typed in at the cursor through Insert, so it replaces a selection and keeps to
    // the line's limit.
    for (char32_t c : DecodeLine(*result.chosen, codePage_)) Insert(c);
    return Outcome::Continue;
  }
  const std::string directory = *result.chosen;
  RunAndRedraw([&] { ChangeDirectory(directory, kChangeDrive | kChangeRecord); });
  // With nothing typed the input ends as an empty line; otherwise the text stays and is edited
  // further.
  return text_.empty() ? Outcome::Finish : Outcome::Continue;
}

void EditSession::Help() {
  const std::string line = EncodeLine(text_, codePage_);
  const size_t start = line.find_first_not_of(" \t");
  std::string word;
  if (start != std::string::npos) {
    // A switch or an operator ends the word as a blank does: "dir/w" asks for help on "dir".
    const size_t end = line.find_first_of(" \t/;|<>&", start);
    word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  RunAndRedraw([&] { ExecuteLine(word.empty() ? "help" : "help " + word, 0); });
}

void EditSession::AliasExpand() {
  // The expansion works on a copy, so a failure leaves the line and its cursor as they were.
  std::string line = EncodeLine(text_, codePage_);
  bool failed = false;
  RunAndRedraw([&] { failed = ExpandAliases(line) != 0; });
  if (failed) {
    Beep();
    return;
  }
  Replace(DecodeLine(line, codePage_));
}

void EditSession::Scroll(int key) {
  switch (key) {
    case kUp: ScreenScrollView(ScrollAxis::Vertical, ScrollAction::LineBack, 0); break;
    case kDown: ScreenScrollView(ScrollAxis::Vertical, ScrollAction::LineForward, 0); break;
    case kPageUp: ScreenScrollView(ScrollAxis::Vertical, ScrollAction::PageBack, 0); break;
    case kPageDown: ScreenScrollView(ScrollAxis::Vertical, ScrollAction::PageForward, 0); break;
    default: break;
  }
}

}  // namespace

size_t EditCommandLine(std::string& line, size_t maximum, uint32_t flags) {
  // Only the console is edited; any other input is read as the plain line
  // input reads it.
  if (!IsConsole(kStdIn)) {
    if (!(flags & kEditKeepText)) line.clear();
    std::string typed;
    const size_t consumed = ActiveFrontEnd().ReadConsoleLine(typed, maximum);
    line = std::move(typed);
    return consumed;
  }
  // Keys are taken without the terminal's echo or line buffering while the
  // line is edited, a paste as one key and a resize as a key of its own.
  ConsoleKeyMode keys(kConsoleKeyPaste | kConsoleKeyResize);
  EditSession session(line, maximum, flags);
  // A command run from inside the editor may edit a line of its own; the outer session is put back
  // when the inner one ends, by a break too. Declared after `session`, this is destroyed first, so
  // the pointer does not outlive the session it names.
  struct Active {
    EditSession* saved = gActiveSession;
    ~Active() { gActiveSession = saved; }
  } active;
  gActiveSession = &session;
  return session.Run();
}

void InstallCommandLineEditor() { InstallLineEditor(EditCommandLine); }

void SetToolBarSource(ToolBarSource source) { gToolBar = source; }

bool CurrentInputArea(ScreenPoint& start, ScreenPoint& end) {
  return gActiveSession && gActiveSession->InputArea(start, end);
}

void RequestInputSelection(ScreenPoint from, ScreenPoint to, ScreenPoint cursor) {
  // A marker key is put only for the first waiting request. If the key buffer refuses it, the
  // request is dropped, since no key would come to fetch it.
  const bool waiting = gInputRequest.pending;
  gInputRequest = {true, false, from, to, cursor};
  if (!waiting && PutKey(kSelectionMarker) != 0) gInputRequest = {};
}

void RequestMenuCommand(std::string line) {
  // The lines queue up. If no prompt takes the marker key now, they stay here and the next command
  // line's Start puts another one.
  gMenuCommands.push_back(std::move(line));
  PutKey(kSelectionMarker);
}

void RequestDeleteInput(ScreenPoint from, ScreenPoint to) {
  const bool waiting = gInputRequest.pending;
  gInputRequest = {true, true, from, to, from};
  if (!waiting && PutKey(kSelectionMarker) != 0) gInputRequest = {};
}

}  // namespace crvn
