#include "shell/editor/display.h"

#include <algorithm>

#include "shell/console/cell_width.h"
#include "shell/editor/edit_text.h"

namespace crvn {

namespace {

constexpr DisplayCell kBlank{};

void AppendNumberSequence(std::string& out, int count, char final) {
  out += "\x1b[";
  if (count != 1) out += std::to_string(count);
  out += final;
}

// The mark joins the character of the last cell (the first of a wide one's
// two) when the two compose into one of the same width.
void JoinMark(std::vector<DisplayCell>& cells, char32_t mark) {
  if (cells.empty()) return;
  DisplayCell& before =
      cells.back().character != 0 || cells.size() < 2 ? cells.back() : cells[cells.size() - 2];
  const char32_t composed = ComposedCharacter(before.character, mark);
  if (composed != 0 && CharacterCells(composed) == CharacterCells(before.character))
    before.character = composed;
}

}  // namespace

LineLayout LayOutLine(std::u32string_view text, const LayoutSettings& settings, int attribute,
                      size_t selectionStart, size_t selectionEnd, int selectedAttribute) {
  LineLayout layout;
  layout.cells.reserve(text.size() + 8);
  layout.characterCell.reserve(text.size() + 1);
  const int width = std::max(settings.width, 1);
  const unsigned tabMask = (settings.tabStops == 0 ? 8 : settings.tabStops) - 1;
  auto column = [&] {
    return (settings.startColumn + static_cast<int>(layout.cells.size())) % width;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    layout.characterCell.push_back(layout.cells.size());
    const int shade = i >= selectionStart && i < selectionEnd ? selectedAttribute : attribute;
    const char32_t c = text[i];
    if (settings.stars) {
      layout.cells.push_back({U'*', shade});
    } else if (c == U'\t') {
      // At least one blank, then on to the tab stop or the row's end.
      do {
        layout.cells.push_back({U' ', shade});
      } while (column() != 0 && (static_cast<unsigned>(column()) & tabMask) != 0);
    } else if (c < 0x20 || c == 0x7F) {
      layout.cells.push_back({U'^', shade});
      layout.cells.push_back({c == 0x7F ? U'?' : c + 0x40, shade});
    } else {
      const int cells = IsKeptByte(c) ? 1 : CharacterCells(c);
      // A combining mark takes no cell, so that the cells drawn are the
      // cells counted: it is kept in the line and drawn joined to the
      // character before it where a composed form exists (as the screen
      // joins it), else not at all.
      if (cells == 0) {
        if (i > 0 && text[i - 1] >= 0x20 && text[i - 1] != 0x7F) JoinMark(layout.cells, c);
        continue;
      }
      if (cells == 2 && column() == width - 1 && width > 1) {
        layout.cells.push_back({U' ', shade});  // a wide character never splits
        layout.characterCell.back() = layout.cells.size();
      }
      layout.cells.push_back({c, shade});
      if (cells == 2) layout.cells.push_back({0, shade});
    }
  }
  layout.characterCell.push_back(layout.cells.size());
  return layout;
}

void LineDisplay::Start(int startColumn, int width, bool addressing, int codePage) {
  width_ = std::max(width, 1);
  startColumn_ = std::clamp(startColumn, 0, width_ - 1);
  addressing_ = addressing;
  codePage_ = codePage;
  shown_.clear();
  cursor_ = 0;
}

void LineDisplay::Restart(int startColumn) {
  startColumn_ = std::clamp(startColumn, 0, width_ - 1);
  shown_.clear();
  cursor_ = 0;
}

void LineDisplay::Emit(std::vector<DisplayPiece>& out, std::string_view bytes, int attribute) {
  if (bytes.empty()) return;
  if (!out.empty() && out.back().attribute == attribute) {
    out.back().bytes += bytes;
    return;
  }
  out.push_back({std::string(bytes), attribute});
}

void LineDisplay::EmitCell(std::vector<DisplayPiece>& out, const DisplayCell& cell) {
  std::string bytes;
  AppendShown(bytes, cell.character, codePage_);
  Emit(out, bytes, cell.attribute);
}

void LineDisplay::Move(size_t to, std::vector<DisplayPiece>& out) {
  if (to == cursor_) return;
  std::string moves;
  const int rows = Row(to) - Row(cursor_);
  const int columns = Column(to) - Column(cursor_);
  if (addressing_) {
    if (rows < 0) AppendNumberSequence(moves, -rows, 'A');
    if (rows > 0) AppendNumberSequence(moves, rows, 'B');
    if (columns != 0 && Column(to) == 0)
      moves += '\r';
    else if (columns < 0)
      AppendNumberSequence(moves, -columns, 'D');
    else if (columns > 0)
      AppendNumberSequence(moves, columns, 'C');
    Emit(out, moves, -1);
    cursor_ = to;
    return;
  }
  // Without addressing: backspace moves left on the row, writing what is
  // shown moves right; a row above cannot be reached (its start is as near
  // as the cursor comes).
  if (to < cursor_) {
    if (rows < 0) {
      Emit(out, "\r", -1);
      cursor_ -= static_cast<size_t>(Column(cursor_));
      return;
    }
    Emit(out, std::string(static_cast<size_t>(-columns), '\b'), -1);
    cursor_ = to;
    return;
  }
  while (cursor_ < to) {
    const DisplayCell& cell = cursor_ < shown_.size() ? shown_[cursor_] : kBlank;
    if (cell.character != 0) EmitCell(out, cell);
    ++cursor_;
  }
}

void LineDisplay::WriteCells(size_t from, size_t to, const std::vector<DisplayCell>& cells,
                             std::vector<DisplayPiece>& out) {
  if (shown_.size() < to) shown_.resize(to);
  for (size_t k = from; k < to; ++k) {
    const DisplayCell& cell = k < cells.size() ? cells[k] : kBlank;
    if (cell.character != 0) EmitCell(out, cell);
    shown_[k] = cell;
  }
  cursor_ = to;
  if (to == 0 || Column(to) != 0) return;
  // The row is full: a terminal keeps its cursor on the last column until
  // the next character, the screen model has gone on to the next row. The
  // next cell, written, brings both to the same place.
  if (shown_.size() <= to) shown_.resize(to + 1);
  const DisplayCell& next = to < cells.size() ? cells[to] : shown_[to];
  EmitCell(out, next);
  shown_[to] = next;
  const bool wide = next.character != 0 && to + 1 < cells.size() && cells[to + 1].character == 0;
  if (wide) {
    if (shown_.size() <= to + 1) shown_.resize(to + 2);
    shown_[to + 1] = cells[to + 1];
  }
  Emit(out, "\r", -1);
}

bool LineDisplay::Show(const std::vector<DisplayCell>& cells, size_t cursor,
                       std::vector<DisplayPiece>& out) {
  const size_t n = cells.size(), m = shown_.size();
  size_t first = 0;
  while (first < n && first < m && cells[first] == shown_[first]) ++first;
  size_t last;
  if (first >= n && n >= m) {
    last = first;  // nothing new; the cells shown beyond are blank already
  } else if (n == m) {
    last = n;
    while (last > first && cells[last - 1] == shown_[last - 1]) --last;
  } else {
    last = std::max(n, m);
    // Cells beyond the new end that are blank already need no blanking.
    while (last > n && last > first && shown_[last - 1] == kBlank) --last;
    if (last < n) last = n;
  }
  auto continuation = [&](size_t k) {
    return (k < n && cells[k].character == 0) || (k < m && shown_[k].character == 0);
  };
  while (first > 0 && first < last && continuation(first)) --first;
  const size_t end = std::max(n, m);
  while (last < end && continuation(last)) ++last;
  if (first < last) {
    if (!addressing_ && Row(first) < Row(cursor_)) {
      // The change begins on a row above: the line starts again below.
      Emit(out, "\r\n", -1);
      Restart(0);
      return false;
    }
    Move(first, out);
    WriteCells(first, last, cells, out);
  }
  Move(std::min(cursor, std::max(n, shown_.size())), out);
  return true;
}

void LineDisplay::MoveCursor(size_t cell, std::vector<DisplayPiece>& out) { Move(cell, out); }

void LineDisplay::Resize(int width, std::vector<DisplayPiece>& out) {
  width = std::max(width, 1);
  if (!addressing_) {
    Emit(out, "\r\n", -1);
    width_ = width;
    Restart(0);
    return;
  }
  std::string moves;
  if (Row(cursor_) > 0) AppendNumberSequence(moves, Row(cursor_), 'A');
  moves += '\r';
  width_ = width;
  startColumn_ = std::min(startColumn_, width_ - 1);
  if (startColumn_ > 0) AppendNumberSequence(moves, startColumn_, 'C');
  moves += "\x1b[J";
  Emit(out, moves, -1);
  shown_.clear();
  cursor_ = 0;
}

}  // namespace crvn
