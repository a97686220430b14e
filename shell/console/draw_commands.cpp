// The commands that paint the console by screen position: CLS, COLOR,
// SCREEN, SCRPUT, VSCRPUT, DRAWHLINE, DRAWVLINE and DRAWBOX. They work on
// screen rows (0 = the first visible row) and columns through the screen
// buffer's positioned writes and read-back; the joining of line characters
// is box_join's.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "shell/base/arguments.h"
#include "shell/base/brk.h"
#include "shell/base/colors.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/scan.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/console/box_join.h"
#include "shell/console/codepage.h"
#include "shell/console/handlers.h"
#include "shell/console/key_buffer.h"
#include "shell/console/screen.h"

namespace crvn {

namespace {

constexpr std::string_view kClsUsage = "[/C][#]";
constexpr std::string_view kColorUsage = "#";
constexpr std::string_view kScreenUsage = "row col [text]";
constexpr std::string_view kScrputUsage = "row col # text";
constexpr std::string_view kDrawLineUsage = "row col len style #";
constexpr std::string_view kDrawBoxUsage = "top left bottom right style # [FILL bg] [SHA] [ZOOM]";

// A row or column given as 999 is centred by the command.
constexpr int kCentred = 999;
// A line is never longer than this, whatever its command asked for.
constexpr int kLongestLine = 255;
// One step of a zooming box: the length of a PC timer tick, which is what
// made the effect look the way batch files expect.
constexpr int kZoomStepMilliseconds = 54;
// Light grey on black: what a shadow leaves on the characters it covers.
constexpr int kShadowAttribute = 0x07;

// Holds the screen's updates back while a command writes cell by cell, and
// lets them go (one repaint) however the command ends, a break included.
class DeferredUpdates {
 public:
  DeferredUpdates() { ScreenDeferUpdates(true); }
  ~DeferredUpdates() { ScreenDeferUpdates(false); }
  DeferredUpdates(const DeferredUpdates&) = delete;
  DeferredUpdates& operator=(const DeferredUpdates&) = delete;
};

// Reads the numbers at the front of a command's argument text. Numbers are
// separated by blanks and at most one comma ("5,10" and "5 10" alike).
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  // An unsigned number; false when the next word is not one.
  bool Read(int& value) {
    int sign = 0;
    return Scan(value, sign, false);
  }
  // A number with an optional + or - (`sign` becomes -1 or +1, or 0 when
  // there is none).
  bool ReadSigned(int& value, int& sign) { return Scan(value, sign, true); }

  // What follows the numbers read, blanks skipped.
  std::string_view Rest() const { return SkipBlanks(text_.substr(pos_)); }

 private:
  // Larger numbers are all off the screen alike; the cap keeps the sums of
  // relative places from overflowing.
  static constexpr int kLargest = 1000000;

