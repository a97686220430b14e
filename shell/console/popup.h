#pragma once
// The popup list: a small titled list over the console from which the user
// picks one line (the history, directories, file names, the directories of
// a change of directory). PopupState holds the list and answers its keys;
// a front end shows it (the window as a child window with a list, a
// terminal as a bordered box drawn over the screen and erased afterwards)
// and feeds it the keys until it closes. PopupList runs the whole of it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace crvn {

struct PopupRequest {
  // Where the popup would like to be (console rows and columns of the
  // visible screen) and its size (lines of the list, columns).
  int top = 0, left = 0, height = 12, width = 40;
  std::vector<std::string> lines;
  size_t initial = 0;  // the line selected first
  std::string title;   // shown in the frame, " History " and the like
  bool sort = false;   // sort the lines first (ignoring ASCII case)
  // Ctrl+D on a line: true when it was deleted from the list it came from
  // (the command or the directory history), false refuses with a beep. No
  // function: Ctrl+D always refuses.
  std::function<bool(const std::string& line)> deleteLine;
};

// The key that closed a popup.
enum PopupExit : int { kPopupOpen = 0, kPopupEnter = 13, kPopupCtrlEnter = 10, kPopupEscape = 27 };

class PopupState {
 public:
  // Sorts the lines when asked and keeps the popup on the visible console
  // (`rows` and `columns` of it).
  PopupState(PopupRequest request, int rows, int columns);

  const std::vector<std::string>& lines() const { return request_.lines; }
  const std::string& title() const { return request_.title; }
  // Placement on the console: the top row and left column of the frame, the
  // rows of the list shown (the smaller of the lines and the height) and
  // the columns of the frame.
  int top() const { return top_; }
  int left() const { return left_; }
  int visibleLines() const;
  int width() const { return request_.width; }

  size_t selected() const { return selected_; }
  void Select(size_t index);
  // The first line shown, so that the selected line is in view.
  size_t firstShown() const { return firstShown_; }

  // One key (a KeyCode, shell/console/key_codes.h): Enter, Ctrl+Enter and
  // Esc close the popup; Ctrl+D deletes the selected line from its history
  // (and the popup); a printable character searches incrementally (leading
  // blanks, tabs and tree-drawing characters ignored, ASCII case ignored);
  // Up, Down, PgUp, PgDn, Home, End and Ctrl+Home/End move. A key that does
  // nothing beeps (beeped() tells the front end). Returns true when the
  // popup has closed.
  bool HandleKey(int key);
  // The popup was closed without a key (its window went away): as Esc.
  void Close() { exit_ = kPopupEscape; }
  int exitKey() const { return exit_; }
  bool beeped() const { return beeped_; }
  // The changed lines since the front end drew them last: true after a
  // deletion (redraw the whole list).
  bool TakeListChanged();

  // The chosen line (Enter, Ctrl+Enter), or none.
  std::optional<std::string> chosen() const;

 private:
  void Search(char32_t c);
  void KeepInView();

  PopupRequest request_;
  int top_ = 0, left_ = 0;
  size_t selected_ = 0, firstShown_ = 0;
  int exit_ = kPopupOpen;
  bool beeped_ = false;
  bool listChanged_ = false;
  std::u32string search_;
};

// Shows the popup on the console and runs it until it closes: through the
// front end's own popup when it has one, else drawn over the console's text.
// A break (Ctrl+C) unwinds, the popup closed and the screen put back.
struct PopupResult {
  int exitKey = kPopupEscape;
  std::optional<std::string> chosen;
};
PopupResult PopupList(PopupRequest request);

}  // namespace crvn
