#pragma once
// The pager of the listing commands: while one is active, text printed with
// PrintPaged on the console pauses after every screenful.

namespace crvn {

class ScreenPager {
 public:
  // `clearFirst` clears the screen before the listing starts.
  explicit ScreenPager(bool clearFirst);
  ~ScreenPager();
  ScreenPager(const ScreenPager&) = delete;
  ScreenPager& operator=(const ScreenPager&) = delete;
};

// The lines the console shows before the pager asks for a key; 0 when no
// pager is active or the output is no console.
int PagedLinesLeft();

}  // namespace crvn