  bool Scan(int& value, int& sign, bool allowSign) {
    SkipBlanksHere();
    if (commaAllowed_ && pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      SkipBlanksHere();
    }
    sign = 0;
    if (allowSign && pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
      sign = text_[pos_++] == '-' ? -1 : 1;
    const size_t digits = pos_;
    int number = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
      number = std::min(number * 10 + (text_[pos_++] - '0'), kLargest);
    if (pos_ == digits) return false;
    // "5x" is not a number followed by a word.
    if (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != ',') return false;
    value = number;
    commaAllowed_ = true;
    return true;
  }

  void SkipBlanksHere() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool commaAllowed_ = false;  // not before the first number
};

// A screen place as SCREEN, SCRPUT and VSCRPUT take it. A signed number is
// relative to the write position; an unsigned 999 asks for centring.
struct Place {
  int row = 0;
  int column = 0;
  bool centreRow = false;
  bool centreColumn = false;
};

bool ReadPlace(NumberReader& numbers, Place& place) {
  int row = 0, column = 0, rowSign = 0, columnSign = 0;
  if (!numbers.ReadSigned(row, rowSign) || !numbers.ReadSigned(column, columnSign)) return false;
  int cursorRow = 0, cursorColumn = 0;
  ScreenGetXY(cursorRow, cursorColumn);
  place.centreRow = rowSign == 0 && row == kCentred;
  place.centreColumn = columnSign == 0 && column == kCentred;
  place.row = rowSign == 0 ? row : cursorRow + rowSign * row;
  place.column = columnSign == 0 ? column : cursorColumn + columnSign * column;
  const bool rowOk = place.centreRow || (place.row >= 0 && place.row <= ScreenLastVisibleRow());
  const bool columnOk = place.centreColumn || (place.column >= 0 && place.column < ScreenWidth());
  return rowOk && columnOk;
}

// A colour "[BRI] fg [ON] [BRI] bg" at the front of `text`: the attribute,
// or -1 when either colour is missing or unknown. `rest` receives the text
// after the colour words.
int ReadColour(std::string_view text, std::string_view& rest) {
  const ParsedColor colour = ParseColor(text);
  rest = colour.rest;
  if (colour.foreground < 0 || colour.background < 0) return -1;
  // Blinking (the colour words' 128) is the background's intensity bit.
  const int blink = (colour.foreground & ~0x0F) ? 0x80 : 0;
  return ((colour.background & 0x0F) << 4) | (colour.foreground & 0x0F) | blink;
}

bool WordStarts(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && EqualsNoCase(word.substr(0, prefix.size()), prefix);
}

// Text (bytes in the current code page) as the characters of screen cells,
// decoded as the write path decodes output.
std::u32string CellText(std::string_view text) {
  TextDecoder decoder;
  decoder.Reset(CurrentCodePage());
  std::u32string cells;
  char32_t out[2];
  for (unsigned char byte : text) cells.append(out, static_cast<size_t>(decoder.Feed(byte, out)));
  // A character cut off at the end of the text still takes a cell.
  if (!decoder.Idle()) cells += kReplacementCharacter;
  return cells;
}

// SCRPUT's text arrives raw: back-quotes go and escape pairs are translated,
// as the argument splitter would have done.
std::string UnescapedText(std::string_view raw) {
  const bool escapes = !(gOptions->ExpansionOff & kNoEscape);
  const char escape = static_cast<char>(gOptions->EscapeChar);
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (escapes && c == escape && i + 1 < raw.size()) {
      text += EscapedCharacter(raw[++i]);
    } else if (c != '`') {
      text += c;
    }
  }
  return text;
}

// The code page 437 characters of the screen as the line joiner needs them,
// read one whole row at a time.
class ScreenCells {
 public:
  int operator()(int row, int column) {
    if (row < 0 || row > ScreenLastVisibleRow() || column < 0 || column >= ScreenWidth()) return -1;
    auto found = rows_.find(row);
    if (found == rows_.end()) {
      std::vector<int> characters;
      for (const ScreenCell& cell : ScreenReadCells(row, 0, ScreenWidth()))
        characters.push_back(UnicodeToCodePage(kCodePage437, cell.character));
      found = rows_.emplace(row, std::move(characters)).first;
    }
    const std::vector<int>& characters = found->second;
    return static_cast<size_t>(column) < characters.size() ? characters[column] : -1;
  }

