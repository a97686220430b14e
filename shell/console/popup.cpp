#include "shell/console/popup.h"

#include <algorithm>

#include "shell/base/ascii.h"
#include "shell/console/key_codes.h"

namespace crvn {

namespace {

constexpr size_t kSearchLimit = 32;

// Keys of the popup (KeyCodes).
constexpr int kEnter = 13, kCtrlEnter = 10, kEscape = 27, kCtrlD = 4;
constexpr int kUp = 328, kDown = 336, kPageUp = 329, kPageDown = 337, kHome = 327, kEnd = 335;
constexpr int kCtrlHome = 375, kCtrlEnd = 373;

// The tree-drawing characters TREE puts in front of a name, in any form
// the lines may hold them: code page 437 bytes and their Unicode forms.
bool IsTreeCharacter(char32_t c) {
  return c == 0xC4 || c == 0xC0 || c == 0xC3 || c == 0xB3 || c == U'─' || c == U'└' || c == U'├' ||
         c == U'│';
}

// Decodes the next character of UTF-8 text (a stray byte stands for itself).
char32_t NextCharacter(const std::string& text, size_t& at) {
  const auto byte = static_cast<unsigned char>(text[at++]);
  int following = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  char32_t c = following == 3 ? byte & 0x07 : following == 2 ? byte & 0x0F : byte & 0x1F;
  if (following == 0) return byte;
  for (; following > 0; --following) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return byte;
    c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return c;
}

char32_t Folded(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// The line after its blanks, tabs and tree characters begins with `prefix`
// (ASCII case ignored).
bool BeginsWith(const std::string& line, const std::u32string& prefix) {
  size_t at = 0;
  while (at < line.size()) {
    size_t next = at;
    const char32_t c = NextCharacter(line, next);
    if (c != ' ' && c != '\t' && !IsTreeCharacter(c)) break;
    at = next;
  }
  for (char32_t wanted : prefix) {
    if (at >= line.size()) return false;
    if (Folded(NextCharacter(line, at)) != Folded(wanted)) return false;
  }
  return true;
}

}  // namespace

PopupState::PopupState(PopupRequest request, int rows, int columns) : request_(std::move(request)) {
  if (request_.sort) {
    // Stable, so that lines equal but for case keep their order.
    std::stable_sort(
        request_.lines.begin(), request_.lines.end(),
        [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  }
  if (request_.height < 1) request_.height = 1;
  if (request_.width < 4) request_.width = 4;
  // The frame takes a row above and below the list, and stays on the screen.
  top_ = std::max(0, std::min(request_.top, rows - visibleLines() - 2));
  left_ = std::max(0, std::min(request_.left, columns - request_.width - 1));
  if (!request_.lines.empty()) Select(std::min(request_.initial, request_.lines.size() - 1));
}

int PopupState::visibleLines() const {
  return static_cast<int>(std::min<size_t>(request_.lines.size(), request_.height));
}

void PopupState::Select(size_t index) {
  if (request_.lines.empty()) return;
  selected_ = std::min(index, request_.lines.size() - 1);
  KeepInView();
}

void PopupState::KeepInView() {
  const size_t shown = static_cast<size_t>(std::max(visibleLines(), 1));
  if (selected_ < firstShown_) firstShown_ = selected_;
  if (selected_ >= firstShown_ + shown) firstShown_ = selected_ + 1 - shown;
  if (firstShown_ + shown > request_.lines.size())
    firstShown_ = request_.lines.size() > shown ? request_.lines.size() - shown : 0;
}

bool PopupState::TakeListChanged() {
  const bool changed = listChanged_;
  listChanged_ = false;
  return changed;
}

std::optional<std::string> PopupState::chosen() const {
  if ((exit_ != kPopupEnter && exit_ != kPopupCtrlEnter) || request_.lines.empty())
    return std::nullopt;
  return request_.lines[selected_];
}

void PopupState::Search(char32_t c) {
  if (search_.size() >= kSearchLimit) search_.clear();
  search_ += c;
  const size_t count = request_.lines.size();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // From the selected line to the end, then once more from the start.
    for (size_t step = 0; step < count; ++step) {
      const size_t index = (selected_ + step) % count;
      if (BeginsWith(request_.lines[index], search_)) {
        Select(index);
        return;
      }
    }
    if (search_.size() <= 1) break;
    search_.assign(1, c);  // a new search with this character alone
  }
  search_.clear();
  beeped_ = true;
}

bool PopupState::HandleKey(int key) {
  beeped_ = false;
  const size_t count = request_.lines.size();
  const size_t page = static_cast<size_t>(std::max(visibleLines(), 1));
  switch (key) {
    case kEnter: exit_ = kPopupEnter; return true;
    case kCtrlEnter: exit_ = kPopupCtrlEnter; return true;
    case kEscape: exit_ = kPopupEscape; return true;
    case kCtrlD:
      if (count == 0 || !request_.deleteLine || !request_.deleteLine(request_.lines[selected_])) {
        beeped_ = true;
        return false;
      }
      request_.lines.erase(request_.lines.begin() + static_cast<std::ptrdiff_t>(selected_));
      listChanged_ = true;
      if (request_.lines.empty()) {
        exit_ = kPopupEscape;  // nothing left to choose
        return true;
      }
      Select(std::min(selected_, request_.lines.size() - 1));
      return false;
    case kUp: Select(selected_ > 0 ? selected_ - 1 : 0); return false;
    case kDown: Select(selected_ + 1); return false;
    case kPageUp: Select(selected_ > page ? selected_ - page : 0); return false;
    case kPageDown: Select(selected_ + page); return false;
    case kHome:
    case kCtrlHome: Select(0); return false;
    case kEnd:
    case kCtrlEnd: Select(count > 0 ? count - 1 : 0); return false;
    default: break;
  }
  const char32_t c = KeyCharacter(key);
  if (c >= 0x20 && c != 0x7F && count > 0) {
    Search(c);
    return false;
  }
  beeped_ = true;
  return false;
}

}  // namespace crvn
