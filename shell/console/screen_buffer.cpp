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
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "shell/base/output.h"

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
// The longest escape sequence kept while it is read: ESC, '[', the
// parameters and a final cell to spare; longer ones are written out as text.
constexpr int kSequenceCells = 16;
constexpr int kLargestParameter = 9999;

constexpr char32_t kEscape = 0x1B;
constexpr char32_t kBell = 0x07;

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
  width_ = std::max(screenColumns_, visibleColumns_);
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

void ScreenBuffer::SetWindowSize(int visibleColumns, int visibleRows) {
  visibleColumns_ = std::max(visibleColumns, 1);
  lastVisibleRow_ = std::max(visibleRows - 1, 0);
  width_ = std::max(screenColumns_, visibleColumns_);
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

void ScreenBuffer::StoreChar(char32_t character, int attribute) {
  if (used_ + 2 >= capacity_ && !MakeRoom(2)) return;
  if (column_ >= width_) NewLine();  // a line from before the width shrank
  if (write_ < used_ && text_[write_] == 0) OpenGap(write_, 1);
  Touch(cursorRow_, column_);
  text_[write_] = character;
  if (attribute >= 0) attributes_[write_] = static_cast<uint8_t>(attribute);
  ++write_;
  ++column_;
  if (write_ > used_) used_ = write_;
  if (column_ >= width_) NewLine();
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
    if (mask) {
      for (; i < limit && IsPrintableAscii(bytes[i]); ++i) *out++ = U'*';
    } else {
      for (; i < limit && IsPrintableAscii(bytes[i]); ++i) *out++ = bytes[i];
    }
    const size_t count = i - start;
    Touch(cursorRow_, column_);
    if (attribute >= 0) std::memset(attributes_.data() + write_, attribute, count);
    write_ += count;
    column_ += static_cast<int>(count);
    if (write_ > used_) used_ = write_;
    if (column_ >= width_) NewLine();
  }
  return i;
}