 private:
  std::map<int, std::vector<int>> rows_;
};

// Draws a line of `length` cells from (row, column) going right or down,
// joined to the line characters already there. The line stops at the edge of
// the screen.
void DrawLine(int row, int column, int length, int style, bool vertical, int attribute) {
  length = std::min(length, kLongestLine);
  length = std::min(length, vertical ? ScreenLastVisibleRow() - row + 1 : ScreenWidth() - column);
  if (length <= 0) return;
  ScreenCells screen;
  const std::vector<uint8_t> characters = LineCharacters(
      {row, column, length, style, vertical}, [&screen](int r, int c) { return screen(r, c); });
  std::u32string text;
  for (uint8_t c : characters) text += CodePageToUnicode(kCodePage437, c);
  if (!vertical) {
    ScreenWriteAt(row, column, text, static_cast<int>(text.size()), attribute);
    return;
  }
  DeferredUpdates deferred;
  for (size_t i = 0; i < text.size(); ++i)
    ScreenWriteAt(row + static_cast<int>(i), column, std::u32string_view(text).substr(i, 1), 1,
                  attribute);
}

// Blanks the inside of a box when asked to, then draws its four sides.
void DrawBoxOnce(int top, int left, int bottom, int right, int style, int attribute,
                 int fillAttribute) {
  if (fillAttribute >= 0) ScreenFillRegion(top, left, bottom, right, fillAttribute);
  for (const LineSpec& side : BoxSides(top, left, bottom, right, style))
    DrawLine(side.row, side.column, side.length, side.style, side.vertical, attribute);
}

// The attribute that holds the default colours, as the screen reports it
// for a cell past the end of a line.
int DefaultColoursAttribute() {
  const std::vector<ScreenCell> cells = ScreenReadCells(0, ScreenWidth(), 1);
  return cells.empty() ? 0 : cells.front().attribute;
}

// Grows the box from its centre to its corners, a step every timer tick.
void ZoomBox(int top, int left, int bottom, int right, int style, int attribute,
             int fillAttribute) {
  const int halfWidth = std::max(1, (right - left + 1) / 2);
  const int halfHeight = std::max(1, (bottom - top + 1) / 2);
  int rowStep = 1, columnStep = 1;
  if (halfWidth >= halfHeight)
    columnStep = halfWidth / halfHeight;
  else
    rowStep = halfHeight / halfWidth;
  int t = (top + bottom) / 2, b = t, l = (left + right) / 2, r = l;
  do {
    t = std::max(top, t - rowStep);
    b = std::min(bottom, b + rowStep);
    l = std::max(left, l - columnStep);
    r = std::min(right, r + columnStep);
    DrawBoxOnce(t, l, b, r, style, attribute, fillAttribute);
    platform::SleepMilliseconds(kZoomStepMilliseconds);
    PumpMessages(false);
  } while (t != top || b != bottom || l != left || r != right);
}

// Greys the cells under and to the right of a box; the characters stay.
void DrawShadow(int top, int left, int bottom, int right) {
  const int lastRow = ScreenLastVisibleRow(), width = ScreenWidth();
  DeferredUpdates deferred;
  if (bottom + 1 <= lastRow) {
    const int first = right - left + 1 < 3 ? right : left + 2;
    ScreenWriteAt(bottom + 1, first, {}, -(right - first + 1), kShadowAttribute);
  }
  const int shadowColumns = std::min(right + 2, width - 1) - right;
  if (shadowColumns <= 0) return;
  for (int row = top + 1; row <= std::min(bottom + 1, lastRow); ++row)
    ScreenWriteAt(row, right + 1, {}, -shadowColumns, kShadowAttribute);
}

// COLOR's work, shared with CLS: the colour text must be a colour and
// nothing else.
int SetDefaultColours(std::string_view text) {
  std::string_view rest;
  const int attribute = ReadColour(text, rest);
  if (attribute < 0 || !TrimBlanks(rest).empty()) return ShowUsage(kColorUsage);
  ScreenSetDefaultColors(attribute);
  return 0;
}

}  // namespace

int CmdCls(int, char**) {
  std::string text(CurrentArgumentText());
  uint32_t switches = 0;
  if (ParseSwitches(text, "C", switches, false) != 0) return 2;
  const bool everything = (switches & 1) != 0;
  if (!TrimBlanks(text).empty()) {
    if (const int result = SetDefaultColours(text); result != 0) return result;
  } else if (ScreenAnsiAttribute() >= 0) {
    ScreenSetDefaultColors(ScreenAnsiAttribute());
  } else if (gOptions->StdColors != 0) {
    ScreenSetDefaultColors(static_cast<int>(gOptions->StdColors & 0xFF));
  }
  DeferredUpdates deferred;
  // A clear of everything drops the keys typed ahead too.
  if (everything) ClearKeyBuffer();
  ScreenClear(!everything);
  return 0;
}

int CmdColor(int, char**) { return SetDefaultColours(CurrentArgumentText()); }

int CmdScreen(int, char**) {
  NumberReader numbers(CurrentArgumentText());
  Place place;
  if (!ReadPlace(numbers, place)) return ShowUsage(kScreenUsage);
  const std::string_view text = numbers.Rest();
  const int length = static_cast<int>(CellText(text).size());
  const int row = place.centreRow ? ScreenLastVisibleRow() / 2 : place.row;
  const int column = place.centreColumn ? std::max(0, (ScreenWidth() - length) / 2) : place.column;
  ScreenGotoXY(row, column);
  if (!text.empty()) PutText(text);
  return 0;
}

int CmdScrput(int, char** argv) {
  const bool vertical = UpperChar(argv[0][0]) == 'V';
  NumberReader numbers(CurrentArgumentText());
  Place place;
  if (!ReadPlace(numbers, place)) return ShowUsage(kScrputUsage);
  std::string_view rest;
  const int attribute = ReadColour(numbers.Rest(), rest);
  const std::u32string text = CellText(UnescapedText(rest));
  if (attribute < 0 || text.empty()) return ShowUsage(kScrputUsage);

  const int length = static_cast<int>(text.size());
  const int lastRow = ScreenLastVisibleRow(), width = ScreenWidth();
  int row = place.row, column = place.column;
  if (place.centreRow) row = vertical ? std::max(0, (lastRow - length) / 2) : lastRow / 2;
  if (place.centreColumn) column = vertical ? width / 2 : std::max(0, (width - length) / 2);
  if (!vertical) {
    ScreenWriteAt(row, column, text, length, attribute);
    return 0;
  }
  DeferredUpdates deferred;
  for (int i = 0; i < length && row + i <= lastRow; ++i)
    ScreenWriteAt(row + i, column, std::u32string_view(text).substr(i, 1), 1, attribute);
  return 0;
}

