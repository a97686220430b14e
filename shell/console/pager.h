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

}  // namespace crvn