void ScreenBuffer::PutChar(char32_t character, int attribute, bool interpret, bool mask,
                           unsigned char next) {
  if (interpret && AnsiConsumes(character, attribute, mask)) return;
  switch (character) {
    case U'\r':
      if (next == '\r' || next == '\n') return;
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
      NewLine();
      return;
    case kBell:
      if (client_) client_->Bell();
      break;  // and stored like any other character
    case 0: character = U' '; break;
    default: break;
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
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t end = text.size();
  size_t i = 0;
  while (i < end) {
    // Checked for every character: a colour sequence inside the text
    // changes what the following characters get.
    const int effective = ansi && attribute < 0 && ansiAttribute_ >= 0 ? ansiAttribute_ : attribute;
    if (sequenceLength_ == 0 && decoder_.Idle() && IsPrintableAscii(bytes[i])) {
      const size_t next = StorePrintableRun(bytes, i, end, effective, mask);
      if (next > i) {
        i = next;
        continue;
      }
    }
    if (interpret && bytes[i] == kEscape && sequenceLength_ == 0 && decoder_.Idle()) {
      const size_t next = ActOnWholeSequence(bytes, i, end, effective);
      if (next > i) {
        i = next;
        continue;
      }
    }
    char32_t decoded[2];
    const int count = decoder_.Feed(bytes[i], decoded);
    const unsigned char following = i + 1 < end ? bytes[i + 1] : 0;
    ++i;
    for (int k = 0; k < count; ++k) PutChar(decoded[k], effective, interpret, mask, following);
  }
  ScrollViewToCursor();
  ReportChange(true);
}

bool ScreenBuffer::ScrollViewToCursor() {
  if (topRow_ + lastVisibleRow_ >= cursorRow_) return false;
  // Jump by up to ScrollLines rows, leaving f - 1 empty rows under the
  // cursor, so that fast output does not scroll the window row by row.
  const int f = std::max(1, std::min(settings_.scrollLines, lastVisibleRow_ / 2));
  MoveTopTo(cursorRow_ + f - lastVisibleRow_ - 1);
  damage_.viewMoved = true;
  return true;
}

// ---- The ANSI interpreter ----------------------------------------------------

bool ScreenBuffer::IsAnsiFinal(char32_t character) {
  switch (character) {
    case U'A':
    case U'B':
    case U'C':
    case U'D':
    case U'H':
    case U'f':
    case U'J':
    case U'K':
    case U'm':
    case U's':
    case U'u': return true;
    default: return false;
  }
}

size_t ScreenBuffer::ActOnWholeSequence(const unsigned char* bytes, size_t at, size_t end,
                                        int attribute) {
  // A complete sequence we know, inside this text: acted on at once rather
  // than fed in character by character. Anything else (split between
  // writes, too long, unknown) takes the character-at-a-time path.
  if (at + 2 >= end || bytes[at + 1] != '[') return at;
  size_t i = at + 2;
  while (i < end && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
  if (i >= end || i - at > kSequenceCells - 1 || !IsAnsiFinal(bytes[i])) return at;
  sequenceLength_ = 0;
  for (size_t k = at; k < i; ++k) sequence_[sequenceLength_++] = {bytes[k], attribute};
  AnsiAct(bytes[i]);
  sequenceLength_ = 0;
  return i + 1;
}

bool ScreenBuffer::AnsiConsumes(char32_t character, int attribute, bool mask) {
  if (sequenceLength_ == 0) {
    if (character != kEscape) return false;
    sequence_[sequenceLength_++] = {character, attribute};
    return true;
  }
  if (sequenceLength_ == 1) {
    if (character == U'[') {
      sequence_[sequenceLength_++] = {character, attribute};
      return true;
    }
    AnsiWriteOutSequence(mask);
    return false;
  }
  if ((character >= U'0' && character <= U'9') || character == U';') {
    // A sequence longer than the buffer (which kept a cell for its NUL) is
    // not one we know: it goes out as plain text, this character after it.
    if (sequenceLength_ < kSequenceCells - 1) {
      sequence_[sequenceLength_++] = {character, attribute};
      return true;
    }
    AnsiWriteOutSequence(mask);
    return false;
  }
  if (IsAnsiFinal(character)) {
    AnsiAct(character);
    sequenceLength_ = 0;
    return true;
  }
  AnsiWriteOutSequence(mask);
  return false;
}

void ScreenBuffer::AnsiWriteOutSequence(bool mask) {
  const int length = sequenceLength_;
  sequenceLength_ = 0;
  for (int k = 0; k < length; ++k)
    StoreChar(mask ? U'*' : sequence_[k].character, sequence_[k].attribute);
}

void ScreenBuffer::AnsiAct(char32_t final) {
  // The parameters: numbers between semicolons; an empty one is missing (-1).
  int values[kSequenceCells];
  int count = 0;
  int value = -1;
  for (int k = 2; k < sequenceLength_; ++k) {
    const char32_t c = sequence_[k].character;
    if (c == U';') {
      values[count++] = value;
      value = -1;
    } else {
      value = std::min(std::max(value, 0) * 10 + static_cast<int>(c - U'0'), kLargestParameter);
    }
  }
  if (sequenceLength_ > 2) values[count++] = value;
  auto parameter = [&](int k, int missing) {
    return k < count && values[k] >= 0 ? values[k] : missing;
  };

  const int row = cursorRow_ - topRow_, column = column_;
  switch (final) {
    // Moves compute their targets without bounds; Position clamps them.
    case U'A': Position(row - parameter(0, 1), column, {}, 0, 0, -2, true); break;
    case U'B': Position(row + parameter(0, 1), column, {}, 0, 0, -2, true); break;
    case U'C': Position(row, column + parameter(0, 1), {}, 0, 0, -2, true); break;
    case U'D': Position(row, column - parameter(0, 1), {}, 0, 0, -2, true); break;
    case U'H':
    case U'f':
      // One number leaves the column at -1, clamped to 0.
      if (count == 0)
        Position(0, 0, {}, 0, 0, -2, true);
      else
        Position(parameter(0, 0) - 1, parameter(1, 0) - 1, {}, 0, 0, -2, true);
      break;
    case U'J': ClearStore(true); break;
    case U'K':
      Position(row, column, {}, static_cast<size_t>(width_ - column), 0, ansiAttribute_, false);
      Position(row, column, {}, 0, 0, -2, true);
      break;
    case U'm': {
      int attribute = settings_.stdColors;
      for (int k = 0; k < count; ++k) {
        const int n = values[k];
        if (n == 0) {
          attribute = 0;
        } else if (n == 1) {
          attribute |= kBrightBit;
        } else if (n == 2) {
          attribute &= ~kBrightBit;
        } else if (n == 5) {
          attribute |= kBlinkBit;
        } else if (n >= 30 && n <= 37) {
          attribute = (attribute & ~0x07) | kAnsiColor[n - 30];
        } else if (n >= 40 && n <= 47) {
          attribute = (attribute & ~0x70) | (kAnsiColor[n - 40] << 4);
        }
      }
      ansiAttribute_ = attribute;
      break;
    }
    case U's':
      savedRow_ = row;
      savedColumn_ = column;
      break;
    case U'u': Position(savedRow_, savedColumn_, {}, 0, 0, -2, true); break;
    default: break;
  }
}

// ---- Positioned writes -----------------------------------------------------------

ScreenBuffer::Placed ScreenBuffer::Position(int row, int column, std::u32string_view text,
                                            size_t blanks, int attributeCells, int attribute,
                                            bool pureMove) {
  // Room first (with spare for the lines the write lengthens), as discarding
  // moves every offset.
  size_t cells = blanks + static_cast<size_t>(std::max(attributeCells, 0)) + text.size();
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
  auto put = [&](char32_t character) {
    if (!PositionedCell(character, attribute, wrapped)) return false;
    ++placed.cells;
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
    } else if (!put(c == 0 ? U' ' : c)) {
      return placed;
    }
  }
  for (size_t k = 0; k < blanks; ++k) {
    if (!put(U' ')) return placed;
  }
  return placed;
}

bool ScreenBuffer::PositionedCell(char32_t character, int attribute, bool& wrapped) {
  if (used_ + static_cast<size_t>(width_) + 2 >= capacity_ &&
      !MakeRoom(static_cast<size_t>(width_) + 2))
    return false;
  if (column_ >= width_) return false;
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
  Touch(cursorRow_, column_);
  if (character != 0) text_[write_] = character;  // 0: the attribute alone
  if (attribute >= 0) attributes_[write_] = static_cast<uint8_t>(attribute);
  ++write_;
  ++column_;
  if (write_ > used_) used_ = write_;
  if (column_ >= width_) {
    NewLine();
    wrapped = true;
  }
  return true;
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
  return cursorVisible_ && screenRow >= 0 && screenRow <= lastVisibleRow_;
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