int CmdDrawLine(int, char** argv) {
  const bool vertical = UpperChar(argv[0][4]) == 'V';
  NumberReader numbers(CurrentArgumentText());
  int row = 0, column = 0, length = 0, style = 0;
  if (!numbers.Read(row) || !numbers.Read(column) || !numbers.Read(length) ||
      !numbers.Read(style) || style > kLineDouble)
    return ShowUsage(kDrawLineUsage);
  std::string_view rest;
  const int attribute = ReadColour(numbers.Rest(), rest);
  if (attribute < 0 || !TrimBlanks(rest).empty()) return ShowUsage(kDrawLineUsage);

  // 999 centres the line the way SCRPUT and VSCRPUT centre their text.
  const int lastRow = ScreenLastVisibleRow(), width = ScreenWidth();
  if (row == kCentred) row = vertical ? std::max(0, (lastRow - length) / 2) : lastRow / 2;
  if (column == kCentred) column = vertical ? width / 2 : std::max(0, (width - length) / 2);
  if (row > lastRow || column >= width) return ShowUsage(kDrawLineUsage);
  DrawLine(row, column, length, style, vertical, attribute);
  return 0;
}

int CmdDrawBox(int, char**) {
  NumberReader numbers(CurrentArgumentText());
  int top = 0, left = 0, bottom = 0, right = 0, style = 0;
  if (!numbers.Read(top) || !numbers.Read(left) || !numbers.Read(bottom) || !numbers.Read(right) ||
      !numbers.Read(style) || style > 4)
    return ShowUsage(kDrawBoxUsage);
  // A box has no size to centre by, so 999 is as wrong as any other place
  // off the screen; corners given the wrong way round are wrong too.
  const int lastRow = ScreenLastVisibleRow(), width = ScreenWidth();
  if (bottom > lastRow || right >= width || top > bottom || left > right)
    return ShowUsage(kDrawBoxUsage);
  std::string_view rest;
  const int attribute = ReadColour(numbers.Rest(), rest);
  if (attribute < 0) return ShowUsage(kDrawBoxUsage);

  int fillAttribute = -1;
  bool shadow = false, zoom = false;
  std::vector<std::string_view> words;
  while (!(rest = SkipBlanks(rest)).empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != ',') ++end;
    if (end > 0) words.push_back(rest.substr(0, end));
    rest.remove_prefix(std::max<size_t>(end, 1));
  }
  for (size_t i = 0; i < words.size(); ++i) {
    if (WordStarts(words[i], "FIL")) {
      int bright = 0;
      if (i + 1 < words.size() && WordStarts(words[i + 1], "BRI")) {
        bright = 0x80;
        ++i;
      }
      // One colour word: a second one would be read as a background here.
      const int colour = i + 1 < words.size() ? ParseColor(words[++i]).foreground : -1;
      if (colour < 0) return ShowUsage(kDrawBoxUsage);
      fillAttribute = ((colour & 0x0F) << 4) | bright;
    } else if (WordStarts(words[i], "SHA")) {
      shadow = true;
    } else if (WordStarts(words[i], "ZOO")) {
      zoom = true;
    } else {
      return ShowUsage(kDrawBoxUsage);
    }
  }

  // The cursor goes under the box unless it already is further down; the
  // drawing itself must not count as moving it.
  int cursorRow = 0, cursorColumn = 0;
  ScreenGetXY(cursorRow, cursorColumn);
  if (zoom)
    ZoomBox(top, left, bottom, right, style, attribute,
            fillAttribute >= 0 ? fillAttribute : DefaultColoursAttribute());
  else
    DrawBoxOnce(top, left, bottom, right, style, attribute, fillAttribute);
  if (shadow) DrawShadow(top, left, bottom, right);
  if (cursorRow < bottom + 1)
    ScreenGotoXY(bottom + 1, 0);
  else
    ScreenGotoXY(cursorRow, cursorColumn);
  return 0;
}

}  // namespace crvn
