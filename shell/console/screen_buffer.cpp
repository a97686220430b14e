// The screen buffer: the scroll-back store, the write path with its ANSI
// interpreter, positioned writes and read-back, and the screen's top row.
//
// Invariants the code relies on:
// - cells at and after `used_` are 0 in both stores, and used_ < capacity_;
// - write_ <= used_, and lineStart_ <= write_ is the start of the write
//   position's line, topLine_ <= lineStart_ (the top row is never below the
//   cursor row);
// - no line holds a NUL before its end, so walking NUL to NUL finds lines.
// A write that reaches a line's end while later lines follow opens a cell
// there first, so lines are never merged.

#include "shell/console/screen_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "shell/base/output.h"
#include "shell/console/cell_width.h"

namespace crvn {
namespace {

// The first line starts after two NULs: walking back from any line start
// stops at offset 1 at the latest.
constexpr size_t kFirstLine = 2;
// Cells kept free after the capacity.
constexpr size_t kSpareCells = 16;
// Room a positioned write makes beyond its own cells.
constexpr size_t kPositionedSpare = 256;
// The smallest store: a few screens of the widest line besides the spare
// room, so that discarding old lines can always make the room a write needs.
constexpr size_t kMinimumCells = 2048;
constexpr size_t kMinimumLines = 16;
// ScreenFillRegion writes at most this many blanks per row.
constexpr int kFillLimit = 511;
// Escape sequences: a parameter stops growing here, and an operating-system
// command's text is kept up to this many bytes (the rest is dropped).
constexpr int kLargestParameter = 9999;
constexpr size_t kOscLimit = 1024;

constexpr char32_t kEscape = 0x1B;
constexpr char32_t kBell = 0x07;
constexpr unsigned char kCancel = 0x18, kSubstitute = 0x1A;
constexpr char32_t kShiftOut = 0x0E, kShiftIn = 0x0F;

// ANSI colour numbers 0-7 as attribute colour numbers.
constexpr uint8_t kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;

constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC8CCC8,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

static_assert(sizeof(wchar_t) == sizeof(char32_t), "lines are searched with wmemchr");

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// Blanks a TAB writes at `column`: up to where the column ANDed with
// TabStops - 1 is 0, so a TabStops that is not a power of two does not give
// the next multiple.
int TabWidth(int column, uint32_t tabStops) {
  const int stops = tabStops ? static_cast<int>(tabStops) : 8;
  return stops - (column & (stops - 1));
}

int PaletteIndex(uint32_t rgb) {
  for (size_t i = 0; i < kPalette.size(); ++i) {
    if (kPalette[i] == rgb) return static_cast<int>(i);
  }
  return -1;
}

// The palette colour nearest to a colour (by distance in RGB).
uint8_t NearestColor(int red, int green, int blue) {
  int best = 0, bestDistance = 1 << 30;
  for (size_t i = 0; i < kPalette.size(); ++i) {
    const int r = static_cast<int>(kPalette[i] >> 16) - red;
    const int g = static_cast<int>((kPalette[i] >> 8) & 0xFF) - green;
    const int b = static_cast<int>(kPalette[i] & 0xFF) - blue;
    const int distance = r * r + g * g + b * b;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return static_cast<uint8_t>(best);
}

uint8_t NearestColor(uint32_t rgb) {
  return NearestColor(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                      static_cast<int>(rgb & 0xFF));
}

// A colour of the 256-colour set: the eight colours, their bright forms, a
// 6x6x6 cube and 24 greys, as the palette colour nearest to it.
uint8_t Color256(int n) {
  if (n < 8) return kAnsiColor[n];
  if (n < 16) return static_cast<uint8_t>(kAnsiColor[n - 8] | kBrightBit);
  if (n < 232) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return NearestColor(kLevels[n / 36], kLevels[(n / 6) % 6], kLevels[n % 6]);
  }
  const int grey = 8 + 10 * (n - 232);
  return NearestColor(grey, grey, grey);
}

// The line-drawing set (ESC ( 0) for characters 0x5F to 0x7E.
constexpr char32_t kLineDrawing[32] = {
    U' ',      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

// What the PC character set shows for bytes 0 to 31 (0 where the byte stays
// a control character).
constexpr char32_t kPcControls[32] = {
    0,         U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', 0,
    0,         0,         0,         U'\u2642', 0,         0,         0,         0,
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', 0,         U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Puts a flag back however the scope ends (a break unwinds through the
// client's pump).
class FlagRestorer {
 public:
  FlagRestorer(bool& flag, bool during) : flag_(flag), saved_(flag) { flag_ = during; }
  ~FlagRestorer() { flag_ = saved_; }
  FlagRestorer(const FlagRestorer&) = delete;
  FlagRestorer& operator=(const FlagRestorer&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

ScreenBuffer::ScreenBuffer(const ScreenSettings& settings) : settings_(settings) {
  screenColumns_ = std::max(1, settings.screenColumns);
  width_ = std::max(screenColumns_, visibleColumns_);
  decoder_.Reset(CurrentCodePage());
}

// ---- The store -------------------------------------------------------------

size_t ScreenBuffer::MinimumCells() const {
  return kMinimumCells + kMinimumLines * (static_cast<size_t>(width_) + 1);
}

bool ScreenBuffer::EnsureStore() {
  if (text_.empty()) Resize(settings_.storeCells, settings_.screenColumns);
  return !text_.empty();
}

void ScreenBuffer::ResetStore() {
  std::fill(text_.begin(), text_.end(), 0);
  std::fill(attributes_.begin(), attributes_.end(), 0);
  used_ = write_ = lineStart_ = topLine_ = kFirstLine;
  cursorRow_ = column_ = topRow_ = 0;
  if (client_) client_->StoreReset();
}

bool ScreenBuffer::Reallocate(size_t cells) {
  cells = std::max(cells, MinimumCells());
  if (!text_.empty() && cells < text_.size()) {
    // Shrinking below the cells in use: the oldest lines go first, down to
    // the level a full store is discarded to, so the next write does not
    // discard again at once.
    const size_t capacity = cells - kSpareCells;
    const size_t limit = capacity - capacity / 8;
    while (used_ > limit && DiscardOldLines(used_ - limit)) {
    }
  }
  try {
    text_.resize(cells, 0);
    attributes_.resize(cells, 0);
  } catch (const std::bad_alloc&) {
    text_ = {};
    attributes_ = {};
    capacity_ = 0;
    return false;
  }
  capacity_ = cells - kSpareCells;
  return true;
}

bool ScreenBuffer::Resize(size_t cells, int columns) {
  screenColumns_ = std::max(columns, 1);
  width_ = LineWidth();
  const bool first = text_.empty();
  BeginChange();
  if (!Reallocate(cells)) return false;
  if (first) {
    ResetStore();
    UpdateDefaultColors();
    return true;
  }
  if (client_) client_->ColumnsChanged();
  damage_.viewMoved = true;
  ReportChange(false);
  return true;
}

void ScreenBuffer::SetWindowSize(int visibleColumns, int visibleRows, bool terminal) {
  visibleColumns_ = std::max(visibleColumns, 1);
  terminalWidth_ = terminal;
  const int lastRow = std::max(visibleRows - 1, 0);
  if (lastRow != lastVisibleRow_) {
    // A program's scrolling region was for the old screen, as on a terminal.
    regionTop_ = 0;
    regionBottom_ = -1;
    regionSet_ = false;
  }
  lastVisibleRow_ = lastRow;
  width_ = LineWidth();
  if (text_.empty()) return;
  BeginChange();
  // A wider window may need a larger store for the room writes make.
  if (text_.size() < MinimumCells()) Reallocate(text_.size());
  const int oldTop = topRow_;
  const bool columnsMoved = client_ && client_->ColumnsChanged();
  if (cursorRow_ - topRow_ > lastVisibleRow_) MoveTopTo(cursorRow_ - lastVisibleRow_);
  if (topRow_ != oldTop || columnsMoved) {
    damage_.viewMoved = true;
    ReportChange(false);
  }
}

size_t ScreenBuffer::LineEnd(size_t start) const {
  if (start >= used_) return start;
  // The C library's wide search is vectorised; wchar_t is char32_t's size
  // here (checked above). There is a NUL at used_ at the latest.
  const auto* cells = reinterpret_cast<const wchar_t*>(text_.data());
  const wchar_t* end = std::wmemchr(cells + start, 0, used_ + 1 - start);
  return static_cast<size_t>(end - cells);
}

size_t ScreenBuffer::PreviousLine(size_t start) const {
  size_t p = start - 1;  // the NUL that ends the previous line
  while (text_[p - 1] != 0) --p;
  return p;
}

size_t ScreenBuffer::LineOfRow(int row) const {
  // Start from whichever known line is nearest: the first, the top of the
  // view or the write position's.
  struct Anchor {
    size_t line;
    int row;
  };
  const Anchor anchors[] = {{kFirstLine, 0}, {topLine_, topRow_}, {lineStart_, cursorRow_}};
  Anchor best = anchors[0];
  for (const Anchor& anchor : anchors) {
    if (std::abs(row - anchor.row) < std::abs(row - best.row)) best = anchor;
  }
  size_t line = best.line;
  if (row < best.row) {
    for (int r = best.row; r > row; --r) line = PreviousLine(line);
    return line;
  }
  int lines = row - best.row;
  while (lines > 0 && line < used_) {
    line = NextLine(line);
    --lines;
  }
  // Past the cells in use every line is a single NUL.
  return line + static_cast<size_t>(lines);
}

void ScreenBuffer::MoveTopTo(int row) {
  topLine_ = LineOfRow(row);
  topRow_ = row;
}

int ScreenBuffer::ClampScreenRow(int row) const {
  // Rows above the view do not exist: they clamp to 0. Below, the view's
  // last row and the write position's row (the view may be scrolled back)
  // are the furthest a move goes.
  return std::clamp(row, 0, std::max(lastVisibleRow_, cursorRow_ - topRow_));
}

// ---- Making room -------------------------------------------------------------

bool ScreenBuffer::MakeRoom(size_t cells) {
  while (used_ + cells >= capacity_) {
    if (!DiscardOldLines(capacity_ / 8)) return false;
  }
  return true;
}

bool ScreenBuffer::DiscardOldLines(size_t wanted) {
  // Whole lines from the first, never the write position's own line.
  size_t end = kFirstLine;
  int lines = 0;
  while (end < lineStart_ && end - kFirstLine < wanted) {
    end = NextLine(end);
    ++lines;
  }
  if (lines == 0) return DropLinesBelowCursor();

  // One move of the rest of both stores.
  const size_t removed = end - kFirstLine;
  const size_t rest = used_ - end;
  std::memmove(text_.data() + kFirstLine, text_.data() + end, rest * sizeof(char32_t));
  std::memmove(attributes_.data() + kFirstLine, attributes_.data() + end, rest);
  std::fill(text_.begin() + static_cast<ptrdiff_t>(kFirstLine + rest),
            text_.begin() + static_cast<ptrdiff_t>(used_), 0);
  std::fill(attributes_.begin() + static_cast<ptrdiff_t>(kFirstLine + rest),
            attributes_.begin() + static_cast<ptrdiff_t>(used_), 0);

  used_ -= removed;
  write_ -= removed;
  lineStart_ -= removed;
  cursorRow_ -= lines;
  if (topRow_ >= lines) {
    topLine_ -= removed;
    topRow_ -= lines;
  } else {
    topLine_ = kFirstLine;
    topRow_ = 0;
  }
  if (alternate_.active) alternate_.topRow = std::max(alternate_.topRow - lines, 0);
  if (client_) client_->LinesDiscarded(lines);
  if (damage_.firstRow >= 0) {
    damage_.firstRow = std::max(damage_.firstRow - lines, 0);
    damage_.lastRow = std::max(damage_.lastRow - lines, 0);
  }
  damage_.cursorRowBefore -= lines;
  damage_.viewMoved = true;
  return true;
}

bool ScreenBuffer::DropLinesBelowCursor() {
  // Only when nothing above the write position is left to discard (it was
  // moved to the first line of a full store): the lines below it go, which
  // the scroll range does not reach anyway.
  const size_t end = LineEnd(write_);
  if (end >= used_) return false;
  std::fill(text_.begin() + static_cast<ptrdiff_t>(end),
            text_.begin() + static_cast<ptrdiff_t>(used_), 0);
  std::fill(attributes_.begin() + static_cast<ptrdiff_t>(end),
            attributes_.begin() + static_cast<ptrdiff_t>(used_), 0);
  used_ = end;
  if (client_) client_->LinesDropped(cursorRow_);
  damage_.viewMoved = true;
  return true;
}

void ScreenBuffer::OpenGap(size_t at, size_t cells) {
  if (at < used_) {
    const size_t rest = used_ - at;
    std::memmove(text_.data() + at + cells, text_.data() + at, rest * sizeof(char32_t));
    std::memmove(attributes_.data() + at + cells, attributes_.data() + at, rest);
    used_ += cells;
  } else {
    used_ = at + cells;
  }
  std::fill_n(text_.begin() + static_cast<ptrdiff_t>(at), cells, U' ');
  std::fill_n(attributes_.begin() + static_cast<ptrdiff_t>(at), cells, 0);
  auto shift = [at, cells](size_t& offset) {
    if (offset > at) offset += cells;
  };
  shift(write_);
  shift(lineStart_);
  shift(topLine_);
}

// ---- The write path ------------------------------------------------------------

void ScreenBuffer::NewLine() {
  if (used_ + 2 >= capacity_ && !MakeRoom(2)) return;
  write_ = LineEnd(write_) + 1;
  lineStart_ = write_;
  column_ = 0;
  ++cursorRow_;
  if (write_ > used_) used_ = write_;
}

void ScreenBuffer::BreakWide(size_t at, size_t cells, int column) {
  // Half of a wide character overwritten: its other half becomes a blank,
  // as on a terminal. `at` is on the write position's line, at `column`.
  if (at >= used_) return;
  if (text_[at] == kWideContinuation && at > lineStart_) {
    text_[at - 1] = U' ';
    Touch(cursorRow_, column - 1);
  }
  const size_t after = at + cells;
  if (after < used_ && text_[after] == kWideContinuation) text_[after] = U' ';
}

void ScreenBuffer::JoinMark(char32_t mark) {
  // A combining mark has no cell of its own, so the columns stay those a
  // terminal counts, and a cell holds one character: the mark joins the
  // character before it on the row where a composed form exists (é from e
  // and U+0301, a Hangul syllable from its letters) and is dropped where
  // none does.
  if (column_ == 0 || write_ <= lineStart_) return;
  size_t at = write_ - 1;
  if (text_[at] == kWideContinuation && at > lineStart_) --at;
  const char32_t base = text_[at];
  const char32_t composed = ComposedCharacter(base, mark);
  if (composed == 0 || CharacterCells(composed) != CharacterCells(base)) return;
  text_[at] = composed;
  Touch(cursorRow_, column_ - static_cast<int>(write_ - at));
}

void ScreenBuffer::StoreChar(char32_t character, int attribute) {
  // Below U+0300 every character takes one cell (CharacterCells).
  if (character >= 0x300 && character != kWideContinuation) {
    const int cells = CharacterCells(character);
    if (cells == 0) return JoinMark(character);
    if (cells == 2 && width_ >= 2) return StoreWide(character, attribute);
  }
  if (used_ + 2 >= capacity_ && !MakeRoom(2)) return;
  if (column_ >= width_) NewLine();  // a line from before the width shrank
  if (write_ < used_) {
    if (text_[write_] == 0) OpenGap(write_, 1);
    BreakWide(write_, 1, column_);
  }
  Touch(cursorRow_, column_);
  text_[write_] = character;
  if (attribute >= 0) attributes_[write_] = static_cast<uint8_t>(attribute);
  ++write_;
  ++column_;
  if (write_ > used_) used_ = write_;
  if (column_ >= width_) LineFeed();
}

void ScreenBuffer::StoreWide(char32_t character, int attribute) {
  if (used_ + 3 >= capacity_ && !MakeRoom(3)) return;
  if (column_ >= width_) NewLine();
  // A wide character never splits over two rows: in a row's last column it
  // leaves a blank and goes on to the next row, as a terminal does.
  if (column_ == width_ - 1) StoreChar(U' ', attribute);
  if (write_ < used_) {
    if (text_[write_] == 0)
      OpenGap(write_, 2);
    else if (text_[write_ + 1] == 0 && write_ + 1 < used_)
      OpenGap(write_ + 1, 1);
    BreakWide(write_, 2, column_);
  }
  Touch(cursorRow_, column_);
  text_[write_] = character;
  text_[write_ + 1] = kWideContinuation;
  if (attribute >= 0) {
    attributes_[write_] = static_cast<uint8_t>(attribute);
    attributes_[write_ + 1] = static_cast<uint8_t>(attribute);
  }
  write_ += 2;
  column_ += 2;
  if (write_ > used_) used_ = write_;
  if (column_ >= width_) LineFeed();
}

size_t ScreenBuffer::StorePrintableRun(const unsigned char* bytes, size_t at, size_t end,
                                       int attribute, bool mask) {
  // The bulk of console output: plain ASCII copied a line piece at a time.
  size_t i = at;
  while (i < end && IsPrintableAscii(bytes[i])) {
    if (column_ >= width_) {
      NewLine();
      if (column_ >= width_) break;
    }
    const size_t room = static_cast<size_t>(width_ - column_);
    if (used_ + room + 2 >= capacity_ && !MakeRoom(room + 2)) break;
    size_t limit = std::min(end, i + room);
    if (write_ < used_) {
      // Overwriting: a line end inside the piece needs a cell opened, which
      // the character-at-a-time path does.
      const char32_t* cell = text_.data() + write_;
      const char32_t* last = cell + (limit - i);
      while (cell < last && *cell != 0) ++cell;
      limit = i + static_cast<size_t>(cell - (text_.data() + write_));
      if (limit == i) break;
    }
    char32_t* out = text_.data() + write_;
    const size_t start = i;
    // Overwriting half of a wide character at either end of the piece
    // blanks its other half.
    const bool overwriting = write_ < used_;
    if (overwriting && *out == kWideContinuation && column_ > 0) {
      out[-1] = U' ';
      Touch(cursorRow_, column_ - 1);
    }
    if (mask) {
      for (; i < limit && IsPrintableAscii(bytes[i]); ++i) *out++ = U'*';
    } else {
      for (; i < limit && IsPrintableAscii(bytes[i]); ++i) *out++ = bytes[i];
    }
    const size_t count = i - start;
    if (overwriting && *out == kWideContinuation) *out = U' ';
    Touch(cursorRow_, column_);
    if (attribute >= 0) std::memset(attributes_.data() + write_, attribute, count);
    write_ += count;
    column_ += static_cast<int>(count);
    if (write_ > used_) used_ = write_;
    if (column_ >= width_) LineFeed();
  }
  return i;
}

void ScreenBuffer::PutChar(char32_t character, int attribute, bool interpret, bool mask,
                           unsigned char next) {
  switch (character) {
    case U'\r':
      // The shell's CR before a line feed is the line feed's; a program's
      // CR always returns (its line feed keeps the column).
      if (!terminalWrite_ && (next == '\r' || next == '\n')) return;
      HideCursorForWrite();
      write_ = lineStart_;
      column_ = 0;
      return;
    case U'\t':
      for (int blanks = TabWidth(column_, settings_.tabStops); blanks > 0; --blanks)
        StoreChar(mask ? U'*' : U' ', attribute);
      return;
    case U'\b':
      if (write_ > lineStart_) {
        --write_;
        --column_;
      }
      return;
    case U'\n':
      HideCursorForWrite();
      if (terminalWrite_ && column_ > 0) {
        // A terminal's line feed moves down and keeps the column.
        const int column = column_;
        LineFeed();
        MoveTo(ScreenRow(), column);
      } else {
        LineFeed();
      }
      return;
    case kShiftOut:
    case kShiftIn:
      if (!interpret) break;
      shiftOut_ = character == kShiftOut;
      UpdateSpecialCharacters();
      return;
    case kBell:
      if (client_) client_->Bell();
      break;  // and stored like any other character
    case 0: character = U' '; break;
    default:
      if (specialCharacters_) character = MapCharacter(character);
      break;
  }
  StoreChar(mask ? U'*' : character, attribute);
}

// Room is made as the text goes (before each character or line piece) rather
// than for the whole text up front: a text longer than the store still goes
// through, its oldest part scrolling away as it is written.
void ScreenBuffer::Write(std::string_view text, int attribute, int flags) {
  if (!EnsureStore()) return;
  WaitWhilePaused();
  BeginChange();
  if (attribute >= 0 && (attribute & kKeepBackground))
    attribute = (DefaultColorsAttribute() & 0xF0) | (attribute & 0x0F);
  if (decoder_.codePage() != CurrentCodePage()) decoder_.Reset(CurrentCodePage());
  const bool ansi = settings_.ansi;
  const bool interpret = ansi && !(flags & kScreenRaw);
  const bool mask = (flags & kScreenMask) != 0;
  terminalWrite_ = (flags & kScreenTerminal) != 0;
  // A program's text before any colour sequence has the default colours,
  // as on a terminal, not those of the cells it overwrites.
  const int uncoloured = terminalWrite_ && attribute < 0 ? 0 : attribute;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t end = text.size();
  size_t i = 0;
  while (i < end) {
    // Checked for every character: a colour sequence inside the text
    // changes what the following characters get.
    const int effective =
        ansi && attribute < 0 && ansiAttribute_ >= 0 ? ansiAttribute_ : uncoloured;
    if (ansiState_ == AnsiState::Ground && !specialCharacters_ && decoder_.Idle() &&
        IsPrintableAscii(bytes[i])) {
      const size_t next = StorePrintableRun(bytes, i, end, effective, mask);
      if (next > i) {
        i = next;
        continue;
      }
    }
    if (interpret && decoder_.Idle() && (ansiState_ != AnsiState::Ground || bytes[i] == kEscape)) {
      const size_t next = AnsiFeedRun(bytes, i, end, effective, mask);
      if (next > i) {
        i = next;
        continue;
      }
    }
    const unsigned char following = i + 1 < end ? bytes[i + 1] : 0;
    if (specialCharacters_ && pcCharset_ && decoder_.Idle()) {
      // The PC character set shows bytes of the upper half, and most control
      // characters, as their PC glyphs, whatever the code page. A program
      // in a UTF-8 locale sends those bytes as the characters U+0080 to
      // U+00FF: they are decoded first and mapped after (PutChar).
      const unsigned char byte = bytes[i];
      const bool encoded = decoder_.codePage() == kCodePageUtf8 && (byte == 0xC2 || byte == 0xC3) &&
                           (i + 1 >= end || (bytes[i + 1] & 0xC0) == 0x80);
      if (!encoded && (byte >= 0x80 || (byte < 0x20 && kPcControls[byte] != 0))) {
        StoreChar(mask ? U'*' : PcCharacter(byte), effective);
        ++i;
        continue;
      }
    }
    char32_t decoded[2];
    const int count = decoder_.Feed(bytes[i], decoded);
    ++i;
    for (int k = 0; k < count; ++k) {
      // An ESC that broke off a character opens a sequence all the same.
      if (interpret && decoded[k] == kEscape)
        AnsiFeed(static_cast<unsigned char>(kEscape), effective, mask, following);
      else
        PutChar(decoded[k], effective, interpret, mask, following);
    }
  }
  ScrollViewToCursor();
  terminalWrite_ = false;
  ReportChange(true);
}

bool ScreenBuffer::ScrollViewToCursor() {
  if (topRow_ + lastVisibleRow_ >= cursorRow_) return false;
  // Jump by up to ScrollLines rows, leaving f - 1 empty rows under the
  // cursor, so that fast output does not scroll the window row by row. A
  // program's screen scrolls a row at a time: it addresses rows counted from
  // the top of a screen whose last row holds the cursor.
  const int f =
      terminalWrite_ ? 1 : std::max(1, std::min(settings_.scrollLines, lastVisibleRow_ / 2));
  MoveTopTo(cursorRow_ + f - lastVisibleRow_ - 1);
  damage_.viewMoved = true;
  return true;
}

// ---- The escape-sequence interpreter ------------------------------------------------
//
// A state machine fed one byte at a time, before the bytes are decoded: ESC
// opens a sequence; CSI (ESC [) reads its private marker, numeric parameters
// and intermediates up to a final byte; OSC (ESC ]) reads a text up to BEL
// or ST (ESC \); DCS, SOS, PM and APC (ESC P, X, ^, _) are skipped up to ST;
// ESC with intermediates and a final (character-set selections) and other
// two-byte escapes are single operations. Whatever the interpreter does not
// act on it consumes all the same, so no sequence is ever shown. Control
// characters inside a sequence are acted on as outside, CAN and SUB cancel
// the sequence, and ESC starts a new one.

size_t ScreenBuffer::AnsiFeedRun(const unsigned char* bytes, size_t at, size_t end, int attribute,
                                 bool mask) {
  size_t i = at;
  if (ansiState_ == AnsiState::Ground && i + 2 < end && bytes[i + 1] == '[') {
    // The common shape, numbers and semicolons up to a final byte, read in
    // one go (colour sequences come between the words of a listing); any
    // other byte goes on through the state machine.
    AnsiStartCsi();
    i += 2;
    while (i < end) {
      const unsigned char byte = bytes[i];
      if (byte >= '0' && byte <= '9') {
        parameter_ = std::min(std::max(parameter_, 0) * 10 + (byte - '0'), kLargestParameter);
        parametersSeen_ = true;
      } else if (byte == ';') {
        if (parameterCount_ < kMaxParameters) parameters_[parameterCount_++] = parameter_;
        parameter_ = -1;
        parametersSeen_ = true;
      } else if (byte >= 0x40 && byte <= 0x7E) {
        if (parametersSeen_ && parameterCount_ < kMaxParameters)
          parameters_[parameterCount_++] = parameter_;
        ansiState_ = AnsiState::Ground;
        AnsiCsi(byte);
        return i + 1;
      } else {
        break;
      }
      ++i;
    }
  }
  while (i < end) {
    const unsigned char byte = bytes[i];
    if (ansiState_ == AnsiState::Ground && byte != kEscape) break;
    // Outside strings a byte of the upper half ends the sequence and is
    // text.
    if (byte >= 0x80 && ansiState_ != AnsiState::Osc && ansiState_ != AnsiState::String) {
      ansiState_ = AnsiState::Ground;
      break;
    }
    AnsiFeed(byte, attribute, mask, i + 1 < end ? bytes[i + 1] : 0);
    ++i;
    if (ansiState_ == AnsiState::Ground) break;
  }
  return i;
}

void ScreenBuffer::AnsiFeed(unsigned char byte, int attribute, bool mask, unsigned char next) {
  auto control = [&] {
    // Control characters act inside a sequence as outside it.
    if (byte == kCancel || byte == kSubstitute) {
      ansiState_ = AnsiState::Ground;
    } else if (byte == kEscape) {
      ansiState_ = AnsiState::Escape;
      privateMarker_ = intermediate_ = 0;
    } else {
      PutChar(byte, attribute, true, mask, next);
    }
  };
  switch (ansiState_) {
    case AnsiState::Ground:
      // Only ESC comes here.
      ansiState_ = AnsiState::Escape;
      privateMarker_ = intermediate_ = 0;
      return;
    case AnsiState::Escape:
      if (byte < 0x20) return control();
      if (byte == '[') {
        AnsiStartCsi();
        return;
      }
      if (byte == ']') {
        ansiState_ = AnsiState::Osc;
        osc_.clear();
        return;
      }
      if (byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        ansiState_ = AnsiState::String;
        return;
      }
      if (byte >= 0x20 && byte <= 0x2F) {
        intermediate_ = byte;
        ansiState_ = AnsiState::EscapeIntermediate;
        return;
      }
      ansiState_ = AnsiState::Ground;
      if (byte != 0x7F) AnsiEscape(byte);
      return;
    case AnsiState::EscapeIntermediate:
      if (byte < 0x20) return control();
      if (byte <= 0x2F) return;  // more intermediates: the last one counts
      ansiState_ = AnsiState::Ground;
      if (byte != 0x7F) AnsiDesignate(intermediate_, byte);
      return;
    case AnsiState::Csi:
      if (byte < 0x20) return control();
      if (byte >= 0x40 && byte <= 0x7E) {
        if (parametersSeen_ && parameterCount_ < kMaxParameters)
          parameters_[parameterCount_++] = parameter_;
        ansiState_ = AnsiState::Ground;
        AnsiCsi(byte);
        return;
      }
      AnsiCsiParameter(byte);
      return;
    case AnsiState::CsiIgnore:
      if (byte < 0x20) return control();
      if (byte >= 0x40 && byte <= 0x7E) ansiState_ = AnsiState::Ground;
      return;
    case AnsiState::Osc:
      if (byte == kBell) {
        ansiState_ = AnsiState::Ground;
        AnsiOsc();
      } else if (byte == kEscape) {
        ansiState_ = AnsiState::StringEscape;
      } else if (byte == kCancel || byte == kSubstitute) {
        ansiState_ = AnsiState::Ground;
      } else if (byte >= 0x20 && osc_.size() < kOscLimit) {
        osc_ += static_cast<char>(byte);
      }
      return;
    case AnsiState::String:
      if (byte == kEscape) {
        osc_.clear();  // not an OSC: nothing to act on at its end
        ansiState_ = AnsiState::StringEscape;
      } else if (byte == kCancel || byte == kSubstitute) {
        ansiState_ = AnsiState::Ground;
      }
      return;
    case AnsiState::StringEscape:
      if (byte == '\\') {
        ansiState_ = AnsiState::Ground;
        AnsiOsc();
        return;
      }
      // Not ST: the string ends unfinished and the ESC opens a sequence.
      osc_.clear();
      ansiState_ = AnsiState::Escape;
      privateMarker_ = intermediate_ = 0;
      AnsiFeed(byte, attribute, mask, next);
      return;
  }
}

void ScreenBuffer::AnsiStartCsi() {
  ansiState_ = AnsiState::Csi;
  privateMarker_ = intermediate_ = 0;
  parameterCount_ = 0;
  parameter_ = -1;
  parametersSeen_ = false;
  subParameters_ = 0;
}

void ScreenBuffer::AnsiCsiParameter(unsigned char byte) {
  if (byte >= '0' && byte <= '9') {
    if (intermediate_) {
      ansiState_ = AnsiState::CsiIgnore;
      return;
    }
    parameter_ = std::min(std::max(parameter_, 0) * 10 + (byte - '0'), kLargestParameter);
    parametersSeen_ = true;
  } else if (byte == ';' || byte == ':') {
    if (intermediate_) {
      ansiState_ = AnsiState::CsiIgnore;
      return;
    }
    // Parameters beyond the last kept are read and dropped.
    if (parameterCount_ < kMaxParameters) parameters_[parameterCount_++] = parameter_;
    if (byte == ':' && parameterCount_ < 32) subParameters_ |= 1u << parameterCount_;
    parameter_ = -1;
    parametersSeen_ = true;
  } else if (byte >= 0x3C && byte <= 0x3F) {
    // A private marker comes first; anywhere else the sequence is none we know.
    if (parametersSeen_ || privateMarker_ || intermediate_)
      ansiState_ = AnsiState::CsiIgnore;
    else
      privateMarker_ = byte;
  } else if (byte >= 0x20 && byte <= 0x2F) {
    intermediate_ = byte;
  }
  // DEL and bytes of the upper half are ignored.
}

int ScreenBuffer::AnsiParameter(int k, int missing) const {
  // A count or a place: 0 and a missing number mean the default.
  return k < parameterCount_ && parameters_[k] > 0 ? parameters_[k] : missing;
}

void ScreenBuffer::AnsiEscape(unsigned char final) {
  FollowCursor();
  switch (final) {
    case '7':  // save the cursor
      savedRow_ = ScreenRow();
      savedColumn_ = column_;
      break;
    case '8': MoveTo(savedRow_, savedColumn_); break;
    case 'D': {  // index: down a row, scrolling at the region's bottom
      const int column = column_;
      if (AtRegionBottom() && regionSet_) {
        ScrollRegionUp(1);
      } else if (ScreenRow() >= lastVisibleRow_) {
        NewLine();
        FollowCursor();
        MoveTo(ScreenRow(), column);
      } else {
        MoveTo(ScreenRow() + 1, column);
      }
      break;
    }
    case 'E': LineFeed(); break;  // next line
    case 'M':                     // reverse index: up a row, scrolling at the region's top
      if (ScreenRow() == RegionTop())
        ScrollRegionDown(1);
      else
        MoveTo(ScreenRow() - 1, column_);
      break;
    case 'c':  // reset
      ResetTerminalModes();
      ansiAttribute_ = 0;
      sgrAttribute_ = -1;
      sgrReverse_ = sgrConceal_ = sgrBold_ = sgrBlink_ = false;
      ClearStore(true);
      break;
    default: break;  // keypad modes (= >), tab set (H) and the rest: nothing to do
  }
}

void ScreenBuffer::AnsiDesignate(unsigned char intermediate, unsigned char final) {
  // G0 and G1: the line-drawing set or any other (taken as ASCII).
  if (intermediate == '(' || intermediate == ')') {
    graphicsG_[intermediate == ')' ? 1 : 0] = final == '0';
    UpdateSpecialCharacters();
  }
}

char32_t ScreenBuffer::MapCharacter(char32_t character) const {
  if (graphicsG_[shiftOut_ ? 1 : 0] && character >= 0x5F && character <= 0x7E)
    return kLineDrawing[character - 0x5F];
  if (pcCharset_ && character >= 0x80 && character <= 0xFF)
    return PcCharacter(static_cast<unsigned char>(character));
  return character;
}

char32_t ScreenBuffer::PcCharacter(unsigned char byte) const {
  if (byte < 0x20) return kPcControls[byte];
  const char32_t c = CodePageToUnicode(kCodePage437, byte);
  return c == static_cast<char32_t>(-1) ? kReplacementCharacter : c;
}

void ScreenBuffer::AnsiCsi(unsigned char final) {
  FollowCursor();
  if (privateMarker_ == '?' && intermediate_ == 0 && (final == 'h' || final == 'l')) {
    for (int k = 0; k < parameterCount_; ++k) AnsiPrivateMode(parameters_[k], final == 'h');
    return;
  }
  // Other private sequences (secondary attributes, key modifiers, ...) and
  // those with intermediates (cursor style, soft reset) change nothing here.
  if (privateMarker_ || intermediate_) return;

  const int row = ScreenRow(), column = column_;
  const int n = AnsiParameter(0, 1);
  const int mode = parameterCount_ > 0 ? std::max(parameters_[0], 0) : 0;
  switch (final) {
    // Moves compute their targets without bounds; Position clamps them.
    case 'A': MoveTo(row - n, column); break;
    case 'B':
    case 'e': MoveTo(row + n, column); break;
    case 'C':
    case 'a': MoveTo(row, column + n); break;
    case 'D': MoveTo(row, column - n); break;
    case 'E': MoveTo(row + n, 0); break;
    case 'F': MoveTo(row - n, 0); break;
    case 'G':
    case '`': MoveTo(row, n - 1); break;
    case 'd': MoveTo(n - 1, column); break;
    case 'H':
    case 'f': MoveTo(n - 1, AnsiParameter(1, 1) - 1); break;
    case 'I': {  // forward tab stops
      int to = column;
      for (int k = 0; k < n && to < width_ - 1; ++k) to += TabWidth(to, settings_.tabStops);
      MoveTo(row, to);
      break;
    }
    case 'Z': {  // backward tab stops
      const int stops = settings_.tabStops ? static_cast<int>(settings_.tabStops) : 8;
      int to = column;
      for (int k = 0; k < n && to > 0; ++k) to = (to - 1) / stops * stops;
      MoveTo(row, to);
      break;
    }
    case 'J': EraseInDisplay(mode); break;
    case 'K':
      if (mode == 0)
        EraseInLine(row, column, width_ - column);
      else if (mode == 1)
        EraseInLine(row, 0, column + 1);
      else if (mode == 2)
        EraseInLine(row, 0, width_);
      break;
    case 'X': EraseInLine(row, column, std::min(n, width_ - column)); break;
    case 'L': InsertLines(row, n, RegionBottom()); break;
    case 'M': DeleteLines(row, n, RegionBottom()); break;
    case '@': InsertBlanks(n); break;
    case 'P': DeleteCharacters(n); break;
    case 'S': ScrollRegionUp(n); break;
    case 'T':
      // With more numbers it is a mouse-tracking request, not a scroll.
      if (parameterCount_ <= 1) ScrollRegionDown(n);
      break;
    case 'b': {  // repeat the character before the cursor
      size_t at = 0;
      if (column > 0)
        at = write_ - 1;
      else if (lineStart_ >= kFirstLine + 2)
        at = lineStart_ - 2;
      // After a wide character the cell before is its second half.
      if (at > 0 && text_[at] == kWideContinuation) --at;
      const char32_t previous = at > 0 ? text_[at] : 0;
      if (previous == 0) break;
      for (int k = 0; k < std::min(n, kFillLimit); ++k) StoreChar(previous, ansiAttribute_);
      break;
    }
    case 'r': {  // the scrolling region
      const int top = AnsiParameter(0, 1) - 1;
      const int bottom = AnsiParameter(1, lastVisibleRow_ + 1) - 1;
      if (top >= bottom) break;
      regionTop_ = top;
      regionBottom_ = bottom >= lastVisibleRow_ ? -1 : bottom;
      regionSet_ = regionTop_ > 0 || regionBottom_ >= 0;
      MoveTo(0, 0);
      break;
    }
    case 'm': AnsiSgr(); break;
    case 's':
      savedRow_ = row;
      savedColumn_ = column;
      break;
    case 'u': MoveTo(savedRow_, savedColumn_); break;
    case 'n':  // status reports
      if (!terminalWrite_ || !terminal_) break;
      if (mode == 5) {
        terminal_->Answer("\x1b[0n");
      } else if (mode == 6) {
        const std::string report =
            "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
        terminal_->Answer(report);
      }
      break;
    case 'c':  // what the terminal is: a VT100 with advanced video
      if (terminalWrite_ && terminal_ && mode == 0) terminal_->Answer("\x1b[?1;2c");
      break;
    default: break;  // modes (h, l), tab clearing (g), window operations (t), ...
  }
}

void ScreenBuffer::AnsiPrivateMode(int mode, bool set) {
  switch (mode) {
    case 1: applicationCursorKeys_ = set; break;
    case 25: cursorHidden_ = !set; break;
    case 47:
    case 1047:
    case 1049:
      if (set)
        EnterAlternateScreen();
      else
        LeaveAlternateScreen();
      break;
    case 1048:
      if (set) {
        savedRow_ = ScreenRow();
        savedColumn_ = column_;
      } else {
        MoveTo(savedRow_, savedColumn_);
      }
      break;
    default: break;  // wrapping, mouse reports, bracketed paste, ...
  }
}

void ScreenBuffer::AnsiOsc() {
  // "0;title" and "2;title" set the window's title; "10;?" and "11;?" ask
  // for the text and background colours.
  const std::string text = std::move(osc_);
  osc_.clear();
  if (!terminalWrite_ || !terminal_) return;
  const size_t semicolon = text.find(';');
  if (semicolon == std::string::npos) return;
  const std::string_view number = std::string_view(text).substr(0, semicolon);
  const std::string_view value = std::string_view(text).substr(semicolon + 1);
  if (number == "0" || number == "2") {
    terminal_->Title(value);
  } else if ((number == "10" || number == "11") && value == "?") {
    const uint32_t rgb = number == "10" ? defaultForeground_ : defaultBackground_;
    char reply[64];
    const auto channel = [rgb](int shift) { return static_cast<unsigned>((rgb >> shift) & 0xFF); };
    std::snprintf(reply, sizeof reply, "\x1b]%s;rgb:%02x%02x/%02x%02x/%02x%02x\x1b\\",
                  std::string(number).c_str(), channel(16), channel(16), channel(8), channel(8),
                  channel(0), channel(0));
    terminal_->Answer(reply);
  }
}

uint8_t ScreenBuffer::DefaultColorBase() const {
  return settings_.stdColors != 0 ? settings_.stdColors : defaultNearest_;
}

void ScreenBuffer::AnsiSgr() {
  // The shell's own colour sequences start from StdColors (the default
  // colours' nearest palette numbers when it is 0) each time, as they always
  // have; a program's add to the colours in force, as on a terminal.
  const uint8_t base = DefaultColorBase();
  int attribute = base;
  bool reverse = false, conceal = false, isDefault = false, bold = false, blink = false;
  if (terminalWrite_) {
    attribute = sgrAttribute_ >= 0 ? sgrAttribute_ : base;
    isDefault = sgrAttribute_ < 0;
    reverse = sgrReverse_;
    conceal = sgrConceal_;
    bold = sgrBold_;
    blink = sgrBlink_;
  }
  // The eight colours keep the bright bit they find in the shell's own
  // sequences (StdColors may have it); a program's foreground is bright
  // when bold and its background when blinking, whatever the default
  // colours are.
  const auto keptBright = [&] {
    return terminalWrite_ ? (bold ? kBrightBit : 0) : (attribute & kBrightBit);
  };
  const auto keptBlink = [&] {
    return terminalWrite_ ? (blink ? kBlinkBit : 0) : (attribute & kBlinkBit);
  };
  const int count = std::max(parameterCount_, 1);
  auto foreground = [&](int colour) { attribute = (attribute & 0xF0) | (colour & 0x0F); };
  auto background = [&](int colour) { attribute = (attribute & 0x0F) | ((colour & 0x0F) << 4); };
  for (int k = 0; k < count; ++k) {
    const int n = k < parameterCount_ ? std::max(parameters_[k], 0) : 0;
    // An extended colour: 5;n from the 256 colours, 2;r;g;b as red, green
    // and blue, after ';' or as ':' sub-parameters (2 may carry a colour
    // space first).
    if (n == 38 || n == 48) {
      const auto value = [&](int at) {
        return at < parameterCount_ ? std::clamp(parameters_[at], 0, 255) : 0;
      };
      int colour = -1, used = 0;
      const bool sub = k + 1 < 32 && (subParameters_ & (1u << (k + 1)));
      const int kind = value(k + 1);
      if (kind == 5) {
        colour = Color256(value(k + 2));
        used = 2;
      } else if (kind == 2) {
        int first = k + 2;
        if (sub) {
          int run = 0;
          while (k + 1 + run < parameterCount_ && k + 1 + run < 32 &&
                 (subParameters_ & (1u << (k + 1 + run))))
            ++run;
          if (run >= 5) first = k + 3;  // a colour space number
          used = run;
        } else {
          used = 4;
        }
        colour = NearestColor(value(first), value(first + 1), value(first + 2));
      }
      if (colour >= 0) {
        isDefault = false;
        if (n == 38)
          foreground(colour);
        else
          background(colour);
      }
      k += used > 0 ? used : 1;
      continue;
    }
    if (n == 0) {
      attribute = base;
      reverse = conceal = bold = blink = false;
      isDefault = true;
      continue;
    }
    const int before = attribute;
    if (n == 1) {
      attribute |= kBrightBit;
      bold = true;
    } else if (n == 2 || n == 22) {
      attribute &= ~kBrightBit;
      bold = false;
    } else if (n == 5) {
      attribute |= kBlinkBit;
      blink = true;
    } else if (n == 25) {
      attribute &= ~kBlinkBit;
      blink = false;
    } else if (n == 7) {
      reverse = true;
    } else if (n == 27) {
      reverse = false;
    } else if (n == 8) {
      conceal = true;
    } else if (n == 28) {
      conceal = false;
    } else if (n >= 30 && n <= 37) {
      foreground(kAnsiColor[n - 30] | keptBright());
    } else if (n >= 40 && n <= 47) {
      attribute = (attribute & 0x0F) | (kAnsiColor[n - 40] << 4) | keptBlink();
    } else if (n >= 90 && n <= 97) {
      foreground(kAnsiColor[n - 90] | kBrightBit);
    } else if (n >= 100 && n <= 107) {
      background(kAnsiColor[n - 100] | kBrightBit);
    } else if (n == 39) {
      foreground(base & 0x0F);
    } else if (n == 49) {
      background(base >> 4);
    } else if (n == 10 || n == 11 || n == 12) {
      // The PC character set (11, 12) shows the bytes of the upper half and
      // most control characters as PC glyphs; 10 ends it.
      pcCharset_ = n != 10;
      UpdateSpecialCharacters();
    }
    // Underline, italics and the rest have no place in a cell's attribute.
    if (attribute != before) isDefault = false;
  }
  if (terminalWrite_) {
    sgrAttribute_ = isDefault ? -1 : attribute;
    sgrReverse_ = reverse;
    sgrConceal_ = conceal;
    sgrBold_ = bold;
    sgrBlink_ = blink;
  }
  if (isDefault && !reverse && !conceal) {
    ansiAttribute_ = 0;
    return;
  }
  // A program back at the default colours has attribute 0, which shows the
  // desktop's colours exactly.
  if (terminalWrite_ && attribute == base && !reverse && !conceal) {
    ansiAttribute_ = 0;
    return;
  }
  if (reverse) attribute = ((attribute & 0x0F) << 4) | ((attribute >> 4) & 0x0F);
  if (conceal) attribute = (attribute & 0xF0) | ((attribute >> 4) & 0x0F);
  ansiAttribute_ = attribute;
}

// ---- The screen as a program sees it ----------------------------------------------

void ScreenBuffer::FollowCursor() {
  // The rows a program addresses are counted from a top that keeps its
  // cursor on the screen.
  if (!terminalWrite_ || ScreenRow() <= lastVisibleRow_) return;
  MoveTopTo(cursorRow_ - lastVisibleRow_);
  damage_.viewMoved = true;
}

int ScreenBuffer::RegionBottom() const {
  return regionBottom_ < 0 || regionBottom_ > lastVisibleRow_ ? lastVisibleRow_ : regionBottom_;
}

int ScreenBuffer::RegionTop() const { return std::min(regionTop_, RegionBottom()); }

void ScreenBuffer::EraseInLine(int row, int from, int count) {
  // Blanks in the colours of the last colour sequence (a program's text
  // before any has the default colours), the cursor staying where it was.
  const int column = column_;
  const int attribute = terminalWrite_ ? std::max(ansiAttribute_, 0) : ansiAttribute_;
  if (count > 0) Position(row, from, {}, static_cast<size_t>(count), 0, attribute, false);
  MoveTo(row, column);
}

void ScreenBuffer::RemoveCells(size_t at, size_t count) {
  if (count == 0) return;
  const size_t from = at + count;
  const size_t rest = used_ - from;
  std::memmove(text_.data() + at, text_.data() + from, rest * sizeof(char32_t));
  std::memmove(attributes_.data() + at, attributes_.data() + from, rest);
  std::fill_n(text_.begin() + static_cast<ptrdiff_t>(at + rest), count, 0);
  std::fill_n(attributes_.begin() + static_cast<ptrdiff_t>(at + rest), count, 0);
  used_ -= count;
  auto shift = [at, from, count](size_t& offset) {
    if (offset >= from)
      offset -= count;
    else if (offset > at)
      offset = at;
  };
  shift(write_);
  shift(lineStart_);
  shift(topLine_);
}

void ScreenBuffer::InsertEmptyLines(size_t at, int count) {
  if (at >= used_ || count <= 0) return;  // rows past the last line are empty already
  OpenGap(at, static_cast<size_t>(count));
  std::fill_n(text_.begin() + static_cast<ptrdiff_t>(at), count, 0);
}

void ScreenBuffer::EraseRows(int first, int last) {
  // The rows' lines become empty lines; rows past the last line are empty
  // already. The write position goes to the first row.
  if (first > last) return;
  MoveTo(first, 0);
  const size_t start = lineStart_;
  if (start >= used_) return;
  const size_t end = LineOfRow(topRow_ + last + 1);
  const bool linesFollow = end < used_;
  RemoveCells(start, std::min(end, used_) - start);
  if (linesFollow) InsertEmptyLines(start, last - first + 1);
  Touch(topRow_ + first, 0);
  Touch(topRow_ + last, 0);
}

void ScreenBuffer::EraseInDisplay(int mode) {
  const int row = ScreenRow(), column = column_;
  MakeRoom(static_cast<size_t>(lastVisibleRow_ + 1) + 2 * (static_cast<size_t>(width_) + 1) +
           kPositionedSpare);
  switch (mode) {
    case 0:  // from the cursor to the end of the screen
      EraseInLine(row, column, width_ - column);
      EraseRows(row + 1, lastVisibleRow_);
      MoveTo(row, column);
      break;
    case 1:  // from the start of the screen to the cursor
      EraseRows(0, row - 1);
      EraseInLine(row, 0, column + 1);
      MoveTo(row, column);
      break;
    case 2:
      // The whole screen, as ever: the rows above the cursor stay in the
      // scroll-back and the cursor goes home.
      ClearStore(true);
      break;
    default: break;  // 3 (the scroll-back) is kept
  }
}

void ScreenBuffer::DeleteLines(int row, int count, int bottom) {
  // Rows `row` to `bottom`: the first `count` go, the rest move up and
  // empty rows come in at the bottom; the rows below keep their places.
  if (row < 0 || row > bottom) return;
  count = std::min(count, bottom - row + 1);
  if (count <= 0) return;
  MakeRoom(static_cast<size_t>(count) + 2 * (static_cast<size_t>(width_) + 1) + kPositionedSpare);
  MoveTo(row, 0);
  const size_t start = lineStart_;
  if (start < used_) {
    const bool linesFollow = LineOfRow(topRow_ + bottom + 1) < used_;
    const size_t end = LineOfRow(topRow_ + row + count);
    RemoveCells(start, std::min(end, used_) - start);
    if (linesFollow) InsertEmptyLines(LineOfRow(topRow_ + bottom + 1 - count), count);
  }
  Touch(topRow_ + row, 0);
  Touch(topRow_ + bottom, 0);
}

void ScreenBuffer::InsertLines(int row, int count, int bottom) {
  // Rows `row` to `bottom`: `count` empty rows come in at `row`, the rest
  // move down and those pushed past `bottom` go.
  if (row < 0 || row > bottom) return;
  count = std::min(count, bottom - row + 1);
  if (count <= 0) return;
  MakeRoom(static_cast<size_t>(count) + 2 * (static_cast<size_t>(width_) + 1) + kPositionedSpare);
  MoveTo(row, 0);
  const size_t gone = LineOfRow(topRow_ + bottom + 1 - count);
  if (gone < used_) RemoveCells(gone, std::min(LineOfRow(topRow_ + bottom + 1), used_) - gone);
  InsertEmptyLines(lineStart_, count);
  Touch(topRow_ + row, 0);
  Touch(topRow_ + bottom, 0);
}

void ScreenBuffer::ScrollRegionUp(int count) {
  const int row = ScreenRow(), column = column_;
  DeleteLines(RegionTop(), count, RegionBottom());
  MoveTo(row, column);
}

void ScreenBuffer::ScrollRegionDown(int count) {
  const int row = ScreenRow(), column = column_;
  InsertLines(RegionTop(), count, RegionBottom());
  MoveTo(row, column);
}

void ScreenBuffer::InsertBlanks(int count) {
  // Blanks at the cursor; what they push past the line's width is lost.
  const int row = ScreenRow(), column = column_;
  MakeRoom(static_cast<size_t>(width_) * 2 + kPositionedSpare);
  MoveTo(row, column);
  const int length = LineLength(lineStart_);
  if (column >= length) return;
  count = std::min(count, width_ - column);
  BreakWide(write_, 0, column);  // a wide character the blanks would part
  OpenGap(write_, static_cast<size_t>(count));
  if (length + count > width_) {
    const size_t end = lineStart_ + static_cast<size_t>(width_);
    RemoveCells(end, static_cast<size_t>(length + count - width_));
    if (text_[end - 1] != kWideContinuation && text_[end - 1] != U' ' &&
        CharacterCells(text_[end - 1]) == 2)
      text_[end - 1] = U' ';  // its second half was pushed out
  }
  Touch(cursorRow_, column);
}

void ScreenBuffer::DeleteCharacters(int count) {
  // The cells at the cursor go; the rest of the line moves left.
  const int row = ScreenRow(), column = column_;
  MoveTo(row, column);
  const int length = LineLength(lineStart_);
  if (column >= length) return;
  const size_t cells = static_cast<size_t>(std::min(count, length - column));
  BreakWide(write_, cells, column);  // no half of a wide character stays
  RemoveCells(write_, cells);
  Touch(cursorRow_, column);
}

void ScreenBuffer::EnterAlternateScreen() {
  // Emulated: the screen's rows are saved and the screen cleared; leaving
  // puts them back, dropping whatever the program drew meanwhile.
  if (alternate_.active) return;
  alternate_.active = true;
  alternate_.topRow = topRow_;
  alternate_.cursorRow = ScreenRow();
  alternate_.cursorColumn = column_;
  alternate_.text.clear();
  alternate_.attributes.clear();
  for (int r = 0; r <= lastVisibleRow_; ++r) {
    const size_t line = LineOfRow(topRow_ + r);
    if (line >= used_) break;
    const size_t length = static_cast<size_t>(LineLength(line));
    alternate_.text.emplace_back(text_.data() + line, length);
    alternate_.attributes.emplace_back(attributes_.data() + line,
                                       attributes_.data() + line + length);
  }
  EraseRows(0, lastVisibleRow_);
  MoveTo(alternate_.cursorRow, alternate_.cursorColumn);
}

void ScreenBuffer::LeaveAlternateScreen() {
  if (!alternate_.active) return;
  alternate_.active = false;
  // Everything from the saved screen's top row on goes, and the saved rows
  // take its place.
  const int top = std::clamp(alternate_.topRow, 0, cursorRow_);
  const size_t start = LineOfRow(top);
  write_ = lineStart_ = start;
  cursorRow_ = top;
  column_ = 0;
  if (topRow_ > top) {
    topLine_ = start;
    topRow_ = top;
  }
  if (start < used_) RemoveCells(start, used_ - start);
  size_t cells = 0;
  for (const std::u32string& row : alternate_.text) cells += row.size() + 1;
  MakeRoom(cells + 2 * (static_cast<size_t>(width_) + 1) + kPositionedSpare);
  size_t at = lineStart_;
  for (size_t r = 0; r < alternate_.text.size() && at + alternate_.text[r].size() + 2 < capacity_;
       ++r) {
    std::copy(alternate_.text[r].begin(), alternate_.text[r].end(),
              text_.begin() + static_cast<ptrdiff_t>(at));
    std::copy(alternate_.attributes[r].begin(), alternate_.attributes[r].end(),
              attributes_.begin() + static_cast<ptrdiff_t>(at));
    at += alternate_.text[r].size() + 1;
  }
  if (at > lineStart_) used_ = at - 1;
  topLine_ = lineStart_;
  topRow_ = cursorRow_;
  alternate_.text.clear();
  alternate_.attributes.clear();
  damage_.viewMoved = true;
  Touch(topRow_, 0);
  Touch(topRow_ + lastVisibleRow_, 0);
  MoveTo(alternate_.cursorRow, alternate_.cursorColumn);
}

void ScreenBuffer::ResetTerminalModes() {
  LeaveAlternateScreen();
  regionTop_ = 0;
  regionBottom_ = -1;
  regionSet_ = false;
  cursorHidden_ = false;
  applicationCursorKeys_ = false;
  graphicsG_[0] = graphicsG_[1] = false;
  shiftOut_ = false;
  pcCharset_ = false;
  UpdateSpecialCharacters();
}

void ScreenBuffer::EndTerminalSession() {
  ansiState_ = AnsiState::Ground;
  osc_.clear();
  if (text_.empty()) {
    ResetTerminalModes();
    return;
  }
  BeginChange();
  ResetTerminalModes();
  ReportChange(false);
}

// ---- Positioned writes -----------------------------------------------------------

ScreenBuffer::Placed ScreenBuffer::Position(int row, int column, std::u32string_view text,
                                            size_t blanks, int attributeCells, int attribute,
                                            bool pureMove) {
  // Room first (with spare for the lines the write lengthens), as discarding
  // moves every offset.
  // Each character counted twice: a wide one takes two cells.
  size_t cells = blanks + static_cast<size_t>(std::max(attributeCells, 0)) + 2 * text.size();
  for (char32_t c : text) {
    if (c == U'\t') cells += static_cast<size_t>(TabWidth(0, settings_.tabStops));
  }
  MakeRoom(cells + 2 * (static_cast<size_t>(width_) + 1) + kPositionedSpare +
           static_cast<size_t>(ClampScreenRow(row)));

  // Cells outside the screen do not exist: a target row above 0 clamps to
  // 0, a column outside 0..width - 1 to the nearest edge.
  Placed placed;
  placed.row = ClampScreenRow(row);
  placed.column = std::clamp(column, 0, width_ - 1);
  const size_t line = LineOfRow(topRow_ + placed.row);
  const int length = LineLength(line);
  // The target cell must exist: a line is lengthened with blanks to the
  // width, except for a move inside it or a write at or before the write
  // position on its own line.
  int target = length;
  if (line != lineStart_ || write_ < line + static_cast<size_t>(placed.column))
    target = pureMove && placed.column <= length ? length : width_;
  if (length < target) {
    Touch(topRow_ + placed.row, length);
    OpenGap(line + static_cast<size_t>(length), static_cast<size_t>(target - length));
  }
  write_ = line + static_cast<size_t>(placed.column);
  if (write_ > used_) used_ = write_;  // a move to column 0 of a row past the last line
  lineStart_ = line;
  cursorRow_ = topRow_ + placed.row;
  column_ = placed.column;
  if (pureMove) return placed;

  bool wrapped = false;
  int cellsPut = 0;
  auto put = [&](char32_t character) {
    cellsPut = PositionedCell(character, attribute, wrapped);
    if (cellsPut < 0) return false;
    placed.cells += static_cast<size_t>(cellsPut);
    return true;
  };
  for (int k = 0; k < attributeCells; ++k) {
    if (!put(0)) return placed;
  }
  for (char32_t c : text) {
    if (c == U'\t') {
      for (int n = TabWidth(column_, settings_.tabStops); n > 0; --n) {
        if (!put(U' ')) return placed;
      }
    } else if (c == kWideContinuation) {
      // Cells read back: the wide character before it took this cell too;
      // a second half alone is a blank.
      if (cellsPut >= 2) {
        cellsPut = 0;
        continue;
      }
      if (!put(U' ')) return placed;
    } else if (!put(c == 0 ? U' ' : c)) {
      return placed;
    }
  }
  for (size_t k = 0; k < blanks; ++k) {
    if (!put(U' ')) return placed;
  }
  return placed;
}

int ScreenBuffer::PositionedCell(char32_t character, int attribute, bool& wrapped) {
  int cells = 1;
  if (character >= 0x300) {
    cells = CharacterCells(character);
    if (cells == 0) {
      JoinMark(character);
      return 0;
    }
    if (width_ < 2) cells = 1;
  }
  if (used_ + static_cast<size_t>(width_) + 3 >= capacity_ &&
      !MakeRoom(static_cast<size_t>(width_) + 3))
    return -1;
  if (column_ >= width_) return -1;
  int blank = 0;
  if (cells == 2 && column_ == width_ - 1) {
    // Not split over two rows: a blank in the last column, and the next.
    blank = PositionedCell(U' ', attribute, wrapped);
    if (blank < 0 || column_ >= width_) return -1;
  }
  if (wrapped) {
    // A line the write runs onto is lengthened before it is written, so the
    // write never overwrites a line end.
    wrapped = false;
    const int length = LineLength(write_);
    if (length < width_) {
      Touch(cursorRow_, length);
      OpenGap(write_ + static_cast<size_t>(length), static_cast<size_t>(width_ - length));
    }
  }
  if (text_[write_] == 0) {
    if (write_ < used_)
      OpenGap(write_, 1);
    else
      text_[write_] = U' ';
  }
  if (cells == 2 && text_[write_ + 1] == 0) {
    if (write_ + 1 < used_)
      OpenGap(write_ + 1, 1);
    else
      text_[write_ + 1] = U' ';
  }
  Touch(cursorRow_, column_);
  if (character != 0) {  // 0: the attribute alone
    BreakWide(write_, static_cast<size_t>(cells), column_);
    text_[write_] = character;
    if (cells == 2) text_[write_ + 1] = kWideContinuation;
  }
  for (int k = 0; k < cells; ++k) {
    if (attribute >= 0) attributes_[write_] = static_cast<uint8_t>(attribute);
    ++write_;
    ++column_;
  }
  if (write_ > used_) used_ = write_;
  if (column_ >= width_) {
    NewLine();
    wrapped = true;
  }
  return blank + cells;
}

void ScreenBuffer::WriteAt(int row, int column, std::u32string_view text, int count,
                           int attribute) {
  if (!EnsureStore()) return;
  const bool pureMove = count == 0 && attribute == -2;
  if (!pureMove) WaitWhilePaused();
  BeginChange();
  Placed placed;
  if (count < 0)
    placed = Position(row, column, {}, 0, -count, attribute, false);
  else
    placed = Position(row, column, text.substr(0, static_cast<size_t>(count)), 0, 0, attribute,
                      pureMove);
  // A pure move is reported as a write of no cells, so that a terminal
  // client can move its cursor too.
  if (client_ && (placed.cells > 0 || pureMove))
    client_->CellsWritten(placed.row, placed.column, static_cast<int>(placed.cells));
  ReportChange(false);
}

void ScreenBuffer::GetXY(int& row, int& column) const {
  row = cursorRow_ - topRow_;
  column = column_;
}

void ScreenBuffer::FillRegion(int top, int left, int bottom, int right, int attribute) {
  if (!EnsureStore()) return;
  const int blanks = std::min(right - left + 1, kFillLimit);
  if (blanks <= 0) return;
  WaitWhilePaused();
  BeginChange();
  {
    FlagRestorer deferred(deferred_, true);
    for (int row = std::max(top, 0); row <= bottom && row <= lastVisibleRow_; ++row) {
      const Placed placed =
          Position(row, left, {}, static_cast<size_t>(blanks), 0, attribute, false);
      if (client_ && placed.cells > 0)
        client_->CellsWritten(placed.row, placed.column, static_cast<int>(placed.cells));
    }
  }
  ReportChange(false);
}

std::vector<ScreenCell> ScreenBuffer::ReadCells(int row, int column, int count) {
  std::vector<ScreenCell> cells;
  if (count <= 0 || !EnsureStore()) return cells;
  cells.reserve(static_cast<size_t>(count));
  // Rows and columns outside the screen clamp, as positioned writes do.
  size_t cell = LineOfRow(topRow_ + ClampScreenRow(row));
  for (int k = 0; k < column && cell < used_ && text_[cell] != 0; ++k) ++cell;
  const ScreenCell blank{U' ', DefaultColorsAttribute()};
  for (int k = 0; k < count; ++k) {
    if (cell < used_ && text_[cell] != 0) {
      cells.push_back({text_[cell], attributes_[cell]});
      ++cell;
    } else {
      cells.push_back(blank);
    }
  }
  return cells;
}

// ---- Clearing and scrolling ------------------------------------------------------------

void ScreenBuffer::ClearStore(bool keepScrollBack) {
  if (keepScrollBack) {
    // The write position's line becomes the top of the view; what is above
    // it stays reachable by scrolling back.
    write_ = lineStart_;
    column_ = 0;
    topLine_ = lineStart_;
    topRow_ = cursorRow_;
    std::fill(text_.begin() + static_cast<ptrdiff_t>(lineStart_),
              text_.begin() + static_cast<ptrdiff_t>(used_), 0);
    std::fill(attributes_.begin() + static_cast<ptrdiff_t>(lineStart_),
              attributes_.begin() + static_cast<ptrdiff_t>(used_), 0);
    used_ = lineStart_;
  } else {
    std::fill(text_.begin(), text_.begin() + static_cast<ptrdiff_t>(used_), 0);
    std::fill(attributes_.begin(), attributes_.begin() + static_cast<ptrdiff_t>(used_), 0);
    used_ = write_ = lineStart_ = topLine_ = kFirstLine;
    cursorRow_ = column_ = topRow_ = 0;
    alternate_.topRow = 0;
  }
  damage_.viewMoved = true;
  if (client_) client_->Cleared(keepScrollBack);
}

void ScreenBuffer::Clear(bool keepScrollBack) {
  if (!EnsureStore()) return;
  BeginChange();
  ClearStore(keepScrollBack);
  ReportChange(false);
}

int ScrollTarget(ScrollAction action, int current, int page, int position) {
  switch (action) {
    case ScrollAction::LineBack: return current - 1;
    case ScrollAction::LineForward: return current + 1;
    case ScrollAction::PageBack: return current - page;
    case ScrollAction::PageForward: return current + page;
    case ScrollAction::Position: return position;
  }
  return current;
}

void ScreenBuffer::ScrollRows(ScrollAction action, int position) {
  if (!EnsureStore()) return;
  const int target = std::clamp(
      ScrollTarget(action, topRow_, std::max(lastVisibleRow_, 1), position), 0, cursorRow_);
  if (target == topRow_) return;
  BeginChange();
  MoveTopTo(target);
  damage_.viewMoved = true;
  ReportChange(false);
}

// ---- Colours -------------------------------------------------------------------------

const std::array<uint32_t, 16>& ScreenBuffer::Palette() { return kPalette; }

void ScreenBuffer::UpdateDefaultColors() {
  const uint32_t stdColors = settings_.stdColors;
  if (stdColors != 0) {
    defaultForeground_ = kPalette[stdColors & 0x0F];
    defaultBackground_ = kPalette[stdColors >> 4];
  } else {
    defaultForeground_ = systemText_;
    defaultBackground_ = systemWindow_;
  }
  UpdateDefaultNearest();
}

void ScreenBuffer::UpdateDefaultNearest() {
  defaultNearest_ = static_cast<uint8_t>(NearestColor(defaultForeground_) |
                                         (NearestColor(defaultBackground_) << 4));
}

void ScreenBuffer::SetSystemColors(uint32_t textRgb, uint32_t windowRgb) {
  systemText_ = textRgb;
  systemWindow_ = windowRgb;
  if (settings_.stdColors == 0) SetDefaultColorsRgb(textRgb, windowRgb);
}

void ScreenBuffer::SetDefaultColors(int attribute) {
  SetDefaultColorsRgb(kPalette[attribute & 0x0F], kPalette[(attribute >> 4) & 0x0F]);
}

void ScreenBuffer::SetDefaultColorsRgb(uint32_t foreground, uint32_t background) {
  defaultForeground_ = foreground;
  defaultBackground_ = background;
  UpdateDefaultNearest();
  if (text_.empty()) return;
  BeginChange();
  Touch(topRow_, 0);
  Touch(topRow_ + lastVisibleRow_, 0);
  ReportChange(false);
}

uint8_t ScreenBuffer::DefaultColorsAttribute() const {
  const int foreground = PaletteIndex(defaultForeground_);
  const int background = PaletteIndex(defaultBackground_);
  return static_cast<uint8_t>(std::max(foreground, 0) | (std::max(background, 0) << 4));
}

uint8_t ScreenBuffer::InverseAttribute() const {
  if (PaletteIndex(defaultForeground_) < 0 && PaletteIndex(defaultBackground_) < 0) return 0x70;
  const uint8_t colors = DefaultColorsAttribute();
  return static_cast<uint8_t>((colors << 4) | (colors >> 4));
}

ScreenRowView ScreenBuffer::Row(int row) const {
  ScreenRowView view;
  if (row < 0 || text_.empty()) return view;
  const size_t line = LineOfRow(row);
  if (line >= used_) return view;
  view.text = text_.data() + line;
  view.attributes = attributes_.data() + line;
  view.length = LineLength(line);
  return view;
}

// ---- The cursor, pausing and reporting ------------------------------------------------

bool ScreenBuffer::CursorShown() const {
  const int screenRow = cursorRow_ - topRow_;
  return cursorVisible_ && !cursorHidden_ && screenRow >= 0 && screenRow <= lastVisibleRow_;
}

void ScreenBuffer::ReportCursor() {
  if (client_) client_->CursorChanged(CursorShown(), cursorRow_, column_);
}

void ScreenBuffer::ShowCursor() {
  cursorVisible_ = true;
  ReportCursor();
}

void ScreenBuffer::HideCursor() {
  if (!cursorVisible_) return;  // hiding does not nest
  cursorVisible_ = false;
  ReportCursor();
}

void ScreenBuffer::HideCursorForWrite() {
  if (cursorVisible_) HideCursor();
}

void ScreenBuffer::SetCursorShape(bool insertToggle) {
  const bool insert = insertToggle != settings_.insertMode;
  cursorPercent_ = insert ? settings_.cursorInsert : settings_.cursorOverstrike;
  ReportCursor();
}

void ScreenBuffer::DeferUpdates(bool defer) {
  deferred_ = defer;
  if (defer || !client_) return;
  ReportCursor();
  client_->Flush();
}

void ScreenBuffer::WaitWhilePaused() {
  if (!paused_ || !client_) return;
  // The window must keep painting while the writer waits.
  FlagRestorer deferred(deferred_, false);
  while (paused_) client_->WaitWhilePaused();
}

void ScreenBuffer::BeginChange() {
  damage_ = {};
  damage_.cursorRowBefore = cursorRow_;
}

void ScreenBuffer::Touch(int row, int column) {
  Damage& d = damage_;
  if (d.firstRow < 0) {
    d.firstRow = d.lastRow = row;
    d.firstColumn = column;
  } else if (row == d.firstRow && row == d.lastRow) {
    d.firstColumn = std::min(d.firstColumn, column);
  } else {
    d.severalRows = true;
    d.firstRow = std::min(d.firstRow, row);
    d.lastRow = std::max(d.lastRow, row);
  }
}

void ScreenBuffer::ReportChange(bool showCursor) {
  if (showCursor && !deferred_) cursorVisible_ = true;
  if (!client_) return;
  if (damage_.viewMoved) client_->ViewChanged(topRow_);
  if (damage_.viewMoved || cursorRow_ != damage_.cursorRowBefore)
    client_->ScrollRangeChanged(topRow_, cursorRow_);
  if (damage_.firstRow >= 0)
    client_->RowsChanged(damage_.firstRow, damage_.lastRow,
                         damage_.severalRows ? 0 : damage_.firstColumn);
  if (deferred_) return;
  ReportCursor();
  client_->Flush();
}

}  // namespace crvn
